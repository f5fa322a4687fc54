// Inputs from a real pipe, as `cat f | petalon -` and `ncdu -o- DIR | petalon -` give them: read
// completely and exactly, so the output is the same file's, byte for byte; compressed ones too.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CommandFixture.h"

namespace fs = std::filesystem;

namespace {

using petalon::test::CommandTest;
using petalon::test::Outcome;
using petalon::test::slurp;

// A random recursive tree of n nodes (each node's parent drawn among those before it), the same
// every time; node 0 is the root.
struct SmallWorld {
  std::vector<std::vector<std::size_t>> children;
  explicit SmallWorld(std::size_t n) : children(n) {
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t i = 1; i < n; ++i) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      children[state % i].push_back(i);
    }
  }
  static std::uint64_t size(std::size_t i) { return 1 + (i * 7919) % 100000; }

  // The d3 form: folders hold children, leaves a size. A random recursive tree is shallow, so
  // recursion is safe.
  std::string json() const {
    std::string s;
    const std::function<void(std::size_t)> put = [&](std::size_t i) {
      s += "{\"name\":\"n" + std::to_string(i) + "\"";
      if (children[i].empty()) {
        s += ",\"size\":" + std::to_string(size(i)) + "}";
        return;
      }
      s += ",\"children\":[";
      for (std::size_t k = 0; k < children[i].size(); ++k) {
        if (k) s += ",\n";
        put(children[i][k]);
      }
      s += "]}";
    };
    put(0);
    return s;
  }

  // An ncdu export: a folder is an array of its own info and its entries.
  std::string ncdu() const {
    std::string s = "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1}";
    const std::function<void(std::size_t)> put = [&](std::size_t i) {
      s += ",\n";
      if (children[i].empty()) {
        s += "{\"name\":\"n" + std::to_string(i) + "\",\"asize\":" + std::to_string(size(i)) +
             ",\"dsize\":" + std::to_string(size(i)) + "}";
        return;
      }
      s += "[{\"name\":\"n" + std::to_string(i) + "\",\"asize\":4096,\"dsize\":4096}";
      for (std::size_t c : children[i]) put(c);
      s += "]";
    };
    put(0);
    return s + "]\n";
  }
};

// A table of ids and parents, the root first.
std::string idsAndParentsTable(const SmallWorld& world) {
  std::string s = "id,parent,size\nn0,,\n";
  for (std::size_t i = 0; i < world.children.size(); ++i)
    for (std::size_t c : world.children[i])
      s += "n" + std::to_string(c) + ",n" + std::to_string(i) + "," +
           (world.children[c].empty() ? std::to_string(SmallWorld::size(c)) : std::string()) + "\n";
  return s;
}

} // namespace

// Every input form through a pipe gives what the same bytes in a file give; the inputs are far
// larger than one read, so the whole-input buffer grows while the pipe is drained.
TEST_F(CommandTest, PipedInputsReadAsTheirFiles) {
  const SmallWorld world(100000);
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> options;
  } cases[] = {
      {"tree.json", world.json(), {}},
      {"table.csv", idsAndParentsTable(world), {"--input-format", "csv"}},
      {"usage.ncdu.json", world.ncdu(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.content.size(), std::size_t(1) << 20);
    const auto withOptions = [&](std::vector<std::string> args) {
      args.insert(args.end(), c.options.begin(), c.options.end());
      return args;
    };
    const fs::path input = file(c.name, c.content);
    const Outcome fromFile = run(withOptions({input.string(), "-o", (dir / "file.json").string()}));
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const Outcome fromPipe =
        runFedByPipe(withOptions({"-", "-o", (dir / "pipe.json").string()}), c.content);
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.err, fromFile.err);
    EXPECT_TRUE(slurp(dir / "pipe.json") == slurp(dir / "file.json")) << "the piped output differs";
  }
}

// A producer that writes small pieces with pauses, as a scan piped into the command does: many
// short reads, none of them the end.
TEST_F(CommandTest, SlowPipeIsReadToItsEnd) {
  const std::string tree = SmallWorld(5000).json();
  ASSERT_EQ(run({file("t.json", tree).string(), "-o", (dir / "file.svg").string()}).status, 0);
  const Outcome slow = runFedByPipe({"-", "-o", (dir / "pipe.svg").string()}, tree, 1500, std::chrono::milliseconds(1));
  ASSERT_EQ(slow.status, 0) << slow.err;
  EXPECT_TRUE(slurp(dir / "pipe.svg") == slurp(dir / "file.svg"));
}

namespace {

// The tree of SmallWorld as a table of paths, tab-separated.
std::string pathTable(const SmallWorld& world) {
  std::string s = "path\tsize\n";
  std::vector<std::string> paths(world.children.size());
  paths[0] = "n0";
  for (std::size_t i = 0; i < world.children.size(); ++i)
    for (std::size_t c : world.children[i]) {
      paths[c] = paths[i] + "/n" + std::to_string(c);
      if (world.children[c].empty()) s += paths[c] + "\t" + std::to_string(SmallWorld::size(c)) + "\n";
    }
  return s;
}

} // namespace

// A name that says nothing (standard input, a FIFO, a shell's <(...), a .gz or .zst file) is
// read as its content shows: JSON, CSV or TSV, compressed with gzip or zstd or not; the output is
// that of the plain file named by its kind.
TEST_F(CommandTest, InputsWithoutTellingNamesAreReadByTheirContent) {
  const SmallWorld world(3000);
  struct Case {
    const char* name; // the plain file's, whose extension tells its kind
    std::string content;
    const char* compressor; // "" or the command that compresses it
  } cases[] = {
      {"t.csv", idsAndParentsTable(world), ""},
      {"t.tsv", pathTable(world), "zstd"},
      {"t.json", world.json(), "gzip"},
      {"u.ncdu.json", world.ncdu(), "zstd"},
      {"r.csv", "\xEF\xBB\xBFlabels,parents,values\r\nEve,,\r\nCain,Eve,14\r\nSeth,Eve,12\r\n", "gzip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path plain = file(c.name, c.content);
    const Outcome reference = run({plain.string(), "-o", (dir / "reference.json").string()});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string expected = slurp(dir / "reference.json");
    std::string bytes = c.content;
    fs::path named = plain;
    if (*c.compressor) {
      bytes = spawn({std::string("/usr/bin/") + c.compressor, "-c", plain.string()}).out;
      ASSERT_GT(bytes.size(), 4u);
      ASSERT_NE(bytes, c.content);
      named = file(std::string(c.name) + (c.compressor == std::string("gzip") ? ".gz" : ".zst"), bytes);
    }
    const auto outputIs = [&](const Outcome& o, const char* how) {
      EXPECT_EQ(o.status, 0) << how << ": " << o.err;
      EXPECT_TRUE(slurp(dir / "out.json") == expected) << how << ": the output differs";
      fs::remove(dir / "out.json");
    };
    const std::vector<std::string> out = {"-o", (dir / "out.json").string()};
    const auto with = [&](std::vector<std::string> args) {
      args.insert(args.end(), out.begin(), out.end());
      return args;
    };
    outputIs(runFedByPipe(with({"-"}), bytes), "standard input");
    outputIs(run(with({named.string()})), "the file");
    // A FIFO, filled by another thread once the command opens it.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
    const Outcome fromFifo = run(with({fifo.string()}));
    writer.join();
    outputIs(fromFifo, "a FIFO");
    fs::remove(fifo);
    // The shell's process substitution: /dev/fd/63, a pipe.
    outputIs(spawn({"/bin/bash", "-c", "exec \"$0\" <(cat \"$1\") -o \"$2\"", PETALON_EXE, named.string(), out[1]}),
             "<(cat FILE)");
  }
}

// Compressed inputs that cannot be read whole: the file, the place and what to do, exit status 1
// and no output; the limit counts the uncompressed bytes.
TEST_F(CommandTest, DamagedOrOversizedCompressedInputsAreRefused) {
  const std::string json = SmallWorld(2000).json();
  const fs::path plain = file("t.json", json);
  const std::string gzip = spawn({"/usr/bin/gzip", "-c", plain.string()}).out;
  const std::string zstd = spawn({"/usr/bin/zstd", "-c", plain.string()}).out;
  ASSERT_GT(gzip.size(), 100u);
  ASSERT_GT(zstd.size(), 100u);
  std::string flipped = zstd;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> args;
    std::vector<std::string> said;
  } cases[] = {
      {"cut.json.gz", gzip.substr(0, gzip.size() / 2), {}, {"cut.json.gz: the gzip data ends early, after ", "cut short"}},
      {"bad.json.zst", flipped, {}, {"bad.json.zst: the zstd data is damaged at compressed byte ", "zstd -t"}},
      {"big.json.gz", gzip, {"--max-input-bytes", std::to_string(json.size() - 1)},
       {"big.json.gz: the input, uncompressed, is longer than ", "give a larger --max-input-bytes"}},
  };
  fs::remove(plain);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = file(c.name, c.bytes);
    std::vector<std::string> args = {in.string(), "-o", (dir / "out.svg").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 1) << o.err;
    for (const std::string& part : c.said) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    EXPECT_EQ(leftovers({c.name}), std::vector<std::string>{});
    // The same bytes from a pipe: the same refusal, named <stdin>.
    args[0] = "-";
    const Outcome piped = runFedByPipe(args, c.bytes);
    EXPECT_EQ(piped.status, 1) << piped.err;
    EXPECT_NE(piped.err.find("<stdin>: the "), std::string::npos) << piped.err;
    fs::remove(in);
  }
  // An option for a form the content turns out not to be: a usage error once it is read.
  const Outcome table = runFedByPipe({"-", "--apparent-size"}, "path,size\na/b,1\n");
  EXPECT_EQ(table.status, 2);
  EXPECT_NE(table.err.find("--apparent-size does not apply: <stdin> is a table"), std::string::npos) << table.err;
}
