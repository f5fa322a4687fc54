#include "petalon/Draw.h"

#include "engine/output/CairoModule.h"
#include "engine/pipeline/Formats.h"
#include "engine/pipeline/Pipeline.h"
#include "petalon/Sunburst.h"

namespace petalon {

std::vector<std::string> draw(const std::string& input, const std::string& output, const DrawOptions& options) {
  Options o;
  o.outputFormat = formatForPath(Direction::Output, output);
  if (!o.outputFormat)
    throw std::invalid_argument("draw: " + output + ": cannot tell the output format from the name; expected one of " +
                                formatNames(Direction::Output));
  o.picture.sizePx = options.sizePx;
  o.picture.title = options.title;
  // The command's ring rule: equal thickness round the root's disc unless equal area is asked for.
  o.equalThickness = !options.equalArea;
  o.picture.centreDisc = o.equalThickness;
  o.pluginPath = options.modulePath.empty() ? installedModulePath() : options.modulePath;
  // The picture module sits beside the layout's, where this library is installed.
  static const bool pictureModule = [] {
    std::string path = installedModulePath();
    useCairoModule(path.substr(0, path.find_last_of('/') + 1) + "libpetalon-cairo.so");
    return true;
  }();
  (void)pictureModule;
  // The engine's exceptions are runtime_errors whose types stay inside this library: thrown on as
  // the standard type an embedder catches.
  try {
    return runPipeline(Source::path(input), o, Destination::path(output)).tree.warnings;
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
}

} // namespace petalon
