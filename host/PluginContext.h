#pragma once

namespace vlm {

class Graph;
class DataSet;
class PluginProgress;

class PluginContext {
public:
  virtual ~PluginContext() = default;
};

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
