// draw(): a file to a picture in the format its name tells, and every failure a std exception
// naming the file, with the output left as it was.
#include "petalon/Draw.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a missing output fails the caller's
// comparison instead of throwing here.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id keeps test processes running at once apart; tests within one process reuse the
// same path, so TearDown must empty it.
class Draw : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("petalon-draw-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the JSON is on disk before a
    // test draws it.
    std::ofstream(dir / "tree.json") << R"({"name":"r","children":[{"name":"a","size":3},{"name":"b","size":1}]})";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Draw, WritesTheFormatTheNameTells) {
  petalon::DrawOptions options;
  options.sizePx = 300;
  options.title = "Tiny";
  petalon::draw((dir / "tree.json").string(), (dir / "out.svg").string(), options);
  const std::string svg = slurp(dir / "out.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Tiny"), std::string::npos);
  petalon::draw((dir / "tree.json").string(), (dir / "out.png").string());
  // The eight bytes are the PNG signature, which contains no zero byte that would cut the literal
  // short.
  EXPECT_EQ(slurp(dir / "out.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(Draw, FailuresNameTheFileAndLeaveTheOutput) {
  std::ofstream(dir / "kept.svg") << "before";
  std::ofstream(dir / "bad.json") << R"({"name":"r","children":[)";
  // The input is valid here, leaving only the output's extension to refuse; invalid_argument is
  // not a runtime_error, unlike the failures below.
  EXPECT_THROW(petalon::draw((dir / "tree.json").string(), (dir / "out.unknown").string()), std::invalid_argument);
  for (const char* input : {"missing.json", "bad.json"}) {
    try {
      petalon::draw((dir / input).string(), (dir / "kept.svg").string());
      ADD_FAILURE() << input << " was drawn";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(input), std::string::npos) << e.what();
    }
    EXPECT_EQ(slurp(dir / "kept.svg"), "before") << input;
  }
}

} // namespace
