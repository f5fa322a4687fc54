#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/input/DirectoryReader.h"

using namespace petalon;
namespace fs = std::filesystem;

namespace {

class DirectoryReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("petalon-dir-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "empty");
    write(root / "a.txt", 1000);
    write(root / "sub" / "b.bin", 5000);
    write(root / "sub" / "deeper" / "c", 7);
  }
  void TearDown() override {
    ::chmod((root / "sub").c_str(), 0755);
    fs::remove_all(root);
  }
  static void write(const fs::path& p, std::size_t bytes) { std::ofstream(p) << std::string(bytes, 'x'); }

  // Full path -> apparent weight, from the names.
  static std::map<std::string, double> byPath(const InputTree& t) {
    std::map<std::string, double> out;
    std::vector<std::string> paths(t.graph->numberOfNodes());
    for (vlm::node n : t.graph->nodes()) {
      std::unique_ptr<vlm::Iterator<vlm::node>> in(t.graph->inNeighbours(n));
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
  EXPECT_EQ(m.size(), 7u);
  EXPECT_EQ(m["./a.txt"], 1000);
  EXPECT_EQ(m["./sub/b.bin"], 5000);
  EXPECT_EQ(m["./sub/deeper/c"], 7);
  EXPECT_TRUE(m.count("./empty"));
  // Children in name order: a.txt, empty, sub.
  std::unique_ptr<vlm::Iterator<vlm::node>> it(t.graph->outNeighbours(vlm::node(0)));
  std::vector<std::string> names;
  while (it->hasNext()) names.push_back(t.names->getNodeValue(it->next()));
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "empty", "sub"}));
  EXPECT_TRUE(vlm::TreeTest::isTree(t.graph.get()));
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(DirectoryReaderTest, AllocatedBytesByDefault) {
  std::ostringstream warnings;
  InputTree t = readDirectoryTree(root.string(), DirectoryOptions{}, warnings);
  struct stat st;
  ASSERT_EQ(::stat((root / "sub" / "b.bin").c_str(), &st), 0);
  EXPECT_EQ(byPath(t)["./sub/b.bin"], double(st.st_blocks) * 512);
}

TEST_F(DirectoryReaderTest, HardLinksOnceSymlinksNotFollowed) {
  fs::create_hard_link(root / "a.txt", root / "sub" / "a-again");
  fs::create_directory_symlink(root, root / "sub" / "loop");
  fs::create_symlink("/nonexistent", root / "dangling");
  std::ostringstream warnings;
  DirectoryOptions o;
  o.apparentSize = true;
  InputTree t = readDirectoryTree(root.string(), o, warnings);
  auto m = byPath(t);
  EXPECT_EQ(m.count("./a.txt") + m.count("./sub/a-again"), 1u);
  ASSERT_TRUE(m.count("./sub/loop"));
  EXPECT_EQ(m["./sub/loop"], double(root.string().size())); // the link itself, a leaf
  EXPECT_TRUE(m.count("./dangling"));
  EXPECT_EQ(t.graph->numberOfNodes(), 9u);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(DirectoryReaderTest, UnreadableFolderWarnsOnceAndScanGoesOn) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ::chmod((root / "sub").c_str(), 0);
  std::ostringstream warnings;
  InputTree t = readDirectoryTree(root.string(), DirectoryOptions{}, warnings);
  auto m = byPath(t);
  EXPECT_TRUE(m.count("./sub"));
  EXPECT_TRUE(m.count("./a.txt"));
  const std::string w = warnings.str();
  EXPECT_NE(w.find((root / "sub").string()), std::string::npos) << w;
  EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
}
