/*
 * Runs the directory reader on real folders made under the system's temporary directory and
 * compares the resulting tree with what stat and du report. A fixture builds a small fixed layout
 * before each test, tests add links, patterns or permission changes to it, and the fixture removes
 * it afterwards. Results are checked through a map from path to weight, a full text listing, or
 * the sum of the leaves. Warnings are collected in a string stream, so tests can also require
 * silence.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/input/DirectoryReader.h"
#include "engine/io/InputError.h"

using namespace petalon;
namespace fs = std::filesystem;

namespace {

// Every test gets its own folder with three files (a.txt, sub/b.bin, sub/deeper/c) and three
// subfolders, one of them empty. Expected counts in the tests start from these six entries plus
// the root.
class DirectoryReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() / ("petalon-dir-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run that ended early may have left under the same name; stray files
    // would upset the exact counts.
    fs::remove_all(root);
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "empty");
    write(root / "a.txt", 1000);
    write(root / "sub" / "b.bin", 5000);
    write(root / "sub" / "deeper" / "c", 7);
  }
  // One test takes all permissions from sub. They must be restored first, or remove_all could not
  // list and empty that folder.
  void TearDown() override {
    ::chmod((root / "sub").c_str(), 0755);
    fs::remove_all(root);
  }
  // The temporary stream is closed at the end of the statement, so the bytes are written out
  // before a scan looks at the file. The parent folder must already exist.
  static void write(const fs::path& p, std::size_t bytes) { std::ofstream(p) << std::string(bytes, 'x'); }

  // Full path -> apparent weight, from the names.
  static std::map<std::string, double> byPath(const InputTree& t) {
    std::map<std::string, double> out;
    // Indexed by node id. A parent's path has to be filled in before its children are visited, so
    // this relies on nodes() giving parents first.
    std::vector<std::string> paths(t.graph->numberOfNodes());
    for (vlm::node n : t.graph->nodes()) {
      std::unique_ptr<vlm::Iterator<vlm::node>> in(t.graph->inNeighbours(n));
      // The root is "." whatever its real name, so keys do not depend on the temporary folder. Its
      // own-size leaf therefore becomes "./.".
      paths[n.id] = in->hasNext() ? paths[in->next().id] + "/" + t.names->getNodeValue(n) : ".";
      out[paths[n.id]] = t.weights->getNodeValue(n);
    }
    return out;
  }

  fs::path root;
};

} // namespace

TEST_F(DirectoryReaderTest, ApparentSizesNamesAndOrder) {
  std::ostringstream warnings;
  DirectoryOptions o;
  o.apparentSize = true;
  InputTree t = readDirectoryTree(root.string() + "/", o, warnings);
  EXPECT_TRUE(t.fromDirectory);
  EXPECT_EQ(t.names->getNodeValue(vlm::node(0)), root.string()); // trailing slash dropped
  auto m = byPath(t);
  EXPECT_EQ(m["./a.txt"], 1000);
  EXPECT_EQ(m["./sub/b.bin"], 5000);
  EXPECT_EQ(m["./sub/deeper/c"], 7);
  // A non-empty folder's own size is a leaf "." inside it; an empty folder is a leaf itself.
  const auto own = [](const fs::path& p) {
    struct stat st;
    // A failed stat gives -1, which no real size equals, so the comparison fails instead of
    // passing by accident.
    return ::stat(p.c_str(), &st) == 0 ? double(st.st_size) : -1.0;
  };
  EXPECT_EQ(m["./."], own(root));
  EXPECT_EQ(m["./sub/."], own(root / "sub"));
  EXPECT_EQ(m["./empty"], own(root / "empty"));
  // count leaves the map unchanged, whereas looking the key up with [] would insert it and alter
  // the size checked next.
  EXPECT_FALSE(m.count("./empty/."));
  // The seven are the root, three folders and three files. The other terms add one for each
  // non-empty folder whose own size is above zero.
  EXPECT_EQ(m.size(), 7u + (own(root) > 0) + (own(root / "sub") > 0) + (own(root / "sub" / "deeper") > 0));
  // Children in name order, the folder's own leaf first.
  std::unique_ptr<vlm::Iterator<vlm::node>> it(t.graph->outNeighbours(vlm::node(0)));
  std::vector<std::string> names;
  while (it->hasNext()) names.push_back(t.names->getNodeValue(it->next()));
  EXPECT_EQ(names, (std::vector<std::string>{".", "a.txt", "empty", "sub"}));
  EXPECT_TRUE(vlm::TreeTest::isTree(t.graph.get()));
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(DirectoryReaderTest, AllocatedBytesByDefault) {
  std::ostringstream warnings;
  InputTree t = readDirectoryTree(root.string(), DirectoryOptions{}, warnings);
  struct stat st;
  ASSERT_EQ(::stat((root / "sub" / "b.bin").c_str(), &st), 0);
  // st_blocks counts units of 512 bytes, whatever the file system's block size. With 4096-byte
  // blocks, the 5000 bytes typically take two blocks: 16 units, or 8192 bytes.
  EXPECT_EQ(byPath(t)["./sub/b.bin"], double(st.st_blocks) * 512);
}

TEST_F(DirectoryReaderTest, HardLinksOnceSymlinksNotFollowed) {
  fs::create_hard_link(root / "a.txt", root / "sub" / "a-again");
  // The link points back to the root above it, so a scan that followed it would go round in
  // circles.
  fs::create_directory_symlink(root, root / "sub" / "loop");
  fs::create_symlink("/nonexistent", root / "dangling");
  std::ostringstream warnings;
  DirectoryOptions o;
  o.apparentSize = true;
  InputTree t = readDirectoryTree(root.string(), o, warnings);
  auto m = byPath(t);
  // Either name may carry the file, but exactly one of them must.
  EXPECT_EQ(m.count("./a.txt") + m.count("./sub/a-again"), 1u);
  ASSERT_TRUE(m.count("./sub/loop"));
  // A symbolic link's size is the length of its target path, here the root's path.
  EXPECT_EQ(m["./sub/loop"], double(root.string().size())); // the link itself, a leaf
  EXPECT_TRUE(m.count("./dangling"));
  // Own-size leaves are filtered out since their number can vary. The fixture's seven entries plus
  // loop and dangling make nine; the second name of a.txt adds nothing. The root's key "." has no
  // slash and is therefore counted.
  EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const auto& e) { return !e.first.ends_with("/."); }), 9);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(DirectoryReaderTest, UnreadableFolderWarnsOnceAndScanGoesOn) {
  // Root may read a folder whatever its mode, so the warning would not appear.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ::chmod((root / "sub").c_str(), 0);
  std::ostringstream warnings;
  InputTree t = readDirectoryTree(root.string(), DirectoryOptions{}, warnings);
  auto m = byPath(t);
  // The unreadable folder stays in the tree as a node, and its sibling a.txt is still read.
  EXPECT_TRUE(m.count("./sub"));
  EXPECT_TRUE(m.count("./a.txt"));
  const std::string w = warnings.str();
  EXPECT_NE(w.find((root / "sub").string()), std::string::npos) << w;
  // One line break means one warning for the folder, not one for each entry inside it.
  EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
}

namespace {

// Every node as "path weight", parents before children, children in graph order.
std::string listing(const InputTree& t) {
  std::string out;
  std::vector<std::pair<vlm::node, std::string>> stack{{vlm::node(0), t.names->getNodeValue(vlm::node(0))}};
  while (!stack.empty()) {
    // A copy, not a reference: pop_back destroys the element that a reference would point to.
    auto [n, path] = stack.back();
    stack.pop_back();
    out += path + " " + std::to_string(t.weights->getNodeValue(n)) + "\n";
    std::vector<std::pair<vlm::node, std::string>> children;
    std::unique_ptr<vlm::Iterator<vlm::node>> it(t.graph->outNeighbours(n));
    while (it->hasNext()) {
      const vlm::node c = it->next();
      children.emplace_back(c, path + "/" + t.names->getNodeValue(c));
    }
    // Pushed in reverse so that the first child ends on top of the stack and is listed first.
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return out;
}

// The sum of the leaves' weights: what the picture's root weighs.
double leafTotal(const InputTree& t) {
  double total = 0;
  // Inner nodes are left out because a non-empty folder's own size is already held by its "."
  // leaf.
  for (vlm::node n : t.graph->nodes())
    if (t.graph->outDegree(n) == 0) total += t.weights->getNodeValue(n);
  return total;
}

// -s asks for a single total and -B1 for bytes, so the first number in the output is the answer.
// If du cannot be started or prints no number the result is -1, which no sum of sizes equals.
double duTotal(const std::string& args) {
  std::FILE* p = ::popen(("du -s -B1 " + args + " 2>/dev/null").c_str(), "r");
  double bytes = -1;
  if (p) {
    if (std::fscanf(p, "%lf", &bytes) != 1) bytes = -1;
    ::pclose(p);
  }
  return bytes;
}

} // namespace

// Hard links across folders, so that which name counts must not depend on which thread got there.
TEST_F(DirectoryReaderTest, SameTreeWhateverTheThreadCount) {
  for (int i = 0; i < 40; ++i) {
    // For i = 33 this is d5/e33, as 33 % 7 is 5. It gets 33 % 5 = 3 files, f0 to f2, with f2
    // holding 2 * 100 + 33 = 233 bytes.
    const fs::path d = root / ("d" + std::to_string(i % 7)) / ("e" + std::to_string(i));
    fs::create_directories(d / "inner");
    for (int j = 0; j < i % 5; ++j) write(d / ("f" + std::to_string(j)), 100 * j + i);
    // Together with a.txt itself this makes 40 names for one file, spread over all seven d
    // folders, so several threads can meet it at once.
    if (i > 0) fs::create_hard_link(root / "a.txt", d / "inner" / ("link" + std::to_string(i)));
  }
  std::string first, firstWarnings;
  // The single-threaded run has to come first, since its listing and warnings are the reference
  // for the others.
  for (unsigned threads : {1u, 2u, 7u}) {
    std::ostringstream warnings;
    DirectoryOptions o;
    o.threads = threads;
    InputTree t = readDirectoryTree(root.string(), o, warnings);
    const std::string l = listing(t);
    if (threads == 1) {
      first = l;
      firstWarnings = warnings.str();
      // Guards against comparing listings that are equally incomplete. The space ends the name, as
      // listing puts one before the weight.
      EXPECT_NE(l.find("/d5/e33/f2 "), std::string::npos) << l.substr(0, 3000);
      EXPECT_EQ(l.find("/link"), std::string::npos) << "a.txt is counted, its other names are not";
    } else {
      EXPECT_EQ(l, first) << threads << " threads";
      EXPECT_EQ(warnings.str(), firstWarnings);
    }
  }
}

// Patterns match as du's --exclude does: the totals agree with du's for each.
TEST_F(DirectoryReaderTest, ExclusionPatterns) {
  write(root / "sub" / "x.o", 300);
  write(root / "sub" / "deeper" / "y.o", 400);
  struct Case {
    std::vector<std::string> patterns;
    std::vector<std::string> gone, kept;
  } cases[] = {
      {{"*.o"}, {"./sub/x.o", "./sub/deeper/y.o"}, {"./a.txt", "./sub/b.bin"}},
      {{"sub"}, {"./sub", "./sub/b.bin"}, {"./a.txt", "./empty"}},
      {{"deeper/*"}, {"./sub/deeper/c", "./sub/deeper/y.o"}, {"./sub/deeper", "./sub/x.o"}},
      {{"b.*", "a?txt"}, {"./sub/b.bin", "./a.txt"}, {"./sub/x.o"}},
      {{"nothing-matches"}, {}, {"./a.txt", "./sub/deeper/y.o"}},
  };
  for (const Case& c : cases) {
    std::ostringstream warnings;
    DirectoryOptions o;
    o.apparentSize = true;
    // du has to measure apparent sizes as the reader does here, or the totals would differ by
    // block rounding.
    std::string duArgs = "--apparent-size";
    for (const std::string& p : c.patterns) {
      o.exclude.add(p);
      // The single quotes stop the shell from treating * and ? as its own wildcards, so du
      // receives the pattern as written.
      duArgs += " --exclude='" + p + "'";
    }
    InputTree t = readDirectoryTree(root.string(), o, warnings);
    auto m = byPath(t);
    for (const std::string& p : c.gone) EXPECT_FALSE(m.count(p)) << c.patterns[0] << ": " << p;
    for (const std::string& p : c.kept) EXPECT_TRUE(m.count(p)) << c.patterns[0] << ": " << p;
    EXPECT_EQ(leafTotal(t), duTotal(duArgs + " " + root.string())) << c.patterns[0];
  }
}

TEST_F(DirectoryReaderTest, ExclusionPatternsFromAFile) {
  write(root / "sub" / "x.o", 300);
  // Mixes a Windows line end, a blank line and a plain line. If the carriage return were kept, the
  // first pattern would no longer match x.o.
  std::ofstream(root / "patterns") << "*.o\r\n\nempty\n";
  ExcludePatterns patterns;
  patterns.addFromFile((root / "patterns").string());
  EXPECT_EQ(patterns.all(), (std::vector<std::string>{"*.o", "empty"}));
  EXPECT_TRUE(patterns.matches(root.string() + "/sub/x.o"));
  EXPECT_FALSE(patterns.matches(root.string() + "/sub/b.bin"));
  try {
    patterns.addFromFile((root / "missing").string());
    ADD_FAILURE() << "no error for a missing file";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
  }
}
