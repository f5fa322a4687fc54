// What the layout keeps for an output: the outputs that do not write the whole layout read only
// the polygons, so keeping nothing else must not change them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/pipeline/Formats.h"
#include "engine/pipeline/Options.h"
#include "host/PluginContext.h"
#include "tests/writers/WriterTestSupport.h"

namespace {

using petalon::LayoutKept;

// Two levels, a sector too thin to draw and one whose weight is zero: every kind of node.
constexpr const char* TREE = R"({"name": "root", "children": [
  {"name": "big", "size": 6000},
  {"name": "branch", "children": [{"name": "thin", "size": 1}, {"name": "empty", "size": 0}, {"name": "leaf", "size": 900}]}]})";

std::string written(const petalon::Format& format, LayoutKept kept, std::string& warnings) {
  petalon::InputTree tree = petalon::readJsonTree(TREE, "test.json", "size");
  std::ostringstream warned;
  std::ostream* previous = vlm::setWarningStream(&warned);
  petalon::runLayout(tree, false, PETALON_PLUGIN_PATH, kept);
  vlm::setWarningStream(previous);
  warnings = warned.str();
  petalon::Options options;
  options.outputFormat = &format;
  options.threads = 1;
  std::ostringstream out;
  format.write(out, tree, options);
  // A PDF says when it was made.
  std::string text = out.str();
  if (const auto at = text.find("/CreationDate ("); at != std::string::npos) text.erase(at, text.find(')', at) - at);
  return text;
}

TEST(LayoutKept, OnlyTheOutputsOfTheWholeLayoutNeedMoreThanThePolygons) {
  for (const petalon::Format& format : petalon::formats()) {
    if (format.direction != petalon::Direction::Output) continue;
    SCOPED_TRACE(std::string(format.name));
    std::string warnedWithAll, warnedWithPolygons;
    const std::string everything = written(format, LayoutKept::Everything, warnedWithAll);
    const std::string polygons = written(format, LayoutKept::Polygons, warnedWithPolygons);
    EXPECT_EQ(warnedWithPolygons, warnedWithAll);
    if (format.writesWholeLayout) {
      EXPECT_NE(polygons, everything) << "the label paths and extents were kept anyway";
    } else {
      EXPECT_EQ(polygons, everything);
    }
  }
}

} // namespace
