/*
 * Gathers candidate weights by node id while a tree is being read, one array per possible key, and
 * turns them into the tree's weight property at the end. finish() runs once, after the values are
 * in: it chooses the key by what the leaves have, lets placeInnerValues deal with values on nodes
 * that have children, then writes the property and adds warnings. Rows counted with addCount take
 * precedence over the keys. NaN marks a missing value throughout, so 0 remains a weight like
 * others.
 */
#include "engine/input/LeafWeights.h"

#include <cmath>
#include <limits>
#include <memory>

#include "engine/io/InputError.h"
#include "engine/tree/DiskUsage.h"
#include "engine/text/QuotedText.h"
#include "engine/text/NumberFormat.h"
#include "engine/tree/LayoutFields.h"

namespace petalon {

namespace {

// NaN equals nothing, itself included, so absence is tested with isnan. A NaN handed in as a value
// cannot be told from no value.
constexpr double ABSENT = std::numeric_limits<double>::quiet_NaN();

std::string quoted(std::string_view s) { return excerpt(s); }

// "\"size\"", "\"size\" or \"value\"", "\"size\", \"value\" or \"values\"".
std::string keyNames(const std::vector<std::string>& keys, std::size_t count) {
  // count may be less than the number of keys: finish() names just the keys tried before the
  // chosen one.
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + quoted(keys[i]);
  return s;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return readableNumber(static_cast<double>(n), false) + " " + (n == 1 ? one : many);
}

} // namespace

// A slot is an index into keyList, and the order of the list is the order of preference. With
// countLeaves the list stays empty, so finish() finds no key and weighs each leaf 1 without a
// warning.
LeafWeights::LeafWeights(const ReadOptions& options) : branchValues(options.branchValues) {
  if (options.countLeaves) return;
  keyGiven = !options.weightKey.empty();
  if (keyGiven) keyList = {options.weightKey};
  else keyList = {"size", "value", "values"};
  values.resize(keyList.size());
}

// Values for the same node add up: 3 and then 4 give 7. The first one must replace the NaN, since
// NaN plus a number is NaN. slot must be a valid index into keyList.
void LeafWeights::add(int slot, std::uint32_t id, double value) {
  std::vector<double>& v = values[static_cast<std::size_t>(slot)];
  if (id >= v.size()) v.resize(std::max<std::size_t>(id + 1, v.size() * 2), ABSENT);
  v[id] = std::isnan(v[id]) ? value : v[id] + value;
}

// Unlike add(), a repeated value replaces the earlier one.
void LeafWeights::set(int slot, std::uint32_t id, double value) {
  std::vector<double>& v = values[static_cast<std::size_t>(slot)];
  if (id >= v.size()) v.resize(std::max<std::size_t>(id + 1, v.size() * 2), ABSENT);
  v[id] = value;
}

// The arrays reach only as far as the ids stored in them, so an id past the end has no value.
bool LeafWeights::has(int slot, std::uint32_t id) const {
  const std::vector<double>& v = values[static_cast<std::size_t>(slot)];
  return id < v.size() && !std::isnan(v[id]);
}

// A single call is enough to make finish() use the counts and ignore the values stored under keys.
void LeafWeights::addCount(std::uint32_t id) {
  if (id >= counts.size()) counts.resize(std::max<std::size_t>(id + 1, counts.size() * 2), ABSENT);
  counts[id] = std::isnan(counts[id]) ? 1 : counts[id] + 1;
}

namespace {

template <class F>
void forChildren(const vlm::Graph& graph, vlm::node n, F f) {
  // The graph hands out a raw iterator; the unique_ptr frees it, also when f throws.
  std::unique_ptr<vlm::Iterator<vlm::node>> it(graph.outNeighbours(n));
  while (it->hasNext()) f(it->next());
}

std::vector<vlm::node> leavesOf(const vlm::Graph& graph) {
  std::vector<vlm::node> leaves;
  for (vlm::node n : graph.nodes())
    if (graph.outDegree(n) == 0) leaves.push_back(n);
  return leaves;
}

// "this one ("a/b")" for one, "this one first ("a/b")" for more.
std::string which(const InputTree& tree, std::size_t count, vlm::node n, const std::string& detail, bool showContent) {
  return std::string(count == 1 ? "" : " first") + " (" + (showContent ? excerptPath(namePath(tree, n)) : "its name not shown") +
         detail + ")";
}

} // namespace

void LeafWeights::finish(InputTree& tree, const PlaceOf& placeOf, bool showContent) const {
  std::vector<double> v;
  ReadOptions::BranchValues mode = branchValues;
  if (!counts.empty()) {
    // Rows counted where their paths end: one that ends above others is its node's own part.
    tree.weightKey = "count";
    // With the rows a, a/b and a/b, node a counts 1 and b counts 2. Remainder gives a an extra
    // leaf of 1, so a weighs 3 in all, whatever mode the options ask for.
    v = counts;
    mode = ReadOptions::BranchValues::Remainder;
  } else {
    const std::vector<vlm::node> leaves = leavesOf(*tree.graph);
    int chosen = -1;
    // One leaf with a value is enough to choose a key; values on nodes with children do not count.
    // If "size" stands only on such nodes and a leaf has "value", slot 1 is chosen.
    for (std::size_t slot = 0; slot < keyList.size() && chosen < 0; ++slot)
      for (vlm::node leaf : leaves)
        if (has(static_cast<int>(slot), leaf.id)) {
          chosen = static_cast<int>(slot);
          break;
        }
    // A key asked for by name must exist, so its absence is an error; the built-in keys fall back
    // to counting leaves. That path returns early and disregards values on inner nodes.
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
    // A copy, because placeInnerValues changes the values and this method is const.
    v = values[static_cast<std::size_t>(chosen)];
    if (chosen > 0)
      tree.warnings.push_back(tree.source + ": leaf weights from " + quoted(tree.weightKey) + " (no leaf has " +
                              keyNames(keyList, static_cast<std::size_t>(chosen)) + ")");
  }
  // Has to come before the property is filled: it may add leaves to the graph and clear the values
  // of their parents.
  placeInnerValues(tree, v, mode, placeOf, showContent);

  const vlm::Graph& graph = *tree.graph;
  tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>(tree.weightKey);
  // Doubling leaves spare entries past the last node; they hold NaN, so skipping NaN also skips
  // ids that no node has.
  for (std::uint32_t id = 0; id < v.size(); ++id)
    if (!std::isnan(v[id])) tree.weights->setNodeValue(vlm::node(id), v[id]);

  std::size_t missing = 0, low = 0;
  vlm::node firstMissing, firstLow;
  // Listed again because placeInnerValues may have added leaves, and those belong in the total
  // that the warning gives.
  const std::vector<vlm::node> leaves = leavesOf(graph);
  for (vlm::node leaf : leaves) {
    // A leaf without a value is counted as missing only, never also as below the floor.
    if (leaf.id >= v.size() || std::isnan(v[leaf.id])) {
      if (missing++ == 0) firstMissing = leaf;
    } else if (v[leaf.id] < layout::WEIGHT_FLOOR) {
      if (low++ == 0) firstLow = leaf;
    }
  }
  if (missing > 0)
    tree.warnings.push_back("warning: " + placeOf(firstMissing) + ": " + readableNumber(double(missing), false) + " of " +
                            readableNumber(double(leaves.size()), false) + (missing == 1 ? " leaves has" : " leaves have") +
                            " no " + quoted(tree.weightKey) + ", this one" + which(tree, missing, firstMissing, "", showContent) +
                            "; " + (missing == 1 ? "it weighs nothing and is" : "they weigh nothing and are") +
                            " drawn at the layout's floor of " + layout::WEIGHT_FLOOR_TEXT);
  if (low > 0)
    tree.warnings.push_back("warning: " + placeOf(firstLow) + ": " + plural(low, "leaf weighs", "leaves weigh") +
                            " less than the layout's floor of " + layout::WEIGHT_FLOOR_TEXT + ", this one" +
                            which(tree, low, firstLow, ": " + readableNumber(v[firstLow.id], false), showContent) + "; " +
                            (low == 1 ? "it is" : "they are") + " drawn at the floor, and the numbers shown add the weights as given");
}

// Take a node with the value 10 and two leaves of 3 and 4. Ignore lets it weigh 7 and warns,
// Remainder adds a leaf of 10 for 17 in all, and Total adds a leaf of 3 so that it weighs 10.
void LeafWeights::placeInnerValues(InputTree& tree, std::vector<double>& v, ReadOptions::BranchValues mode, const PlaceOf& placeOf,
                                   bool showContent) const {
  vlm::Graph& graph = *tree.graph;
  // The tests are in this order because v[id] needs a valid index and outDegree a node that is in
  // the graph.
  const auto inner = [&](std::uint32_t id) {
    return id < v.size() && !std::isnan(v[id]) && graph.containsNode(vlm::node(id)) && graph.outDegree(vlm::node(id)) > 0;
  };
  // A leaf named "." below parent, weighing value.
  const auto addOwnLeaf = [&](vlm::node parent, double value) {
    const vlm::node leaf = graph.addNode();
    graph.addEdge(parent, leaf);
    tree.names->setNodeValue(leaf, OWN_BLOCKS_NAME);
    // Growing v may move its storage, so no reference into v may be held across a call; value is a
    // copy for that reason.
    if (leaf.id >= v.size()) v.resize(std::max<std::size_t>(leaf.id + 1, v.size() * 2), ABSENT);
    v[leaf.id] = value;
    return leaf;
  };
  // Fixed before leaves are added, so the loops below do not run into the new ones.
  const std::uint32_t idCount = static_cast<std::uint32_t>(v.size());

  if (mode == ReadOptions::BranchValues::Ignore) {
    std::size_t count = 0;
    vlm::node first;
    // A value of 0 gets no warning, as leaving it out changes no sum.
    for (std::uint32_t id = 0; id < idCount; ++id)
      if (inner(id) && v[id] != 0 && count++ == 0) first = vlm::node(id);
    if (count > 0)
      tree.warnings.push_back("warning: " + placeOf(first) + ": " + plural(count, "node with children has", "nodes with children have") +
                              " a " + quoted(tree.weightKey) + " of " + (count == 1 ? "its" : "their") + " own, this one" +
                              which(tree, count, first, ": " + readableNumber(v[first.id], false), showContent) +
                              (count == 1 ? "; the picture leaves it out" : "; the picture leaves them out") +
                              ": a node weighs what its leaves weigh (--branch-values remainder adds a node's own value to "
                              "its children's, total takes it as their sum and more)");
    return;
  }

  if (mode == ReadOptions::BranchValues::Remainder) {
    for (std::uint32_t id = 0; id < idCount; ++id) {
      if (!inner(id)) continue;
      // A value of 0 needs no leaf but is cleared all the same. The clearing comes second because
      // the leaf takes its value from v[id].
      if (v[id] != 0) addOwnLeaf(vlm::node(id), v[id]);
      v[id] = ABSENT;
    }
    return;
  }

  // Total: a node's value is its whole, at least what its children weigh. Sums from the leaves
  // up, in the reverse of an order from the roots (guarded: the graph need not be a tree).
  std::vector<vlm::node> order;
  std::vector<bool> seen(graph.numberOfNodes() + std::size_t(1));
  // True only on the first visit, so a node with several parents is stacked once and a cycle ends.
  // Ids may exceed the number of nodes, hence the resize.
  const auto mark = [&](vlm::node n) {
    if (n.id >= seen.size()) seen.resize(n.id + 1);
    if (seen[n.id]) return false;
    seen[n.id] = true;
    return true;
  };
  std::vector<vlm::node> stack;
  // The walk starts at nodes without a parent. A cycle that none of them leads to is not entered,
  // and its nodes keep their values in v.
  for (vlm::node n : graph.nodes())
    if (graph.inDegree(n) == 0 && mark(n)) stack.push_back(n);
  while (!stack.empty()) {
    const vlm::node n = stack.back();
    stack.pop_back();
    order.push_back(n);
    forChildren(graph, n, [&](vlm::node c) {
      if (mark(c)) stack.push_back(c);
    });
  }
  std::vector<double> whole(v.size() + graph.numberOfNodes(), 0.0);
  std::vector<std::pair<vlm::node, double>> gaps;
  std::size_t over = 0;
  vlm::node firstOver;
  double firstOverValue = 0, firstOverChildren = 0;
  // In a tree each node stands in order before its children, so going backwards has the children's
  // sums ready when the parent needs them.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const vlm::node n = *it;
    const bool hasValue = n.id < v.size() && !std::isnan(v[n.id]);
    if (graph.outDegree(n) == 0) {
      whole[n.id] = hasValue ? v[n.id] : 0;
      continue;
    }
    double children = 0;
    forChildren(graph, n, [&](vlm::node c) { children += whole[c.id]; });
    whole[n.id] = children;
    if (!hasValue) continue;
    const double value = v[n.id];
    // Cleared even when the value equals the sum: from here on the leaves carry the weight, and
    // keeping it would count it twice.
    v[n.id] = ABSENT;
    // Relative, so that rounding makes no gap: 0.1 + 0.2 exceeds 0.3 by about 6e-17, far below the
    // 3e-10 allowed here.
    const double tolerance = 1e-9 * std::max(std::abs(value), std::abs(children));
    if (value > children + tolerance) {
      gaps.emplace_back(n, value - children);
      // The parent above must add up the full value, not just the children's part, or it would
      // find too large a gap of its own.
      whole[n.id] = value;
    } else if (value < children - tolerance && over++ == 0) {
      firstOver = n;
      firstOverValue = value;
      firstOverChildren = children;
    }
  }
  // Leaves are added only after the walk, so degrees and sums were taken from the graph as it was
  // read.
  for (const auto& [parent, gap] : gaps) {
    const vlm::node leaf = addOwnLeaf(parent, gap);
    // Only leaves made for a gap in Total are marked, not those of Remainder. The list grows just
    // to the highest marked id.
    if (tree.gaps.size() <= leaf.id) tree.gaps.resize(leaf.id + 1);
    tree.gaps[leaf.id] = true;
  }
  if (over > 0)
    tree.warnings.push_back("warning: " + placeOf(firstOver) + ": " + plural(over, "node's children weigh", "nodes' children weigh") +
                            " more than its " + quoted(tree.weightKey) + " (--branch-values total), this one" +
                            which(tree, over, firstOver,
                                  ": " + readableNumber(firstOverValue, false) + " for children of " +
                                      readableNumber(firstOverChildren, false),
                                  showContent) +
                            (over == 1 ? "; it weighs its children" : "; they weigh their children"));
}

// Climbs from n through the first parent of each node, then joins the names from the top down.
std::string namePath(const InputTree& tree, vlm::node n) {
  std::vector<vlm::node> chain{n};
  // A graph that is not a tree may have a cycle above n: stop after as many steps as nodes.
  for (unsigned int steps = 0; steps < tree.graph->numberOfNodes(); ++steps) {
    // Also makes sure that the iterator below has a first element.
    if (tree.graph->inDegree(chain.back()) == 0) break;
    std::unique_ptr<vlm::Iterator<vlm::node>> in(tree.graph->inNeighbours(chain.back()));
    const vlm::node parent = in->next();
    // A cycle that leads back to n ends here; one further up is stopped by the step limit.
    if (parent.id == n.id) break;
    chain.push_back(parent);
  }
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // No second slash after a name that ends in one: "/" and "usr" give "/usr". An empty top name
    // adds no leading slash.
    if (!path.empty() && path.back() != '/') path += '/';
    path += tree.names->getNodeValue(*it);
  }
  return path;
}

} // namespace petalon
