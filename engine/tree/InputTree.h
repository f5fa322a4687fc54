#pragma once

// Where the engine's two sides meet. Each reader in engine/input/ fills an InputTree: a graph, a
// "name" per node and the leaf weights. The layout plug-in then adds its drawing to the same
// graph as properties (engine/tree/LayoutFields.h). Each writer in engine/output/ reads the graph
// and those properties and nothing else. engine/pipeline/Formats.cpp lists every reader and
// writer in one table.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/WeightUnit.h"
#include "host/Velmora.h"

namespace petalon {

struct DiskUsage;

// A tree read from an input: readers fill it, writers read it (with the layout's properties).
struct InputTree {
  std::unique_ptr<vlm::Graph> graph;
  vlm::StringProperty* names = nullptr;   // "name": node labels (file names in directory mode)
  vlm::DoubleProperty* weights = nullptr; // the weight property, named after the weight key
  std::string weightKey = "size";
  std::string source;         // the input as the user named it (file, directory or "-")
  // By node id (empty when there are none): the leaves that stand for the part of a parent's
  // value its children do not cover (--branch-values total). Laid out, never drawn.
  std::vector<bool> gaps;
  bool isGap(std::uint32_t id) const { return id < gaps.size() && gaps[id]; }
  bool fromDirectory = false; // weights are byte counts and names are path components
  WeightUnit unit;            // what the weights count, for the numbers people are shown
  // The root is one the reader added above several top-level nodes and named after the input
  // (no --root-name): pictures show only the total in the centre; outputs keep its name.
  bool namelessRoot = false;
  // Why the graph is not a tree, with the input line that shows it; empty when the reader saw
  // nothing wrong. The layout's own refusal is reported with it.
  std::string treeProblem;
  // By node id: the input's own leaf weights summed, as people are shown them (see
  // engine/tree/InputTotals.h); filled just before the layout runs, empty until then.
  std::vector<double> inputTotals;
  // The ring rule the layout runs with ("Real surface" false), set before it runs.
  bool equalThickness = false;
  // What the reader could not read although it was there (not a refused permission); empty when
  // nothing is missing. The output is still written, and the exit status says so.
  std::string incomplete;
  // A directory scan entry by entry, for writers that export it (kept when the reader was asked).
  std::shared_ptr<const DiskUsage> diskUsage;
  // What a reader of the picture must know about the input (which weight key was taken, leaves
  // without it, ...): lines for standard error, each printed after "petalon: " once it is read.
  std::vector<std::string> warnings;
  // Seconds spent in each step of reading (e.g. "parse", "build"), for --timings.
  std::vector<std::pair<std::string, double>> readPhases;
};

} // namespace petalon
