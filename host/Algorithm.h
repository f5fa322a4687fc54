#pragma once

#include <string>

#include "host/AlgorithmCategories.h"
#include "host/AlgorithmContext.h"
#include "host/Plugin.h"

namespace vlm {

class Graph;
class DataSet;
class PluginProgress;

// A plug-in that works on a graph. graph, pluginProgress and dataSet are borrowed from the
// context (an AlgorithmContext; any other context leaves them null).
class Algorithm : public Plugin {
public:
  explicit Algorithm(const PluginContext* context) {
    if (auto* ac = dynamic_cast<const AlgorithmContext*>(context)) {
      graph = ac->graph;
      pluginProgress = ac->pluginProgress;
      dataSet = ac->dataSet;
    }
  }
  ~Algorithm() override = default;

  std::string icon() const override { return ":/velmora/gui/icons/32/plugin_algorithm.png"; }
  std::string category() const override { return ALGORITHM_CATEGORY; }
  virtual bool run() = 0;
  virtual bool check(std::string&) { return true; }

  Graph* graph = nullptr;
  PluginProgress* pluginProgress = nullptr;
  DataSet* dataSet = nullptr;
};

} // namespace vlm
