// Writers that format on several threads: the text is the one-thread text whatever the count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <thread>

#include "engine/io/AtomicOutput.h"
#include "engine/output/HtmlWriter.h"
#include "engine/output/JsonWriter.h"
#include "engine/io/OrderedChunks.h"
#include "engine/output/SvgWriter.h"
#include "engine/output/TsvWriter.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;
namespace fs = std::filesystem;

namespace {

// n nodes; each parent drawn among the last `spread` nodes before it (1: a path, n: bushy), so
// that ids are in pre-order only for a path. Laid out unless asked not to be.
InputTree generatedTree(std::size_t n, std::size_t spread, unsigned seed, bool laidOut = true) {
  std::mt19937 random(seed);
  std::vector<int> parents{-1};
  std::vector<std::string> names{"root"};
  std::vector<double> weights{0};
  for (std::size_t i = 1; i < n; ++i) {
    const std::size_t back = 1 + random() % std::min(i, spread);
    parents.push_back(static_cast<int>(i - back));
    names.push_back(i % 7 == 0 ? "tab\there \"q\"" : "n" + std::to_string(i));
    weights.push_back(1 + random() % 1000);
  }
  InputTree tree = writertest::makeTree(parents, names, weights);
  if (laidOut) runLayout(tree, false, PETALON_PLUGIN_PATH);
  return tree;
}

template <typename Write>
std::string textOf(Write write, const InputTree& tree, unsigned threads) {
  std::ostringstream out;
  write(out, tree, threads);
  return out.str();
}

// Every sector drawn, or the default that leaves out the narrowest.
void svgAll(std::ostream& out, const InputTree& tree, unsigned threads) {
  PictureOptions options;
  options.minAngle = 0;
  options.threads = threads;
  writeSvg(out, tree, options);
}
void svgDefault(std::ostream& out, const InputTree& tree, unsigned threads) {
  PictureOptions options;
  options.threads = threads;
  writeSvg(out, tree, options);
}
void explorer(std::ostream& out, const InputTree& tree, unsigned threads) {
  HtmlOptions options;
  options.threads = threads;
  writeHtml(out, tree, options);
}

TEST(ThreadedWriters, TextDoesNotDependOnTheThreadCount) {
  struct Case {
    std::size_t nodes, spread;
  };
  // Around the chunk sizes (256 nodes for JSON, 512 for SVG, 1024 for TSV, 4096 for the
  // explorer's names; its data block is cut every 48 KiB, about 12,000 nodes), more chunks than
  // slots, and a path deeper than the SVG writer formats on several threads.
  const Case cases[] = {{1, 1},       {2, 1},       {255, 255},   {257, 2},      {513, 4},   {1023, 1023},
                        {1024, 3},    {1025, 1025}, {5000, 50},   {20000, 20000}, {1500, 1},  {40000, 9}};
  for (const Case& c : cases) {
    const InputTree tree = generatedTree(c.nodes, c.spread, static_cast<unsigned>(c.nodes));
    const std::string json = textOf(writeJson, tree, 1), tsv = textOf(writeTsv, tree, 1);
    const std::string svg = textOf(svgAll, tree, 1), svgDefaultText = textOf(svgDefault, tree, 1);
    const std::string page = textOf(explorer, tree, 1);
    ASSERT_GT(json.size(), 100u);
    for (unsigned threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(threads) + " threads");
      EXPECT_EQ(textOf(writeJson, tree, threads), json);
      EXPECT_EQ(textOf(writeTsv, tree, threads), tsv);
      EXPECT_EQ(textOf(svgAll, tree, threads), svg);
      EXPECT_EQ(textOf(svgDefault, tree, threads), svgDefaultText);
      EXPECT_EQ(textOf(explorer, tree, threads), page);
    }
  }
}

// The command's kinds of destination: a file of the output's own takes the chunks at offsets,
// through either kind of temporary file; a pipe takes them in order, large ones passed straight on.
enum class Destination { UnnamedFile, NamedFile, Pipe };

template <typename Write>
std::string textThrough(Destination destination, Write write, const InputTree& tree, unsigned threads) {
  if (destination == Destination::Pipe) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    std::string received;
    std::thread reader([&] {
      char block[1 << 16];
      for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;) received.append(block, static_cast<std::size_t>(n));
    });
    {
      FdStreamBuf buf(ends[1]);
      std::ostream out(&buf);
      write(out, tree, threads);
      out.flush();
      EXPECT_TRUE(buf.flushAll());
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    return received;
  }
  const fs::path path = fs::temp_directory_path() / ("petalon-threaded-" + std::to_string(::getpid()));
  {
    AtomicOutput out(path.string(),
                     destination == Destination::NamedFile ? AtomicOutput::Temporary::Named : AtomicOutput::Temporary::Unnamed);
    write(out.stream(), tree, threads);
    out.commit();
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  fs::remove(path);
  return text.str();
}

TEST(ThreadedWriters, TextIsTheSameThroughAFileAtOffsetsAndThroughAPipe) {
  const std::pair<std::size_t, std::size_t> shapes[] = {{5000, 50}, {20000, 20000}};
  for (const auto& [nodes, spread] : shapes) {
    const InputTree tree = generatedTree(nodes, spread, static_cast<unsigned>(nodes));
    const std::string json = textOf(writeJson, tree, 1), tsv = textOf(writeTsv, tree, 1), svg = textOf(svgAll, tree, 1);
    const std::string page = textOf(explorer, tree, 1);
    for (Destination destination : {Destination::UnnamedFile, Destination::NamedFile, Destination::Pipe})
      for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(nodes) + " nodes, destination " + std::to_string(static_cast<int>(destination)) + ", " +
                     std::to_string(threads) + " threads");
        EXPECT_EQ(textThrough(destination, writeJson, tree, threads), json);
        EXPECT_EQ(textThrough(destination, writeTsv, tree, threads), tsv);
        EXPECT_EQ(textThrough(destination, svgAll, tree, threads), svg);
        EXPECT_EQ(textThrough(destination, explorer, tree, threads), page);
      }
  }
}

// A file in memory that takes writes at offsets, and refuses those reaching past `limit` as a
// full disk would; or, as a stream buffer that offers offsets but cannot take them now (a pipe's),
// only writes in order.
class MemoryFile : public std::streambuf, public PositionalWrites {
public:
  explicit MemoryFile(std::size_t limit = SIZE_MAX, bool inOrderOnly = false) : limit(limit), inOrderOnly(inOrderOnly) {}

  std::int64_t beginPositional() override { return inOrderOnly ? -1 : static_cast<std::int64_t>(text.size()); }
  int writeAt(const char* p, std::size_t n, std::int64_t offset) override {
    std::lock_guard lock(mutex);
    const auto at = static_cast<std::size_t>(offset);
    if (at + n > limit) return EFBIG;
    if (text.size() < at + n) text.resize(at + n, '?');
    std::copy(p, p + n, text.begin() + static_cast<std::ptrdiff_t>(at));
    ++writes;
    return 0;
  }
  void endPositional(std::int64_t at, int failure) override {
    end = static_cast<std::size_t>(at);
    error = failure;
    text.resize(end, '?');
  }

  std::string text;
  std::size_t end = 0, writes = 0;
  int error = 0;

protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

private:
  std::mutex mutex;
  std::size_t limit;
  bool inOrderOnly;
};

std::string numbers(std::size_t begin, std::size_t end) {
  std::string s;
  for (std::size_t i = begin; i < end; ++i) s += std::to_string(i) + ',';
  return s;
}

TEST(OrderedChunks, WritesEveryItemOnceInOrderToAStreamOrAtOffsets) {
  for (bool atOffsets : {false, true})
    for (std::size_t count : {0u, 1u, 7u, 100u, 1001u})
      for (std::size_t chunk : {1u, 3u, 64u, 5000u})
        for (unsigned threads : {1u, 2u, 5u}) {
          std::ostringstream inOrder;
          MemoryFile file;
          std::ostream stream(atOffsets ? static_cast<std::streambuf*>(&file) : inOrder.rdbuf());
          stream << "<"; // held by the stream, then text held by the buffer, before the chunks
          {
            OutputBuffer out(stream);
            out << "[";
            formatInOrder(count, chunk, threads, [](std::size_t begin, std::size_t end, OutputBuffer& into) {
              into << numbers(begin, end);
            }, out);
            out << "]";
          }
          EXPECT_EQ(atOffsets ? file.text : inOrder.str(), "<[" + numbers(0, count) + "]")
              << count << " items in chunks of " << chunk << " on " << threads << (atOffsets ? " at offsets" : "");
          // Chunks at offsets wherever there are chunks.
          EXPECT_EQ(file.writes > 0, atOffsets && threads > 1 && count > chunk) << count << " items, " << threads;
        }
}

TEST(OrderedChunks, FailedWriteAtAnOffsetStopsTheChunksAndFailsTheStream) {
  MemoryFile file(1000);
  std::ostream stream(&file);
  OutputBuffer out(stream);
  std::atomic<std::size_t> formatted{0};
  formatInOrder(100000, 10, 4, [&](std::size_t begin, std::size_t end, OutputBuffer& into) {
    ++formatted;
    into << numbers(begin, end);
  }, out);
  EXPECT_EQ(file.error, EFBIG);
  // Of 10,000 chunks, about 20 fit; the pool stops soon after the first refused one.
  EXPECT_GT(file.writes, 0u);
  EXPECT_LT(formatted.load(), 200u);
}

TEST(OrderedChunks, FailureOfOneChunkStopsAllAndIsRethrown) {
  for (unsigned threads : {1u, 4u}) {
    std::ostringstream stream;
    OutputBuffer out(stream);
    EXPECT_THROW(formatInOrder(100000, 10, threads,
                               [](std::size_t begin, std::size_t end, OutputBuffer& into) {
                                 if (begin <= 5000 && 5000 < end) throw std::runtime_error("chunk failed");
                                 into << 'x';
                               },
                               out),
                 std::runtime_error);
  }
}

TEST(OrderedChunks, GrowingBufferKeepsItsText) {
  OutputBuffer text(4);
  const std::string big(10000, 'a');
  text << "xy" << std::string_view(big) << 'z';
  EXPECT_EQ(text.text(), "xy" + big + "z");
  text.clear();
  text << "again";
  EXPECT_EQ(text.text(), "again");
}

TEST(StreamedChunks, FormatsAChunkOnlyOnceItsItemsAreMade) {
  for (std::size_t count : {0u, 1u, 7u, 1001u})
    for (std::size_t chunk : {1u, 64u})
      for (unsigned threads : {2u, 5u}) {
        MemoryFile file;
        std::ostream stream(&file);
        stream << "<";
        std::atomic<std::size_t> made{0};
        std::atomic<bool> early{false};
        {
          OutputBuffer out(stream);
          out << "[";
          auto chunks = StreamedChunks::start(count, chunk, threads, [&](std::size_t begin, std::size_t end, OutputBuffer& into) {
            if (end > made.load()) early = true;
            into << numbers(begin, end);
          }, out);
          ASSERT_TRUE(chunks);
          // Made in steps that do not meet the chunks' ends.
          for (std::size_t i = 0; i < count; i += 3) {
            made = std::min(count, i + 3);
            chunks->ready(made);
          }
          chunks->finish();
          out << "]";
        }
        EXPECT_EQ(file.text, "<[" + numbers(0, count) + "]") << count << " items in chunks of " << chunk << " on " << threads;
        EXPECT_FALSE(early) << count << " items in chunks of " << chunk << " on " << threads;
      }
  // One thread, or a stream in order: the caller formats once the items are made.
  std::ostringstream inOrder;
  OutputBuffer out(inOrder);
  const auto nothing = [](std::size_t, std::size_t, OutputBuffer&) {};
  EXPECT_FALSE(StreamedChunks::start(10, 2, 4, nothing, out));
  MemoryFile file;
  std::ostream stream(&file);
  OutputBuffer atOffsets(stream);
  EXPECT_FALSE(StreamedChunks::start(10, 2, 1, nothing, atOffsets));
}

// Made during the layout, the JSON is the one written after it, whatever order the layout
// completes its chunks of 1024 nodes in (ids in pre-order only on a path) and whatever the
// threads; the layout's values are then kept nowhere else.
TEST(JsonDuringLayout, IsTheJsonWrittenAfterTheLayout) {
  struct Case {
    std::size_t nodes, spread;
  };
  const Case cases[] = {{1, 1}, {1023, 1}, {1024, 1024}, {1025, 1}, {3000, 3000}, {5000, 50}, {2100, 2}};
  for (const Case& c : cases) {
    const unsigned seed = static_cast<unsigned>(c.nodes);
    const std::string expected = textOf(writeJson, generatedTree(c.nodes, c.spread, seed), 1);
    for (unsigned threads : {2u, 4u}) {
      SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(threads) + " threads");
      InputTree tree = generatedTree(c.nodes, c.spread, seed, false);
      MemoryFile file;
      std::ostream stream(&file);
      auto output = startJsonDuringLayout(stream, tree, threads);
      ASSERT_TRUE(output);
      runLayout(tree, false, PETALON_PLUGIN_PATH);
      output->finish();
      EXPECT_EQ(file.text, expected);
      EXPECT_EQ(file.error, 0);
      EXPECT_TRUE(writertest::polygons(tree)->getNodeValue(vlm::node(0)).empty());
    }
  }
  // Nodes without a sector (a weight that is not a number).
  auto faulty = [] { return writertest::makeTree({-1, 0, 0, 1}, {"r", "a", "b", "c"}, {0, 0, 2, std::nan("")}); };
  InputTree laidOut = faulty();
  runLayout(laidOut, false, PETALON_PLUGIN_PATH);
  InputTree tree = faulty();
  MemoryFile file;
  std::ostream stream(&file);
  auto output = startJsonDuringLayout(stream, tree, 3);
  ASSERT_TRUE(output);
  runLayout(tree, false, PETALON_PLUGIN_PATH);
  output->finish();
  EXPECT_EQ(file.text, textOf(writeJson, laidOut, 1));
  // One thread, or an output that takes no writes at offsets: written after the layout instead,
  // with nothing written before.
  std::ostringstream inOrder;
  EXPECT_FALSE(startJsonDuringLayout(inOrder, tree, 4));
  EXPECT_FALSE(startJsonDuringLayout(stream, tree, 1));
  MemoryFile pipe(SIZE_MAX, true);
  std::ostream piped(&pipe);
  InputTree again = faulty();
  EXPECT_FALSE(startJsonDuringLayout(piped, again, 4));
  runLayout(again, false, PETALON_PLUGIN_PATH);
  writeJson(piped, again, 4);
  EXPECT_EQ(pipe.text, textOf(writeJson, laidOut, 1));
}

TEST(JsonDuringLayout, AFailedWriteOrAnAbandonedLayoutFailsTheOutput) {
  {
    InputTree tree = generatedTree(5000, 50, 1, false);
    MemoryFile file(1000);
    std::ostream stream(&file);
    auto output = startJsonDuringLayout(stream, tree, 4);
    ASSERT_TRUE(output);
    runLayout(tree, false, PETALON_PLUGIN_PATH);
    output->finish();
    EXPECT_EQ(file.error, EFBIG);
  }
  // The layout refused the graph: nothing was made, and the output fails rather than ends early.
  InputTree tree = generatedTree(5000, 50, 1, false);
  MemoryFile file;
  std::ostream stream(&file);
  auto output = startJsonDuringLayout(stream, tree, 4);
  ASSERT_TRUE(output);
  output.reset();
  EXPECT_EQ(file.error, ECANCELED);
}

} // namespace
