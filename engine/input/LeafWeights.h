#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tree/InputTree.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

// The leaf weights a reader finds, by node id, while the key is still open: with --weight that
// key, else "size", "value" and "values", of which the first that any leaf has is taken. finish()
// chooses, fills the weight property and says what a reader of the picture must know: which key
// was taken, leaves without it, weights the layout will raise to its floor.
class LeafWeights {
public:
  explicit LeafWeights(const ReadOptions& options);

  // The keys looked for, most wanted first; none with --count.
  const std::vector<std::string>& keys() const { return keyList; }
  // The index of key in keys(), or -1.
  int slotOf(std::string_view key) const {
    for (std::size_t i = 0; i < keyList.size(); ++i)
      if (keyList[i] == key) return static_cast<int>(i);
    return -1;
  }
  // Records a node's value; another for the same node adds to it (a repeated path).
  void add(int slot, std::uint32_t id, double value);
  // Records a node's value, replacing one recorded before (a key repeated in an object).
  void set(int slot, std::uint32_t id, double value);
  bool has(int slot, std::uint32_t id) const;
  // --count on a table or records: a row counted at its node (a repeated path counts again).
  void addCount(std::uint32_t id);

  // Where a node stands in the input, as messages begin: "t.csv:4", "t.json:3:7: at $[2]".
  using PlaceOf = std::function<std::string(vlm::node)>;
  // Sets tree.weightKey and tree.weights and adds to tree.warnings. Throws InputError when the
  // key given with --weight is on no leaf.
  // Names are quoted only when showContent (the file is named as the kind it is read as).
  void finish(InputTree& tree, const PlaceOf& placeOf, bool showContent = true) const;

private:
  // A weight on a node with children, by options.branchValues: warned about, or a "." leaf (its
  // own part, or what its children leave of its whole, drawn as a gap).
  void placeInnerValues(InputTree& tree, std::vector<double>& v, ReadOptions::BranchValues mode, const PlaceOf& placeOf,
                        bool showContent) const;

  std::vector<std::string> keyList;
  bool keyGiven = false;
  ReadOptions::BranchValues branchValues;
  std::vector<double> counts; // by node id, --count on rows
  std::vector<std::vector<double>> values; // by slot, by node id; NaN: absent
};

// The names from the root down to n, joined by '/': how messages name a node.
std::string namePath(const InputTree& tree, vlm::node n);

} // namespace petalon
