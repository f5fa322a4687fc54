// Writers that format on several threads: the text is the one-thread text whatever the count.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <stdexcept>

#include "cli/output/HtmlWriter.h"
#include "cli/output/JsonWriter.h"
#include "cli/output/OrderedChunks.h"
#include "cli/output/SvgWriter.h"
#include "cli/output/TsvWriter.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

// n nodes; each parent drawn among the last `spread` nodes before it (1: a path, n: bushy).
InputTree generatedTree(std::size_t n, std::size_t spread, unsigned seed) {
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
  runLayout(tree, false, PETALON_PLUGIN_PATH);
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

TEST(OrderedChunks, WritesEveryItemOnceInOrder) {
  for (std::size_t count : {0u, 1u, 7u, 100u, 1001u})
    for (std::size_t chunk : {1u, 3u, 64u, 5000u})
      for (unsigned threads : {1u, 2u, 5u}) {
        std::ostringstream stream;
        {
          OutputBuffer out(stream);
          formatInOrder(count, chunk, threads, [](std::size_t begin, std::size_t end, OutputBuffer& into) {
            for (std::size_t i = begin; i < end; ++i) into << std::to_string(i) << ',';
          }, out);
        }
        std::string expected;
        for (std::size_t i = 0; i < count; ++i) expected += std::to_string(i) + ',';
        EXPECT_EQ(stream.str(), expected) << count << " items in chunks of " << chunk << " on " << threads;
      }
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

} // namespace
