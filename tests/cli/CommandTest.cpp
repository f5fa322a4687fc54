// End-to-end tests: the built petalon command run as a child process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <simdjson.h>

#include "CommandFixture.h"

namespace fs = std::filesystem;

namespace {

using petalon::test::CommandTest;
using petalon::test::Outcome;
using petalon::test::slurp;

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
  // Every input form, each with an example.
  for (const char* form : {"JSON hierarchy", "list of records", "ids and parents", "table of paths", "--path-separator .",
                           "--path region,country", "ncdu -o", "petalon . -o", "--root-name", "--count"})
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("petalon ", 0), 0u) << version.out;
  // And what it was built with, each library with the version this process loaded.
  EXPECT_TRUE(std::regex_search(version.out, std::regex("\nbuilt with simdjson [0-9]+\\.[0-9]+\\.[0-9]+ \\(\\w+\\), "
                                                        "cairo [0-9.]+, Pango [0-9.]+, HarfBuzz [0-9.]+, libpng [0-9.]+, zlib [0-9.]+, zstd [0-9.]+")))
      << version.out;

  const fs::path in = file("t.json", SMALL_JSON);
  struct Case {
    std::vector<std::string> args;
    std::string part;
  } cases[] = {
      {{}, "INPUT"},
      {{in, "--bogus"}, "--bogus"},
      {{in, "--input-format", "xml"}, "--input-format"},
      {{in, "--format", "gif"}, "--format"},
      {{in, "-o", (dir / "t.gif").string()}, "t.gif"},
      {{in, "--dpi", "300", "-o", (dir / "t.pdf").string()}, "--dpi applies only to PNG"},
      {{in, "--size", "40000", "-o", (dir / "t.png").string()}, "--size: a PNG is at most 32767"},
      {{in, "--max-depth", "-1"}, "--max-depth"},
      {{in, "--min-angle", "nan"}, "--min-angle: expected a decimal number"},
      {{in, "--min-angle", "0x1p-3"}, "--min-angle: expected a decimal number"},
      {{in, "--min-angle", "-1"}, "--min-angle: expected a number of 0 or more"},
      {{in, "--max-depth", "2", "-o", (dir / "t.json.out.json").string()}, "--max-depth applies only to SVG"},
      {{in, "--apparent-size"}, "--apparent-size does not apply: " + in.string() + " is a JSON hierarchy"},
      {{file("t.csv", "path\na\n"), "--apparent-size"}, "--apparent-size applies only to"},
      {{in, "--size", "0"}, "--size"},
      {{in, "--min-font", "-2"}, "--min-font"},
      {{in, "--color-by", "depth", "-o", (dir / "t.out.tsv").string()}, "--color-by applies only to SVG"},
      {{in, "--color-by", ""}, "--color-by"},
      {{in, "--exclude", "*.o"}, "--exclude applies only to a directory"},
      {{in, "--threads", "0"}, "--threads"},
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
  EXPECT_EQ(leftovers({"t.json", "t.dat", "t.csv"}), std::vector<std::string>{});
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
  ASSERT_EQ(run({json, "--equal-area", "-o", (dir / "area.json").string()}).status, 0);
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
  rootOf("area.json", w3, p3);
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
      {"overflow.json", R"({"name":"r","children":[{"name":"a","children":[{"size":1e308},{"size":1e308}]},{"size":1}]})",
       {"overflow.json: the weights below \"r/a\" add up to more than the largest number"}},
      {"dup.csv", "id,parent\nr,\nx,r\nx,r\n", {"dup.csv:4", "duplicate id"}},
      {"unknown.csv", "id,parent\nr,\nx,q\n", {"unknown.csv:3", "unknown parent \"q\""}},
      {"noroot.csv", "id,parent\nr,s\ns,r\n", {"noroot.csv", "The graph is not a tree", "no root", "cycle"}},
      {"cycle.csv", "id,parent\nr,\nx,y\ny,x\n", {"cycle.csv", "The graph is not a tree", "line 3", "cycle"}},
      {"quote.csv", "id,parent\nr,\"\n", {"quote.csv:2:3", "not closed"}},
      {"header.tsv", "a\tb\n1\t2\n", {"header.tsv:1", "\"id\" and \"parent\""}},
  };
  // The JSON is opened before the layout runs, to be written while it does.
  for (const char* output : {"out.svg", "out.json"})
    for (const Case& c : cases) {
      const fs::path in = file(c.name, c.content);
      // An older output of the same name must survive a failed run untouched.
      file(output, "old picture");
      Outcome o = run({in, "-o", (dir / output).string()});
      EXPECT_EQ(o.status, 1) << c.name << ": " << o.err;
      for (const std::string& part : c.parts) EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
      EXPECT_EQ(o.out, "") << c.name; // the plug-in's refusal is not printed on standard output
      EXPECT_EQ(slurp(dir / output), "old picture") << c.name << " -> " << output;
      EXPECT_EQ(leftovers({c.name, output}), std::vector<std::string>{}) << c.name << " -> " << output;
      fs::remove(in);
      fs::remove(dir / output);
    }
}

TEST_F(CommandTest, PicturesAsPngAndPdf) {
  const fs::path json = file("t.json", SMALL_JSON);
  const auto bigEndian = [](const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
  };
  const std::string PNG_START("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);

  Outcome a = run({json, "-o", (dir / "a.PNG").string()});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string png = slurp(dir / "a.PNG");
  ASSERT_EQ(png.substr(0, 16), PNG_START);
  EXPECT_EQ(bigEndian(png, 16), 800u); // --size's default
  EXPECT_EQ(png.substr(37, 4), "pHYs");
  EXPECT_EQ(bigEndian(png, 41), 3780u); // 96 dpi

  Outcome b = run({json, "--format", "png", "--size", "120", "--dpi", "300"}); // to standard output
  ASSERT_EQ(b.status, 0) << b.err;
  ASSERT_EQ(b.out.substr(0, 16), PNG_START);
  EXPECT_EQ(bigEndian(b.out, 16), 120u);
  EXPECT_EQ(bigEndian(b.out, 41), 11811u);

  Outcome c = run({json, "--format", "pdf", "--size", "300", "--title", "T", "-o", (dir / "c.out").string()});
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string pdf = slurp(dir / "c.out");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 300 300 ]"), std::string::npos);

  // A destination that fills up is named, and nothing is left behind.
  Outcome d = run({json, "--format", "pdf", "-o", "/dev/full"});
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("/dev/full"), std::string::npos) << d.err;

  auto rest = leftovers({"t.json"});
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"a.PNG", "c.out"}));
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

TEST_F(CommandTest, StreamDestinationsWithoutAnExtensionGetTheSvg) {
  const fs::path json = file("t.json", SMALL_JSON);
  Outcome toNull = run({json, "-o", "/dev/null"});
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  // /dev/stdout is the captured standard output, a file here: only the stream rule applies to it,
  // so a FIFO stands in for a pipe.
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = slurp(fifo); });
  Outcome toFifo = run({json, "-o", fifo.string()});
  reader.join();
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  EXPECT_NE(received.find("<svg"), std::string::npos);
  // A file's JSON is made while the layout runs; a stream's, which takes no writes at offsets,
  // after it: the same text.
  std::thread jsonReader([&] { received = slurp(fifo); });
  Outcome jsonToFifo = run({json, "--format", "json", "-o", fifo.string()});
  jsonReader.join();
  EXPECT_EQ(jsonToFifo.status, 0) << jsonToFifo.err;
  ASSERT_EQ(run({json, "-o", (dir / "t-out.json").string()}).status, 0);
  EXPECT_EQ(received, slurp(dir / "t-out.json"));
  // A regular file still needs a name that tells its format.
  EXPECT_EQ(run({json, "-o", (dir / "picture").string()}).status, 2);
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

namespace {

// The sum of the leaves' weights in a TSV output: the bytes the picture shows.
unsigned long long tsvLeafTotal(const std::string& tsv, std::size_t* rows = nullptr) {
  std::istringstream in(tsv);
  std::string line;
  std::getline(in, line);
  std::vector<std::pair<std::string, std::string>> idAndSize;
  std::vector<std::string> parents;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    if (f.size() < 4) continue;
    idAndSize.emplace_back(f[0], f[3]);
    parents.push_back(f[1]);
  }
  std::sort(parents.begin(), parents.end());
  unsigned long long total = 0;
  for (const auto& [id, size] : idAndSize)
    if (!std::binary_search(parents.begin(), parents.end(), id)) total += static_cast<unsigned long long>(std::stod(size));
  if (rows) *rows = idAndSize.size();
  return total;
}

// What du prints as the total, run with the same prefix as the command.
unsigned long long duTotal(const std::vector<std::string>& prefix, const std::string& args) {
  std::string command;
  for (const std::string& p : prefix) command += p + " ";
  std::FILE* p = ::popen((command + "du -s -B1 " + args + " 2>/dev/null").c_str(), "r");
  unsigned long long bytes = 0;
  if (p) {
    if (std::fscanf(p, "%llu", &bytes) != 1) bytes = 0;
    ::pclose(p);
  }
  return bytes;
}

// Root stays root (so the build tree stays reachable) without the capabilities that read past
// permissions; empty when not root.
std::vector<std::string> withoutPermissionOverride() {
  if (::geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
}

} // namespace

// Hard links, a sparse file, empty and non-empty folders, an unreadable folder, a link loop.
TEST_F(CommandTest, DirectoryTotalsEqualDu) {
  if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
  const std::vector<std::string> prefix = withoutPermissionOverride();
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "src" / "deep" / "deeper");
  fs::create_directories(tree / "empty");
  fs::create_directories(tree / "locked" / "inside");
  file("tree/src/a.c", std::string(10000, 'a'));
  file("tree/src/deep/deeper/b", std::string(5, 'b'));
  fs::create_hard_link(tree / "src" / "a.c", tree / "src" / "deep" / "a-link.c");
  fs::create_hard_link(tree / "src" / "a.c", tree / "a-link.c");
  std::ofstream(tree / "sparse") << "x";
  fs::resize_file(tree / "sparse", 50'000'000);
  file("tree/locked/inside/secret", std::string(9000, 's'));
  fs::create_directory_symlink("..", tree / "src" / "up");
  ::mkfifo((tree / "fifo").c_str(), 0644);
  fs::permissions(dir, fs::perms::all);
  fs::permissions(tree / "locked", fs::perms::none);
  for (const bool apparent : {false, true}) {
    std::vector<std::string> args = {tree.string(), "-o", (dir / "t.tsv").string()};
    if (apparent) args.push_back("--apparent-size");
    Outcome o = run(args, {}, prefix);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("locked"), std::string::npos) << o.err;
    const unsigned long long du = duTotal(prefix, std::string(apparent ? "--apparent-size " : "") + tree.string());
    EXPECT_GT(du, 0u);
    EXPECT_EQ(tsvLeafTotal(slurp(dir / "t.tsv")), du) << (apparent ? "apparent sizes" : "allocated bytes");
  }
  fs::permissions(tree / "locked", fs::perms::owner_all);
}

// The tree and every output byte are the same whatever the thread count.
TEST_F(CommandTest, DirectoryOutputsSameWhateverTheThreadCount) {
  for (int i = 0; i < 60; ++i) {
    const fs::path d = dir / "tree" / ("d" + std::to_string(i % 6)) / ("e" + std::to_string(i));
    fs::create_directories(d);
    file((d / "f").lexically_relative(dir).string(), std::string(100 + i, 'f'));
    if (i > 0) fs::create_hard_link(dir / "tree" / "d0" / "e0" / "f", d / "g");
  }
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  for (const char* format : {"svg", "ncdu", "tsv"}) {
    std::string first;
    for (const char* threads : {"1", "9"}) {
      const fs::path out = dir / ("out." + std::string(format));
      Outcome o = run({(dir / "tree").string(), "--threads", threads, "--format", format, "-o", out.string()});
      EXPECT_EQ(o.status, 0) << o.err;
      if (first.empty()) first = slurp(out);
      else EXPECT_EQ(slurp(out), first) << format;
    }
  }
  ::unsetenv("SOURCE_DATE_EPOCH");
}

// ncdu reads the export and writes it back unchanged (but for its own name in the metadata).
TEST_F(CommandTest, NcduExportReadsBackInNcdu) {
  ASSERT_TRUE(fs::exists("/usr/bin/ncdu")) << "ncdu is missing: run scripts/install-deps.sh";
  if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root without setpriv";
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "sub" / "empty");
  fs::create_directories(tree / "locked");
  file("tree/a.txt", "hello");
  file("tree/sub/skip.tmp", "left out");
  file("tree/\"quoted\\ \x01name", "odd name");
  file("tree/locked/secret", "s");
  fs::create_hard_link(tree / "a.txt", tree / "sub" / "a-again");
  std::ofstream(tree / "sub" / "sparse") << "x";
  fs::resize_file(tree / "sub" / "sparse", 1'000'000);
  fs::create_directory_symlink("..", tree / "sub" / "up");
  ::mkfifo((tree / "fifo").c_str(), 0644);
  fs::permissions(dir, fs::perms::all);
  fs::permissions(tree / "locked", fs::perms::none);
  Outcome o = run({tree.string(), "--exclude", "*.tmp", "-o", (dir / "t.ncdu.json").string()}, {}, withoutPermissionOverride());
  fs::permissions(tree / "locked", fs::perms::owner_all);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string ours = slurp(dir / "t.ncdu.json");
  for (const char* part : {"\"name\":\"a.txt\",\"asize\":5", "\"hlnkc\":true,\"nlink\":2", "{\"name\":\"skip.tmp\",\"excluded\":\"pattern\"}",
                           "\"read_error\":true", "\"notreg\":true", "\\\"quoted\\\\ \\u0001name"})
    EXPECT_NE(ours.find(part), std::string::npos) << part << " in " << ours;

  const auto body = [](const std::string& s) { return s.substr(s.find('\n')); };
  const auto readBack = [&](const fs::path& file) {
    const fs::path back = dir / "back.json";
    EXPECT_EQ(std::system(("/usr/bin/ncdu -f " + file.string() + " -0 -o " + back.string() + " 2>/dev/null").c_str()), 0);
    return slurp(back);
  };
  EXPECT_EQ(body(readBack(dir / "t.ncdu.json")), body(ours));

  // Another input: leaves weigh their weight, in both sizes.
  ASSERT_EQ(run({file("t.json", SMALL_JSON), "--format", "ncdu", "-o", (dir / "json.ncdu").string()}).status, 0);
  const std::string fromJson = slurp(dir / "json.ncdu");
  EXPECT_NE(fromJson.find("[{\"name\":\"docs\"},\n{\"name\":\"guide.md\",\"asize\":1200,\"dsize\":1200}"), std::string::npos) << fromJson;
  EXPECT_EQ(body(readBack(dir / "json.ncdu")), body(fromJson));
}

// One open folder per level once cut a deep tree at the descriptor limit.
TEST_F(CommandTest, DeepFolderScansWholeUnderALowDescriptorLimit) {
  constexpr int DEPTH = 5000;
  // In memory where it can be: thousands of folders made and removed on a disk cost seconds.
  const fs::path deep = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / ("petalon-deep-" + std::to_string(::getpid())) : dir / "deep";
  fs::remove_all(deep);
  int fd = ::open(deep.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  ::mkdirat(fd, deep.filename().c_str(), 0755);
  for (int i = 0; i < DEPTH; ++i) {
    const int next = ::openat(fd, i == 0 ? deep.filename().c_str() : "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    if (i % 500 == 499) {
      ASSERT_EQ(::mkdirat(fd, "e", 0755), 0); // opened from the root, in pieces
    }
  }
  const int leaf = ::openat(fd, "d/leaf.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(leaf, "leaf", 4), 4);
  ::close(leaf);
  ::close(fd);
  // 64 keeps a few folders open; 16 none, so that folders are opened by path from the last one
  // read or, beside the chain, from the root.
  for (const char* limit : {"--nofile=64:64", "--nofile=16:16"}) {
    Outcome o = run({deep.string(), "--apparent-size", "--format", "tsv", "-o", (dir / "deep.tsv").string()}, {},
                    {"/usr/bin/prlimit", limit, "--"});
    EXPECT_EQ(o.status, 0) << limit << ": " << o.err;
    const std::string tsv = slurp(dir / "deep.tsv");
    std::size_t rows = 0;
    tsvLeafTotal(tsv, &rows);
    EXPECT_NE(tsv.find("\tleaf.txt\t4\t"), std::string::npos) << limit;
    // The root, DEPTH folders below it, the file, the own leaf "." of every folder, and the
    // empty folders beside the chain.
    EXPECT_EQ(rows, 1u + DEPTH + 1 + (DEPTH + 1) + DEPTH / 500) << limit;
  }
  EXPECT_EQ(std::system(("rm -rf " + deep.string()).c_str()), 0);
}

// Running out of descriptors is not a permission warning: the picture is written, the exit says so.
TEST_F(CommandTest, ScanThatCannotReadSaysSoInItsExitStatus) {
#if PETALON_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime itself needs descriptors beyond a limit of five";
#endif
  fs::create_directories(dir / "tree" / "a" / "b");
  file("tree/a/b/c", "c");
  // Descriptors the test runner left open are closed first, so that the limit is exact: five
  // let the scan read the root but not open the folder below it, and then write the output.
  Outcome o = run({(dir / "tree").string(), "-o", (dir / "t.ncdu.json").string()}, {},
                  {"/bin/sh", "-c", "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd>&-\"; done; exec /usr/bin/prlimit --nofile=5:5 -- \"$@\"", "sh"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("Too many open files"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("could not be read"), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(dir / "t.ncdu.json"));
}

// A bind mount shows a folder twice, or inside itself: its contents count once.
TEST_F(CommandTest, BindMountedFolderCountsOnce) {
  if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and unshare -m to bind-mount in a private mount namespace";
  const fs::path tree = dir / "tree";
  fs::create_directories(tree / "a" / "loop");
  fs::create_directories(tree / "b");
  file("tree/a/data", std::string(4096, 'd'));
  Outcome o = run({tree.string(), "--apparent-size", "-o", (dir / "t.tsv").string()}, {},
                  {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                   "mount --bind \"$1\" \"$2\" && mount --bind \"$3\" \"$4\" && shift 4 && exec \"$@\"", "sh",
                   (tree / "a").string(), (tree / "b").string(), tree.string(), (tree / "a" / "loop").string()});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string tsv = slurp(dir / "t.tsv");
  std::size_t count = 0;
  for (std::size_t at = tsv.find("\tdata\t"); at != std::string::npos; at = tsv.find("\tdata\t", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << tsv;
  EXPECT_NE(o.err.find("already scanned"), std::string::npos) << o.err;
}

// --plugin NAME is the file NAME in the current folder, as the option checks, not a library of that
// name from the loader's search path.
TEST_F(CommandTest, PluginNameWithoutSlashIsAFileInTheCurrentFolder) {
  const fs::path json = file("t.json", SMALL_JSON);
  file("libm.so.6", "not a module"); // a library every process has loaded
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  Outcome o = run({json, "--plugin", "libm.so.6", "-o", (dir / "x.svg").string()});
  fs::current_path(cwd);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("cannot load the layout plug-in ./libm.so.6"), std::string::npos) << o.err;
}

// The TSV output reads back as a table: quotes, tabs, backslashes and formulas survive.
TEST_F(CommandTest, TsvOutputReadsBack) {
  const fs::path csv = file("t.csv", "id,parent,name,size\nr,,root,\na,r,\"tab\there\",1\nb,r,\"\"\"q\"\" \\\\n\",2\n"
                                     "c,r,=1+1,3\nd,r,'x,4\n");
  ASSERT_EQ(run({csv, "-o", (dir / "once.tsv").string()}).status, 0);
  Outcome again = run({(dir / "once.tsv").string(), "-o", (dir / "twice.tsv").string()});
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string once = slurp(dir / "once.tsv"), twice = slurp(dir / "twice.tsv");
  EXPECT_NE(once.find("\t'=1+1\t"), std::string::npos) << once;
  EXPECT_EQ(once.substr(once.find('\n')), twice.substr(twice.find('\n'))) << "names and weights read back";
}

// An output growing past the file size limit fails the run as a full disk would, whichever thread's
// write is refused: the old file stays whole and nothing is left beside it. Where the signal for
// an oversized file is not ignored, it ends the run, as it ends any program.
TEST_F(CommandTest, OutputPastTheFileSizeLimitFailsCleanly) {
  std::string json = R"({"name":"root","children":[)";
  for (int i = 0; i < 3000; ++i)
    json += (i ? ",{\"name\":\"n" : "{\"name\":\"n") + std::to_string(i) + "\",\"size\":" + std::to_string(1 + i % 97) + "}";
  json += "]}";
  const fs::path input = file("big.json", json);
  const struct Case {
    std::string format;
    bool signalIgnored;
  } cases[] = {{"json", true}, {"svg", true}, {"tsv", true}, {"json", false}};
  for (const Case& c : cases) {
    const fs::path output = file("old." + c.format, "old");
    std::vector<std::string> prefix = {"/usr/bin/prlimit", "--fsize=60000", "--"};
    if (c.signalIgnored) prefix.insert(prefix.begin(), {"/bin/sh", "-c", "trap '' XFSZ; exec \"$@\"", "sh"});
    std::vector<std::string> args = {input, "--threads", "4", "-o", output};
    if (c.format == "svg") args.insert(args.end(), {"--min-angle", "0"});
    const Outcome o = run(args, {}, prefix);
    if (c.signalIgnored) {
      EXPECT_EQ(o.status, 1) << c.format << ": " << o.err;
      EXPECT_NE(o.err.find(output.string() + ": write failed: " + std::strerror(EFBIG)), std::string::npos) << o.err;
    } else {
      EXPECT_EQ(o.status, 128 + SIGXFSZ) << o.err;
    }
    EXPECT_EQ(slurp(output), "old") << c.format;
  }
  auto rest = leftovers({"big.json"});
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"old.json", "old.svg", "old.tsv"}));
}
