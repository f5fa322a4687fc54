#include "engine/input/LeafWeights.h"

#include <cmath>
#include <limits>

#include "engine/io/InputError.h"
#include "engine/text/QuotedText.h"
#include "engine/text/NumberFormat.h"

namespace petalon {

namespace {

constexpr double ABSENT = std::numeric_limits<double>::quiet_NaN();

std::string quoted(std::string_view s) { return excerpt(s); }

// "\"size\"", "\"size\" or \"value\"", "\"size\", \"value\" or \"values\"".
std::string keyNames(const std::vector<std::string>& keys, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + quoted(keys[i]);
  return s;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return readableNumber(static_cast<double>(n), false) + " " + (n == 1 ? one : many);
}

} // namespace

LeafWeights::LeafWeights(const ReadOptions& options) {
  if (options.countLeaves) return;
  keyGiven = !options.weightKey.empty();
  if (keyGiven) keyList = {options.weightKey};
  else keyList = {"size", "value", "values"};
  values.resize(keyList.size());
}

void LeafWeights::add(int slot, std::uint32_t id, double value) {
  std::vector<double>& v = values[static_cast<std::size_t>(slot)];
  if (id >= v.size()) v.resize(std::max<std::size_t>(id + 1, v.size() * 2), ABSENT);
  v[id] = std::isnan(v[id]) ? value : v[id] + value;
}

void LeafWeights::set(int slot, std::uint32_t id, double value) {
  std::vector<double>& v = values[static_cast<std::size_t>(slot)];
  if (id >= v.size()) v.resize(std::max<std::size_t>(id + 1, v.size() * 2), ABSENT);
  v[id] = value;
}

bool LeafWeights::has(int slot, std::uint32_t id) const {
  const std::vector<double>& v = values[static_cast<std::size_t>(slot)];
  return id < v.size() && !std::isnan(v[id]);
}

void LeafWeights::finish(InputTree& tree, const PlaceOf& placeOf, bool showContent) const {
  const vlm::Graph& graph = *tree.graph;
  std::vector<vlm::node> leaves;
  for (vlm::node n : graph.nodes())
    if (graph.outDegree(n) == 0) leaves.push_back(n);

  int chosen = -1;
  for (std::size_t slot = 0; slot < keyList.size() && chosen < 0; ++slot)
    for (vlm::node leaf : leaves)
      if (has(static_cast<int>(slot), leaf.id)) {
        chosen = static_cast<int>(slot);
        break;
      }

  if (chosen < 0) {
    if (keyGiven)
      throw InputError(tree.source + ": no leaf has the weight " + quoted(keyList[0]) +
                       " given with --weight (--count weighs every leaf 1)");
    tree.weightKey = "count";
    tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>(tree.weightKey);
    for (vlm::node leaf : leaves) tree.weights->setNodeValue(leaf, 1.0);
    if (!keyList.empty())
      tree.warnings.push_back("warning: " + tree.source + ": no leaf has " + keyNames(keyList, keyList.size()) +
                              "; every leaf weighs 1, a count of leaves (--weight KEY names the weight)");
    return;
  }

  tree.weightKey = keyList[static_cast<std::size_t>(chosen)];
  tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>(tree.weightKey);
  const std::vector<double>& v = values[static_cast<std::size_t>(chosen)];
  for (std::uint32_t id = 0; id < v.size(); ++id)
    if (!std::isnan(v[id])) tree.weights->setNodeValue(vlm::node(id), v[id]);
  if (chosen > 0)
    tree.warnings.push_back(tree.source + ": leaf weights from " + quoted(tree.weightKey) + " (no leaf has " +
                            keyNames(keyList, static_cast<std::size_t>(chosen)) + ")");

  std::size_t missing = 0, low = 0, inner = 0;
  vlm::node firstMissing, firstLow, firstInner;
  for (vlm::node leaf : leaves) {
    if (!has(chosen, leaf.id)) {
      if (missing++ == 0) firstMissing = leaf;
    } else if (v[leaf.id] < LAYOUT_WEIGHT_FLOOR) {
      if (low++ == 0) firstLow = leaf;
    }
  }
  for (std::uint32_t id = 0; id < v.size(); ++id)
    if (!std::isnan(v[id]) && v[id] != 0 && graph.containsNode(vlm::node(id)) && graph.outDegree(vlm::node(id)) > 0)
      if (inner++ == 0) firstInner = vlm::node(id);
  // "this one ("a/b")" for one, "this one first ("a/b")" for more.
  const auto which = [&](std::size_t count, vlm::node n, const std::string& detail) {
    return std::string(count == 1 ? "" : " first") + " (" + (showContent ? excerptPath(namePath(tree, n)) : "its name not shown") +
           detail + ")";
  };
  if (missing > 0)
    tree.warnings.push_back("warning: " + placeOf(firstMissing) + ": " + readableNumber(double(missing), false) + " of " +
                            readableNumber(double(leaves.size()), false) + (missing == 1 ? " leaves has" : " leaves have") +
                            " no " + quoted(tree.weightKey) + ", this one" + which(missing, firstMissing, "") + "; " +
                            (missing == 1 ? "it weighs nothing and is" : "they weigh nothing and are") +
                            " drawn at the layout's floor of 0.00001");
  if (low > 0)
    tree.warnings.push_back("warning: " + placeOf(firstLow) + ": " + plural(low, "leaf weighs", "leaves weigh") +
                            " less than the layout's floor of 0.00001, this one" +
                            which(low, firstLow, ": " + readableNumber(v[firstLow.id], false)) + "; " +
                            (low == 1 ? "it is" : "they are") + " drawn at the floor, and the numbers shown add the weights as given");
  if (inner > 0)
    tree.warnings.push_back("warning: " + placeOf(firstInner) + ": " + plural(inner, "node with children has", "nodes with children have") +
                            " a " + quoted(tree.weightKey) + " of " + (inner == 1 ? "its" : "their") + " own, this one" +
                            which(inner, firstInner, ": " + readableNumber(v[firstInner.id], false)) +
                            (inner == 1 ? "; the picture leaves it out" : "; the picture leaves them out") +
                            ": a node weighs what its leaves weigh");
}

std::string namePath(const InputTree& tree, vlm::node n) {
  std::vector<vlm::node> chain{n};
  // A graph that is not a tree may have a cycle above n: stop after as many steps as nodes.
  for (unsigned int steps = 0; steps < tree.graph->numberOfNodes(); ++steps) {
    if (tree.graph->inDegree(chain.back()) == 0) break;
    std::unique_ptr<vlm::Iterator<vlm::node>> in(tree.graph->inNeighbours(chain.back()));
    const vlm::node parent = in->next();
    if (parent.id == n.id) break;
    chain.push_back(parent);
  }
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += tree.names->getNodeValue(*it);
  }
  return path;
}

} // namespace petalon
