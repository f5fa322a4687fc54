// Builds a three-node tree, runs the installed Petalon module on it and checks a polygon came out.
#include <cstdio>
#include <memory>

#include "host/Velmora.h"

int main() {
  std::string error;
  // The library has to be loaded first, since the plugin is looked up by name further down.
  if (!vlm::PluginLibraryLoader::loadPluginLibrary(PETALON_PLUGIN, error)) {
    std::fprintf(stderr, "cannot load %s: %s\n", PETALON_PLUGIN, error.c_str());
    return 1;
  }
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  const vlm::node r = g->addNode(), a = g->addNode(), b = g->addNode();
  g->addEdge(r, a);
  g->addEdge(r, b);
  auto* size = g->getLocalProperty<vlm::DoubleProperty>("size");
  // Only the two leaves get a weight; the root stays at the property's default.
  size->setNodeValue(a, 1);
  size->setNodeValue(b, 3);
  vlm::AlgorithmContext context(g.get());
  // Declared after the graph and the context, so it is destroyed before both.
  std::unique_ptr<vlm::Plugin> plugin(vlm::PluginLister::getPluginObject("Petalon", &context));
  auto* algorithm = dynamic_cast<vlm::Algorithm*>(plugin.get());
  std::string message;
  if (!algorithm || !algorithm->check(message) || !algorithm->run()) return 1;
  vlm::PropertyInterface* polygons = g->lookupProperty("viewPolygonCoords");
  // A text shorter than 10 characters counts as no polygon.
  if (!polygons || polygons->getNodeStringValue(b).size() < 10) return 1;
  std::printf("consumer: laid out %u nodes\n", g->numberOfNodes());
  return 0;
}
