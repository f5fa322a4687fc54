// Inputs from a real pipe, as `cat f | petalon -` and `ncdu -o- DIR | petalon -` give them: read
// completely and exactly, so the output is the same file's, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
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
