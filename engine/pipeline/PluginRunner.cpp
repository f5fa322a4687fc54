/*
 * Finds the layout plug-in's shared library, loads it and runs its "Petalon" algorithm on a tree's
 * graph. Without a module path, runLayout() asks defaultPluginPath(), which looks for the file
 * relative to the running executable. The order is fixed: load the library, set up the graph's
 * properties and the parameters, create the plug-in, check, sum the weights, run. A step that
 * fails throws, and the results stay on the tree and its graph.
 */
#include "engine/pipeline/PluginRunner.h"
#include "engine/tree/InputTotals.h"
#include "engine/tree/OwnProperty.h"
#include "engine/tree/UnkeptProperty.h"
#include "engine/io/InputError.h"
#include "engine/text/QuotedText.h"
#include "engine/tree/LayoutFields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

namespace petalon {

namespace {

std::string executableFolder() {
  std::vector<char> buf(4096);
  // readlink() writes no terminating zero, so the string is built from the returned length.
  // "/opt/x/bin/app" gives "/opt/x/bin"; a failed call gives ".", the current folder.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string exe(buf.data(), static_cast<std::size_t>(n));
  const auto slash = exe.find_last_of('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string defaultPluginPath() {
  const std::string folder = executableFolder();
  const std::string installed = folder + "/" PETALON_INSTALLED_PLUGIN_RELPATH;
  if (exists(installed)) return installed;
  const std::string built = folder + "/" PETALON_BUILD_PLUGIN_RELPATH;
  if (exists(built)) return built;
  // With neither file there, the installed path still goes back, so that runLayout()'s load error
  // can name it.
  return installed;
}

void runLayout(InputTree& tree, bool equalThickness, const std::string& modulePath, LayoutKept kept) {
  // A name without a slash is a file in the current folder, as --plugin checked it, not a name
  // for the loader to look up in the library path.
  const std::string path = modulePath.empty()                         ? defaultPluginPath()
                           : modulePath.find('/') == std::string::npos ? "./" + modulePath
                                                                       : modulePath;
  std::string loadError;
  if (!vlm::PluginLibraryLoader::loadPluginLibrary(path, loadError))
    throw LayoutError("cannot load the layout plug-in " + path + ": " + loadError +
                      (modulePath.empty() ? " (give another module with --plugin PATH)" : ""));

  if (kept == LayoutKept::Polygons) {
    // The names must be taken before the algorithm is created and run, or its values would already
    // have been stored.
    vlm::Graph& graph = *tree.graph;
    // A name already taken keeps its property, which keeps what is written to it.
    forEachLayoutField([&]<LayoutField F>() {
      if constexpr (!LayoutFieldInfo<F>::drawn)
        registerOwnProperty<UnkeptProperty<LayoutFieldProperty<F>>>(graph, LayoutFieldInfo<F>::name);
    });
  }

  vlm::DataSet parameters;
  if (tree.weightKey != "size") parameters.set<vlm::DoubleProperty*>("leafsize", tree.weights);
  parameters.set<bool>("Real surface", !equalThickness);
  tree.equalThickness = equalThickness;
  vlm::AlgorithmContext context(tree.graph.get(), &parameters, nullptr);

  // The plug-in is given pointers to the context and, through it, the parameters; declared after
  // both, it is destroyed before them.
  std::unique_ptr<vlm::Plugin> plugin(vlm::PluginLister::getPluginObject("Petalon", &context));
  if (!plugin) throw LayoutError(path + ": the module does not provide the \"Petalon\" algorithm");
  auto* algorithm = dynamic_cast<vlm::Algorithm*>(plugin.get());
  if (!algorithm) throw LayoutError(path + ": \"Petalon\" in this module is not an algorithm");

  std::string message;
  if (!algorithm->check(message)) {
    std::string text = tree.source + ": " + (message.empty() ? "the layout refused the graph" : message);
    if (!tree.treeProblem.empty()) text += ": " + tree.treeProblem;
    throw LayoutError(text);
  }
  // Summed between check() and run(): the graph has been accepted by then, and an overflow throws
  // InputError, not LayoutError, before any layout is computed.
  InputTotals input = sumInputWeights(*tree.graph, *tree.weights, *tree.names);
  if (!input.overflowAt.empty())
    throw InputError(tree.source + ": the weights below " + excerpt(input.overflowAt, 200) +
                     " add up to more than the largest number (about 1.8e308); scale them down");
  tree.inputTotals = std::move(input.totals);
  if (!algorithm->run()) throw LayoutError(tree.source + ": the layout failed (see the messages above)");
}

} // namespace petalon
