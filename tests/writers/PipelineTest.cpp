// The pipeline call: every kind of source and destination gives the bytes the command's own path
// (a file in, a file out) gives, a run without a destination keeps the whole layout for writing
// later, and a failed run leaves an existing file as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/JsonReader.h"
#include "engine/io/InputError.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/PluginRunner.h"
#include "engine/tree/LayoutResult.h"

namespace {

namespace fs = std::filesystem;
using namespace petalon;

constexpr const char* TREE = R"({"name": "root", "children": [
  {"name": "big", "size": 6000},
  {"name": "branch", "children": [{"name": "thin", "size": 1}, {"name": "leaf", "size": 900}]},
  {"name": "more", "children": [{"name": "a", "size": 300}, {"name": "b", "size": 200}]}]})";

// Each test starts with a fresh tree.json in a directory of its own process, and the directory
// goes with everything in it when the test ends. Files a test writes below dir need no other
// clean-up.
class PipelineTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("petalon-pipeline-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    input = (dir / "tree.json").string();
    // The unnamed stream is closed at the end of this statement, so the whole text is in the file
    // before a test reads it.
    std::ofstream(input) << TREE;
  }
  void TearDown() override { fs::remove_all(dir); }

  Options options(std::string_view output) const {
    Options o;
    o.inputFormat = findFormat(Direction::Input, "json");
    o.outputFormat = findFormat(Direction::Output, output);
    o.pluginPath = PETALON_PLUGIN_PATH;
    o.threads = 2; // the JSON is then written during the layout, into a file
    return o;
  }

  // Reads in binary mode, so that a PNG comes back byte for byte. A file that can't be opened
  // gives an empty string, which is why the caller checks the reference for emptiness before
  // comparing.
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
  std::string input;
};

TEST_F(PipelineTest, EverySourceAndDestinationGivesTheBytesOfAFileWrittenFromAFile) {
  for (const char* format : {"svg", "json", "tsv", "html", "png"}) {
    SCOPED_TRACE(format);
    const Options o = options(format);
    const fs::path reference = dir / (std::string("reference.") + format);
    // The reference is made first, from a file to a file; each other way in or out is then
    // compared with these bytes.
    runPipeline(Source::path(input), o, Destination::path(reference.string()));
    const std::string expected = contents(reference);
    ASSERT_FALSE(expected.empty());

    // Opened again for each format, because reading moves the descriptor's position and a second
    // run would not start at the beginning. The test closes it after the runs.
    const int fd = ::open(input.c_str(), O_RDONLY);
    std::vector<std::pair<std::string, Source>> sources;
    sources.emplace_back("bytes", Source::bytes(TREE, "tree.json"));
    // This tree is read with the same read options as the runs use, so the only difference is who
    // does the reading.
    sources.emplace_back("tree", Source::tree(readJsonTree(TREE, "tree.json", o.read)));
    sources.emplace_back("descriptor", Source::descriptor(fd));
    // The elements are taken by non-const reference because each source is moved into its run and
    // can't be used again.
    for (auto& [kind, source] : sources) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(runPipeline(std::move(source), o, Destination::memory()).output, expected);
    }
    ::close(fd);
    std::ostringstream stream;
    // The result carries the bytes only for a memory destination; here they go to the stream and
    // output stays empty.
    EXPECT_TRUE(runPipeline(Source::path(input), o, Destination::stream(stream, "a stream")).output.empty());
    EXPECT_EQ(stream.str(), expected);
  }
}

TEST_F(PipelineTest, ARunWithoutDestinationKeepsTheWholeLayoutForOutputsLater) {
  // The options name svg, yet the same laid-out tree must serve json as well further down.
  RunResult laidOut = runPipeline(Source::bytes(TREE, "tree.json"), options("svg"), Destination::none());
  ASSERT_TRUE(laidOut.laidOut);
  EXPECT_TRUE(laidOut.output.empty());
  const LayoutResult values(*laidOut.tree.graph);
  ASSERT_NE(values.get<LayoutField::LabelPath>(), nullptr);
  EXPECT_FALSE(values.values(vlm::node(1)).get<LayoutField::LabelPath>().empty()) << "label paths were not kept";

  for (const char* format : {"json", "svg"}) {
    SCOPED_TRACE(format);
    const Options o = options(format);
    const std::string once = runPipeline(Source::path(input), o, Destination::memory()).output;
    // One tree is written four times, twice per format, so writing must leave it fit for the next
    // output. Each result is compared with a complete run from the input file.
    EXPECT_EQ(writeLaidOut(laidOut.tree, o, *o.outputFormat, Destination::memory()), once);
    const fs::path file = dir / (std::string("later.") + format);
    writeLaidOut(laidOut.tree, o, *o.outputFormat, Destination::path(file.string()));
    EXPECT_EQ(contents(file), once);
  }
}

TEST_F(PipelineTest, EventsComeInTheOrderOfThePhasesAndTheWarningsBeforeTheWrite) {
  std::vector<std::string> heard;
  RunEvents events;
  events.starting = [&](const std::string& what) { heard.push_back(what); };
  events.phaseDone = [&](std::string_view phase, const InputTree&) { heard.emplace_back(phase); };
  events.checked = [&](const InputTree&) { heard.emplace_back("checked"); };
  runPipeline(Source::bytes(TREE, "tree.json"), options("svg"), Destination::memory(), events);
  // Each phase is announced by a starting text and closed by its name; "checked" stands alone
  // between the layout and the write. The name given with the bytes appears in the texts, and the
  // destination is called "memory".
  EXPECT_EQ(heard, (std::vector<std::string>{"reading tree.json", "read", "laying out the tree of tree.json", "layout",
                                             "checked", "writing memory from tree.json", "write"}));

  // A callback that throws stops the run before anything is written.
  const fs::path file = dir / "stopped.svg";
  // Replaces only this callback; the others go on adding to heard, which is no longer compared.
  events.phaseDone = [](std::string_view phase, const InputTree&) {
    if (phase == "layout") throw std::runtime_error("stopped");
  };
  EXPECT_THROW(runPipeline(Source::path(input), options("svg"), Destination::path(file.string()), events), std::runtime_error);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PipelineTest, ARunThatFailsSaysWhyAndLeavesTheDestinationAsItWas) {
  const fs::path kept = dir / "kept.svg";
  std::ofstream(kept) << "old";
  // Turns the outcome into one string whose prefix tells the kind of error, so that a single
  // comparison checks both type and message. std::exception comes last, to take only what the two
  // named types did not.
  const auto fails = [&](Source source, const Options& o, const Destination& d) -> std::string {
    try {
      runPipeline(std::move(source), o, d);
    } catch (const OptionMismatch& e) {
      return std::string("usage: ") + e.what();
    } catch (const InputError& e) {
      return std::string("input: ") + e.what();
    } catch (const std::exception& e) {
      return std::string("other: ") + e.what();
    }
    return "no error";
  };
  // This local hides the fixture's directory of the same name, hence this->dir further down.
  Options dir = options("svg");
  dir.inputFormat = findFormat(Direction::Input, "dir");
  Options big = options("png");
  big.picture.sizePx = 40000;

  // The text is 27 characters long and ends after the opening bracket, so the error is at column
  // 28, just past the end.
  EXPECT_EQ(fails(Source::bytes("{\"name\": \"r\", \"children\": [", "cut.json"), options("svg"), Destination::path(kept.string())),
            "input: cut.json:1:28: invalid JSON: unexpected end of input; expected a value");
  EXPECT_EQ(contents(kept), "old");
  EXPECT_EQ(fails(Source::bytes(TREE, "tree.json"), dir, Destination::memory()),
            "usage: dir input reads a directory, not bytes in memory");
  EXPECT_EQ(fails(Source::path(input), big, Destination::path(kept.string())), "usage: --size: a PNG is at most 32767 pixels wide");
  EXPECT_EQ(contents(kept), "old");
  // The destination is checked before the input is read.
  const std::string missingFolder = (this->dir / "no" / "x.svg").string();
  // Both ends are bad here: neither none.json nor the folder "no" exists. The message must begin
  // with the destination's path, which shows which of the two was looked at first; rfind with
  // position 0 tests just the beginning.
  const std::string message = fails(Source::path((this->dir / "none.json").string()), options("svg"), Destination::path(missingFolder));
  EXPECT_EQ(message.rfind("other: " + missingFolder, 0), 0u) << message;
}

} // namespace
