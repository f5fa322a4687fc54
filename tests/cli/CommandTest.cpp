// End-to-end tests: the built petalon command run as a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <simdjson.h>

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class CommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("petalon-e2e-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path file(const std::string& name, const std::string& content) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  // Runs petalon with args (and stdin from a file when given), in the test's folder.
  Outcome run(std::vector<std::string> args, const fs::path& stdinFile = {}, std::vector<std::string> prefix = {}) {
    args.insert(args.begin(), PETALON_EXE);
    args.insert(args.begin(), prefix.begin(), prefix.end());
    const std::string program = args.front();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path outPath = dir / ".stdout", errPath = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinFile.empty() ? "/dev/null" : stdinFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Outcome o;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int wstatus = 0;
      ::waitpid(pid, &wstatus, 0);
      o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    o.out = slurp(outPath);
    o.err = slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return o;
  }

  // Files in the test folder other than the inputs: outputs and any temporary left behind.
  std::vector<std::string> leftovers(const std::vector<std::string>& inputs) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) out.push_back(name);
    }
    return out;
  }

  fs::path dir;
};

const char* const SMALL_JSON = R"({"name":"root","children":[
  {"name":"docs","children":[{"name":"guide.md","size":1200,"bytes":1},{"name":"api.md","size":800,"bytes":2}]},
  {"name":"src","children":[{"name":"main.cpp","size":3000,"bytes":3}]},
  {"name":"README","size":500,"bytes":4}]})";

} // namespace

TEST_F(CommandTest, HelpVersionAndUsageErrors) {
  Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage"), std::string::npos);
  EXPECT_NE(help.out.find("--equal-thickness"), std::string::npos);
  Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("petalon ", 0), 0u) << version.out;

  const fs::path in = file("t.json", SMALL_JSON);
  struct Case {
    std::vector<std::string> args;
    std::string part;
  } cases[] = {
      {{}, "INPUT"},
      {{in, "--bogus"}, "--bogus"},
      {{in, "--input-format", "xml"}, "--input-format"},
      {{in, "--format", "png"}, "--format"},
      {{in, "-o", (dir / "t.png").string()}, "t.png"},
      {{in, "--max-depth", "-1"}, "--max-depth"},
      {{in, "--max-depth", "2", "-o", (dir / "t.json.out.json").string()}, "--max-depth applies only to SVG"},
      {{in, "--apparent-size"}, "--apparent-size applies only to a directory"},
      {{in, "--size", "0"}, "--size"},
      {{in, "--min-font", "-2"}, "--min-font"},
      {{in, "--color-by", "depth", "-o", (dir / "t.out.tsv").string()}, "--color-by applies only to SVG"},
      {{in, "--color-by", ""}, "--color-by"},
      {{in, "--weight", "name"}, "--weight"},
      {{in, "--plugin", (dir / "missing.so").string()}, "--plugin"},
      {{file("t.dat", "x")}, "--input-format"},
      {{dir.string(), "--weight", "bytes"}, "--weight applies only"},
      {{in, "--format", "json", "-o", in}, "would replace the input"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.part << ": " << o.err;
    EXPECT_NE(o.err.find(c.part), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(leftovers({"t.json", "t.dat"}), std::vector<std::string>{});
}

TEST_F(CommandTest, EachInputKindDraws) {
  const fs::path json = file("t.json", SMALL_JSON);
  const fs::path csv = file("t.csv", "id,parent,name,size\nr,,root,\na,r,\"a, quoted\",3\nb,r,,4\n");
  const fs::path tsv = file("t.tsv", "path\tsize\nproj/src/x.c\t10\nproj/README\t2\n");
  fs::create_directories(dir / "tree" / "sub");
  file("tree/sub/f.txt", std::string(3000, 'x'));
  file("tree/g.txt", "hello");

  Outcome a = run({json, "-o", (dir / "a.svg").string()});
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_NE(slurp(dir / "a.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(a.out, "");

  Outcome b = run({"-"}, json); // standard input to standard output
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_NE(b.out.find("<svg"), std::string::npos);
  EXPECT_NE(b.out.find("</svg>"), std::string::npos);

  Outcome c = run({csv, "-o", (dir / "c.tsv").string()});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_NE(slurp(dir / "c.tsv").find("a, quoted"), std::string::npos);

  Outcome d = run({tsv, "--format", "tsv", "-o", (dir / "d.out").string()});
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_NE(slurp(dir / "d.out").find("x.c"), std::string::npos);

  Outcome e = run({(dir / "tree").string(), "--apparent-size", "-o", (dir / "e.json").string()});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_NE(slurp(dir / "e.json").find("f.txt"), std::string::npos);

  EXPECT_EQ(run({json, "--input-format", "json", "-o", (dir / "f.svg").string(), "--title", "T", "--no-labels",
                 "--max-depth", "1", "--min-angle", "0.1"})
                .status,
            0);
  auto rest = leftovers({"t.json", "t.csv", "t.tsv", "tree"});
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"a.svg", "c.tsv", "d.out", "e.json", "f.svg"}));
}

// The picture options reach the picture; a colour field the input lacks is bad input, and
// nothing is written.
TEST_F(CommandTest, PictureOptionsAndAMissingColourField) {
  const fs::path json = file("t.json", SMALL_JSON);
  Outcome ok = run({json, "--size", "1200", "--min-font", "10", "--color-by", "depth", "-o", (dir / "p.svg").string()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(slurp(dir / "p.svg").find("width=\"1200\" height=\"1200\""), std::string::npos);
  Outcome missing = run({json, "--color-by", "nosuch", "-o", (dir / "q.svg").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("--color-by nosuch"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("t.json"), std::string::npos) << missing.err;
  EXPECT_EQ(leftovers({"t.json"}), std::vector<std::string>{"p.svg"});
}

// The JSON output carries the layout: the weight option and the ring mode must reach the plug-in.
TEST_F(CommandTest, WeightKeyAndRingModeReachThePlugin) {
  const fs::path json = file("t.json", SMALL_JSON);
  ASSERT_EQ(run({json, "-o", (dir / "size.json").string()}).status, 0);
  ASSERT_EQ(run({json, "--weight", "bytes", "-o", (dir / "bytes.json").string()}).status, 0);
  ASSERT_EQ(run({json, "--equal-thickness", "-o", (dir / "thick.json").string()}).status, 0);
  simdjson::dom::parser parser;
  auto rootOf = [&](const std::string& name, double& weight, std::string& polygon) {
    simdjson::dom::element doc;
    ASSERT_EQ(parser.load((dir / name).string()).get(doc), simdjson::SUCCESS);
    simdjson::dom::array nodes = doc["nodes"].get_array();
    ASSERT_EQ(nodes.size(), 7u);
    simdjson::dom::element last = nodes.at(6).value();
    weight = double(nodes.at(0)["weight"]);
    polygon = simdjson::minify(last["polygon"]);
  };
  double w1, w2, w3;
  std::string p1, p2, p3;
  rootOf("size.json", w1, p1);
  rootOf("bytes.json", w2, p2);
  rootOf("thick.json", w3, p3);
  EXPECT_DOUBLE_EQ(w1, 5500);
  EXPECT_DOUBLE_EQ(w2, 10);
  EXPECT_DOUBLE_EQ(w3, 5500);
  EXPECT_NE(p1, p2); // other weights, other angles
  EXPECT_NE(p1, p3); // other ring radii
}

TEST_F(CommandTest, BadInputFailsCleanly) {
  std::string deep;
  for (int i = 0; i < 10002; ++i) deep += "{\"children\":[";
  deep += "{}";
  for (int i = 0; i < 10002; ++i) deep += "]}";
  struct Case {
    std::string name, content;
    std::vector<std::string> parts;
  } cases[] = {
      {"empty.json", "", {"empty.json", "empty"}},
      {"trunc.json", "{\"name\":\"r\",\"children\":[{\"size\":1}", {"trunc.json:1:", "end of input"}},
      {"deep.json", deep, {"deep.json:1:", "deeper than", "CSV"}},
      {"string.json", "{\"children\":[{\"size\":\"12\"}]}", {"string.json", "$.children[0].size", "expected a number"}},
      {"huge.json", "{\"children\":[{\"size\":1e400}]}", {"huge.json:1:", "out of range"}},
      {"nan.json", "{\"children\":[{\"size\":NaN}]}", {"nan.json:1:", "expected a value"}},
      {"dup.csv", "id,parent\nr,\nx,r\nx,r\n", {"dup.csv:4", "duplicate id"}},
      {"unknown.csv", "id,parent\nr,\nx,q\n", {"unknown.csv:3", "unknown parent \"q\""}},
      {"roots.csv", "id,parent\nr,\ns,\n", {"roots.csv", "The graph is not a tree", "line 3", "second root"}},
      {"cycle.csv", "id,parent\nr,\nx,y\ny,x\n", {"cycle.csv", "The graph is not a tree", "line 3", "cycle"}},
      {"quote.csv", "id,parent\nr,\"\n", {"quote.csv:2:3", "not closed"}},
      {"header.tsv", "a\tb\n1\t2\n", {"header.tsv:1", "\"id\" and \"parent\""}},
  };
  for (const Case& c : cases) {
    const fs::path in = file(c.name, c.content);
    // An older output of the same name must survive a failed run untouched.
    file("out.svg", "old picture");
    Outcome o = run({in, "-o", (dir / "out.svg").string()});
    EXPECT_EQ(o.status, 1) << c.name << ": " << o.err;
    for (const std::string& part : c.parts) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "") << c.name; // the plug-in's refusal is not printed on standard output
    EXPECT_EQ(slurp(dir / "out.svg"), "old picture") << c.name;
    EXPECT_EQ(leftovers({c.name, "out.svg"}), std::vector<std::string>{}) << c.name;
    fs::remove(in);
  }
}

TEST_F(CommandTest, UnusableOutputOrPluginFailsCleanly) {
  const fs::path json = file("t.json", SMALL_JSON);
  fs::create_directories(dir / "folder.svg");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> parts;
  } cases[] = {
      {{json, "-o", (dir / "missing" / "x.svg").string()}, {"x.svg", "does not exist"}},
      {{json, "-o", (dir / "folder.svg").string()}, {"folder.svg", "is a folder"}},
      {{(dir / "nothing.json").string()}, {"nothing.json", "No such file"}},
      {{json, "--plugin", file("fake.so", "not a module").string(), "-o", (dir / "x.svg").string()}, {"fake.so", "cannot load"}},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 1) << o.err;
    for (const std::string& part : c.parts) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
  }
  EXPECT_EQ(slurp(json), SMALL_JSON);
  auto rest = leftovers({"t.json", "folder.svg", "fake.so"});
  EXPECT_EQ(rest, std::vector<std::string>{});
}

// Permissions do not bind root, so as root the command runs as an unprivileged user.
TEST_F(CommandTest, UnreadableFolderAndLinkLoopWarnAndScanGoesOn) {
  std::vector<std::string> prefix;
  if (::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
    // Stay root, so the build tree is reachable whatever its folder's mode, but without the
    // capabilities that let root read past permissions.
    prefix = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
  }
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "locked" / "inside");
  fs::create_directories(tree / "open");
  file("tree/open/a.txt", std::string(100, 'a'));
  file("tree/locked/inside/secret", "s");
  fs::create_directory_symlink("..", tree / "open" / "up"); // a loop if it were followed
  fs::permissions(dir, fs::perms::all);
  fs::permissions(tree / "locked", fs::perms::none);
  Outcome o = run({tree.string(), "--apparent-size", "-o", (dir / "t.json").string()}, {}, prefix);
  fs::permissions(tree / "locked", fs::perms::owner_all);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("warning"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find((tree / "locked").string()), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  const std::string json = slurp(dir / "t.json");
  EXPECT_NE(json.find("a.txt"), std::string::npos);
  EXPECT_NE(json.find("\"locked\""), std::string::npos);
  EXPECT_EQ(json.find("secret"), std::string::npos);
}

TEST_F(CommandTest, DeepCsvChainSucceeds) {
  std::string text = "id,parent,size\n0,,\n";
  for (int i = 1; i < 100000; ++i) text += std::to_string(i) + "," + std::to_string(i - 1) + ",1\n";
  const fs::path in = file("chain.csv", text);
  Outcome o = run({in, "-o", (dir / "chain.tsv").string()});
  EXPECT_EQ(o.status, 0) << o.err;
}
