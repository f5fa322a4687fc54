#pragma once

#include "host/PluginContext.h"

namespace vlm {

class Graph;
class DataSet;
class PluginProgress;

// What an algorithm works on; every pointer is borrowed.
class AlgorithmContext : public PluginContext {
public:
  AlgorithmContext(Graph* graph = nullptr, DataSet* dataSet = nullptr, PluginProgress* progress = nullptr)
      : graph(graph), dataSet(dataSet), pluginProgress(progress) {}
  Graph* graph;
  DataSet* dataSet;
  PluginProgress* pluginProgress;
};

} // namespace vlm
