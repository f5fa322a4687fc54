/*
 * Turns a parsed JSON document into a tree with names, weights and the values of a kept field. The
 * walk is depth first over an explicit stack of frames: build drops finished frames and hands each
 * next child to addChild, which makes a leaf or passes an object on to visitObject, and that
 * pushes frames for the children it finds. Nodes also record how they were reached, so a message
 * can name a place during the walk, from the stack, and afterwards, from the finished tree.
 */
#include "engine/input/JsonHierarchy.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/input/InputTreeSetup.h"
#include "engine/input/JsonValues.h"
#include "engine/input/KeptField.h"
#include "engine/input/LeafWeights.h"
#include "engine/input/TableBuilder.h"
#include "engine/io/InputError.h"
#include "engine/text/QuotedText.h"

namespace petalon {

namespace {

// The key's position in options.childrenKeys, or -1. The walk stores it in eight bits as a node's
// via, where 255 means OWN, so positions have to stay below 255.
int childrenKeyOf(const ReadOptions& options, std::string_view key) {
  for (std::size_t i = 0; i < options.childrenKeys.size(); ++i)
    if (options.childrenKeys[i] == key) return static_cast<int>(i);
  return -1;
}

// A node's children as the walk finds them: the members of an object, or the elements of an array.
struct Frame {
  // The iterators are left for the caller to set: oi and oe for a keyed frame, ai and ae
  // otherwise, since exhausted() compares just the pair that keyed selects.
  Frame(vlm::node parent, std::uint8_t via, bool keyed) : parent(parent), via(via), keyed(keyed) {}
  vlm::node parent;
  std::uint8_t via;   // the children key they are under, or OWN: the parent's own value
  bool keyed;         // an object's members, named by their keys
  bool top = false;   // the document's array of top nodes
  simdjson::dom::array::iterator ai, ae;
  simdjson::dom::object::iterator oi, oe;
  std::uint32_t slot = 0; // of the next child
  std::string_view key;   // the member being read
  bool exhausted() const { return keyed ? !(oi != oe) : !(ai != ae); }
};

constexpr std::uint8_t OWN = 255;

// Serves a single build call: the stack, the place tables and the left-out count start empty and
// are not reset. The tree, source and options are held by reference and have to outlive it.
class HierarchyBuilder {
public:
  HierarchyBuilder(InputTree& tree, std::vector<JsonStep> topSteps, std::string_view text, const std::string& source,
                   const ReadOptions& options, bool showContent)
      : tree(tree), topSteps(std::move(topSteps)), text(text), source(source), options(options), showContent(showContent),
        weights(options), kept(options.keptField) {}

  // top has to be an object or an array, because the value_unsafe calls below do no check of their
  // own.
  void build(simdjson::dom::element top, std::size_t nodeEstimate) {
    tree.graph->reserve(static_cast<unsigned int>(nodeEstimate), static_cast<unsigned int>(nodeEstimate));
    topElement = top;
    if (top.is_array()) startForest(top.get_array().value_unsafe());
    else visitObject(top.get_object().value_unsafe(), {}, vlm::node(), OWN, 0, true);
    while (!stack.empty()) {
      Frame& f = stack.back();
      // A frame stays on the stack while its last child's subtree is walked, as that child's
      // frames lie above it. It is dropped when it comes back to the top with nothing left.
      if (f.exhausted()) {
        stack.pop_back();
        continue;
      }
      simdjson::dom::element child;
      if (f.keyed) {
        const auto field = *f.oi;
        ++f.oi;
        // Stored in the frame on the stack and not just in the copy made below, because
        // currentSteps reads the key from the stack when a message needs a place.
        f.key = field.key;
        child = field.value;
      } else {
        child = *f.ai;
        ++f.ai;
      }
      // From here on the frame's slot is one past the child being read, which is why currentSteps
      // subtracts one.
      const std::uint32_t slot = f.slot++;
      const Frame at = f; // f may move: the child's own frames grow the stack
      addChild(child, at, slot);
    }
    // The walk's first node is the root, so it has id 0. A top object that gave neither a child
    // nor a weight is refused with a list of its keys; a single node taken out of a top array is
    // let through.
    const vlm::node root = vlm::node(0);
    if (tree.graph->numberOfNodes() > 0 && tree.graph->outDegree(root) == 0 && !hasWeight(root) && top.is_object())
      refuseLoneRoot(top.get_object().value_unsafe());
    if (leftOut > 0)
      tree.warnings.push_back("note: " + leftOutPlace + ": " + std::to_string(leftOut) +
                              (leftOut == 1 ? " element of the top array is not a node and is" : " elements of the top array are not nodes and are") +
                              " left out (an object without " + keyList() + "), this one" + (leftOut == 1 ? "" : " first"));
    // The stack is empty by now, so places have to come from placeOf, which needs just the node,
    // and not from currentSteps.
    weights.finish(tree, [this](vlm::node n) { return placeOf(n); }, showContent);
    kept.finish(tree, [this](vlm::node n) { return placeOf(n); }, showContent);
  }

private:
  // With the keys name and children this reads "name, children or a weight".
  std::string keyList() const {
    std::string s = excerpt(options.nameKey);
    for (const std::string& k : options.childrenKeys) s += ", " + excerpt(k);
    return s + " or a weight";
  }

  bool hasWeight(vlm::node n) const {
    // A value under one weight key is enough, whichever slot it is in.
    for (std::size_t slot = 0; slot < weights.keys().size(); ++slot)
      if (weights.has(static_cast<int>(slot), n.id)) return true;
    return false;
  }

  void record(vlm::node n, std::uint8_t via, std::uint32_t slot) {
    // Both tables grow together and at least double, so adding nodes one at a time stays cheap:
    // ids 0, 1 and 2 give sizes 1, 2 and 4.
    if (viaOf.size() <= n.id) {
      viaOf.resize(std::max<std::size_t>(n.id + 1, viaOf.size() * 2));
      slotOf.resize(viaOf.size());
    }
    viaOf[n.id] = via;
    slotOf[n.id] = slot;
  }

  // Parents are made before their children, so ids follow the walk's order. An invalid parent
  // marks the root, which gets no edge.
  vlm::node newNode(vlm::node parent, std::uint8_t via, std::uint32_t slot) {
    const vlm::node n = tree.graph->addNode();
    if (parent.isValid()) tree.graph->addEdge(parent, n);
    record(n, via, slot);
    return n;
  }

  // Counts the nodes first, strings included, because the tree's shape depends on it: none is
  // refused, one becomes the root itself, and several go under an added root. Of [{"type":
  // "report"}, {"name": "a"}], with the usual keys, the second element is the root and the first
  // is left out.
  void startForest(simdjson::dom::array array) {
    std::size_t nodes = 0, sole = 0, i = 0;
    for (simdjson::dom::element e : array) {
      simdjson::dom::object o;
      if (e.is_string() || (!e.get(o) && isJsonNode(o, options))) {
        if (nodes++ == 0) sole = i;
      }
      ++i;
    }
    if (nodes == 0) throw InputError(source + ": at " + jsonPathText(topSteps) + ": no element is a node; expected objects with " + keyList());
    if (nodes == 1) {
      // One top node: the root, as tree -J's folder beside its report.
      topSteps.push_back(JsonStep{{}, sole, false});
      // topElement and topSteps have to move together, since placeOf starts from both.
      topElement = array.at(sole).value_unsafe();
      countLeftOut(array, sole);
      if (topElement.is_string()) {
        const vlm::node n = newNode(vlm::node(), OWN, 0);
        tree.names->setNodeValue(n, std::string(topElement.get_string().value_unsafe()));
      } else {
        visitObject(topElement.get_object().value_unsafe(), {}, vlm::node(), OWN, 0, true);
      }
      return;
    }
    // Made before the frame is pushed, so that it takes id 0 and the top nodes become its
    // children.
    const vlm::node root = newNode(vlm::node(), OWN, 0);
    tree.names->setNodeValue(root, rootNameFor(source, options));
    tree.namelessRoot = options.rootName.empty();
    Frame f(root, OWN, false);
    // Lets addChild pass over objects that are not nodes at this level alone. Deeper down such an
    // object is read as children keyed by name.
    f.top = true;
    f.ai = array.begin();
    f.ae = array.end();
    stack.push_back(f);
  }

  // Needed when one element became the root, as the rest of the array is then not walked. Only
  // objects that are not nodes are counted, and the place of the first is kept.
  void countLeftOut(simdjson::dom::array array, std::size_t kept) {
    std::size_t i = 0;
    for (simdjson::dom::element e : array) {
      simdjson::dom::object o;
      if (i != kept && !e.get(o) && !isJsonNode(o, options) && leftOut++ == 0) {
        // topSteps already ends with the root's own index; that step is dropped before the
        // left-out element's index is added.
        std::vector<JsonStep> steps(topSteps.begin(), topSteps.end() - 1);
        steps.push_back(JsonStep{{}, i, false});
        leftOutPlace = placeAt(steps);
      }
      ++i;
    }
  }

  // A child uses up its slot even when no node is made for it, so slots are positions in the
  // document and placeOf can count to them.
  void addChild(simdjson::dom::element value, const Frame& f, std::uint32_t slot) {
    if (f.keyed) {
      // A member of children keyed by name: its key names it.
      simdjson::dom::object o;
      if (!value.get(o)) {
        visitObject(o, f.key, f.parent, f.via, slot, false);
      } else if (value.is_array()) {
        const vlm::node n = newNode(f.parent, f.via, slot);
        tree.names->setNodeValue(n, std::string(f.key));
        // The array is the member's own value, with no children key in between, hence OWN.
        pushChildren(n, value, OWN);
      } else if (value.is_number()) {
        const vlm::node n = newNode(f.parent, f.via, slot);
        tree.names->setNodeValue(n, std::string(f.key));
        // A bare number goes to the first weight key: {"fruit": {"apple": 3}} gives a leaf apple
        // under fruit, with 3 in slot 0.
        if (!weights.keys().empty()) weights.set(0, n.id, value.get_double().value_unsafe());
      } // strings, booleans and null: fields, not children
      return;
    }
    simdjson::dom::object o;
    if (!value.get(o)) {
      if (f.top && !isJsonNode(o, options)) {
        if (leftOut++ == 0) leftOutPlace = place();
        return;
      }
      visitObject(o, {}, f.parent, f.via, slot, false);
    } else if (value.is_string()) {
      const vlm::node n = newNode(f.parent, f.via, slot);
      tree.names->setNodeValue(n, std::string(value.get_string().value_unsafe()));
    } else if (!value.is_null()) {
      // Reached for a number, a boolean or an array, while a null is skipped silently. Under OWN
      // there is no children key to name in the message.
      const std::string key = f.via == OWN ? std::string() : options.childrenKeys[f.via];
      throw InputError(place() + ": expected a node (an object) or a name (a string) among the children" +
                       (key.empty() ? std::string() : " in " + excerpt(key)) + ", found " + jsonTypeName(value.type()));
    }
  }

  // Children to walk: an array's elements, or an object's members named by their keys.
  void pushChildren(vlm::node parent, simdjson::dom::element value, std::uint8_t via) {
    // value has to be an object or an array, which the callers have checked: what is not an object
    // is taken for an array unchecked.
    simdjson::dom::object o;
    if (!value.get(o)) pushMembers(parent, o, via);
    else pushElements(parent, value.get_array().value_unsafe(), via);
  }
  void pushMembers(vlm::node parent, simdjson::dom::object o, std::uint8_t via) {
    // An empty object pushes no frame, so its node stays a leaf.
    if (o.size() == 0) return;
    Frame f(parent, via, true);
    f.oi = o.begin();
    f.oe = o.end();
    stack.push_back(f);
  }
  void pushElements(vlm::node parent, simdjson::dom::array a, std::uint8_t via) {
    if (a.size() == 0) return;
    Frame f(parent, via, false);
    f.ai = a.begin();
    f.ae = a.end();
    stack.push_back(f);
  }

  void visitObject(simdjson::dom::object object, std::string_view keyName, vlm::node parent, std::uint8_t via, std::uint32_t slot,
                   bool isRoot) {
    // Made before the members are read, because weights and the kept field are stored under the
    // node's id.
    const vlm::node n = newNode(parent, via, slot);
    if (!isJsonNode(object, options)) {
      // Children keyed by name, as a category file has them.
      tree.names->setNodeValue(n, isRoot && keyName.empty() ? rootNameFor(source, options) : std::string(keyName));
      // The whole object is the list of children here, so its members are walked later as a keyed
      // frame and none is read as a field of this node.
      pushMembers(n, object, OWN);
      return;
    }
    // One entry per children key, in the order of the options and not of the document. A repeated
    // key overwrites its entry, so the last one's children count.
    std::vector<std::optional<simdjson::dom::element>> children(options.childrenKeys.size());
    std::optional<std::pair<std::string_view, simdjson::dom::element>> badWeight, badChildren, badName;
    bool named = false;
    for (auto field : object) {
      const std::string_view key = field.key;
      const simdjson::dom::element value = field.value;
      // The order of these tests settles a key given in two roles: the name comes before a
      // children key, and that before a weight.
      if (key == options.nameKey) {
        if (value.is_string()) {
          tree.names->setNodeValue(n, std::string(value.get_string().value_unsafe()));
          named = true;
        } else if (!value.is_null()) {
          badName.emplace(key, value);
        }
      } else if (const int k = childrenKeyOf(options, key); k >= 0) {
        if (value.is_array() || value.is_object()) children[static_cast<std::size_t>(k)] = value;
        else if (!value.is_null()) badChildren.emplace(key, value);
      } else if (const int w = weights.slotOf(key); w >= 0) {
        if (value.is_number()) weights.set(w, n.id, value.get_double().value_unsafe());
        else if (!value.is_null()) badWeight.emplace(key, value);
      }
      // Stands outside the chain above, so a key already used as name, children or weight can be
      // kept as well.
      if (kept.wants(key)) keepValue(n, value);
    }
    // The object's own name wins over the key it stands under; the key serves when the name is
    // absent or null.
    if (!named && !keyName.empty()) tree.names->setNodeValue(n, std::string(keyName));
    // Reported after the loop, so that the message can carry the node's name wherever it stands.
    if (badName) fieldError(n, badName->first, "a string", badName->second);
    // These refusals come before the node's own frames are pushed, so currentSteps still ends at
    // this node.
    if (badChildren) fieldError(n, badChildren->first, "an array or an object of children", badChildren->second);
    if (badWeight) fieldError(n, badWeight->first, "a number", badWeight->second, textWeightHint(badWeight->second));
    // The first key's children first: the last pushed is walked first.
    for (std::size_t k = children.size(); k-- > 0;)
      if (children[k]) pushChildren(n, *children[k], static_cast<std::uint8_t>(k));
  }

  // A number is kept both as a value and as text; booleans, arrays and objects are kept as compact
  // JSON text. A null counts as no value.
  void keepValue(vlm::node n, simdjson::dom::element value) {
    if (value.is_null()) return;
    if (value.is_number()) kept.setNumber(n.id, value.get_double().value_unsafe(), simdjson::to_string(value));
    else if (value.is_string()) kept.setText(n.id, value.get_string().value_unsafe());
    else kept.setText(n.id, simdjson::minify(value));
  }

  // Lists at most twelve keys and then the total, so fifteen keys end in ", ... (15 keys)". The
  // first member holding an array or an object is suggested as the children key.
  [[noreturn]] void refuseLoneRoot(simdjson::dom::object top) const {
    std::string keys, containers;
    std::size_t count = 0;
    for (auto field : top) {
      if (count++ < 12) keys += (keys.empty() ? "" : ", ") + excerpt(field.key, 40);
      if ((field.value.is_array() || field.value.is_object()) && containers.empty()) containers = printable(field.key);
    }
    if (count > 12) keys += ", ... (" + std::to_string(count) + " keys)";
    throw InputError(placeAt(topSteps) + ": the tree's root has no children and no weight; the keys found at the top are " +
                     (keys.empty() ? "none" : keys) + ". Give --children-key KEY for the key holding the children" +
                     (containers.empty() ? "" : " (perhaps --children-key " + containers + ")") +
                     ", --json-root POINTER for where the tree begins, or --name-key KEY for the key of the names");
  }

  [[noreturn]] void fieldError(vlm::node n, std::string_view key, const std::string& expected, simdjson::dom::element value,
                               const std::string& hint = {}) const {
    std::string who;
    const std::string& name = tree.names->getNodeValue(n);
    if (!name.empty()) who = " (" + (showContent ? excerpt(name) : "its name not shown: " + source + " is not named .json") + ")";
    // The stack leads to the node; the step to the faulty field is added here, so the place is
    // that of the value and not of the node.
    std::vector<JsonStep> steps = currentSteps();
    steps.push_back(JsonStep{key, 0, true});
    throw InputError(placeAt(steps) + who + ": expected " + expected + ", found " + jsonTypeName(value.type()) + hint);
  }

  std::string placeAt(const std::vector<JsonStep>& steps) const {
    // Scans the text from its start, which is affordable for a message but not for each node. The
    // result looks like "tree.json:3:9: at $.children[0].size", without line and column if the
    // steps cannot be followed in the text.
    const auto offset = JsonLocator(text).findPath(steps);
    return source + (offset ? ":" + lineColumn(text, *offset) : "") + ": at " + jsonPathText(steps);
  }

  // The steps to the node being read: the top's, then each frame's child being read.
  std::vector<JsonStep> currentSteps() const {
    std::vector<JsonStep> steps = topSteps;
    for (const Frame& f : stack) {
      if (f.slot == 0) continue; // not begun: a later key's children
      // A frame under the key children whose slot is 3 gives .children[2]. A keyed frame under OWN
      // adds just the member's key.
      if (f.via != OWN) steps.push_back(JsonStep{options.childrenKeys[f.via], 0, true});
      steps.push_back(f.keyed ? JsonStep{f.key, 0, true} : JsonStep{{}, f.slot - 1, false});
    }
    return steps;
  }
  std::string place() const { return placeAt(currentSteps()); }

  // Any node's place once the tree is built, walked down the document from the top.
  std::string placeOf(vlm::node n) const {
    // Climbs the incoming edges to the root, collecting the nodes on the way, then retraces them
    // downward through viaOf and slotOf.
    std::vector<vlm::node> chain;
    for (vlm::node at = n;;) {
      chain.push_back(at);
      if (tree.graph->inDegree(at) == 0) break;
      std::unique_ptr<vlm::Iterator<vlm::node>> in(tree.graph->inNeighbours(at));
      at = in->next();
    }
    std::vector<JsonStep> steps = topSteps;
    simdjson::dom::element at = topElement;
    // Starts one past the root, which topElement and topSteps already stand for.
    for (auto it = chain.rbegin() + 1; it < chain.rend(); ++it) {
      if (it->id >= viaOf.size()) return source; // a "." leaf made after the read
      const std::uint8_t via = viaOf[it->id];
      if (via != OWN) {
        steps.push_back(JsonStep{options.childrenKeys[via], 0, true});
        // A step that cannot be followed ends the search, and the place reached so far is given.
        if (at.at_key(options.childrenKeys[via]).get(at)) return placeAt(steps);
      }
      const std::uint32_t slot = slotOf[it->id];
      simdjson::dom::array a;
      simdjson::dom::object o;
      if (!at.get(a)) {
        steps.push_back(JsonStep{{}, slot, false});
        if (a.at(slot).get(at)) return placeAt(steps);
      } else if (!at.get(o)) {
        // Members are reached by stepping, not by index. Those that made no node are counted too,
        // as the walk gave them slots.
        auto field = o.begin();
        for (std::uint32_t i = 0; i < slot && field != o.end(); ++i) ++field;
        if (!(field != o.end())) return placeAt(steps);
        steps.push_back(JsonStep{(*field).key, 0, true});
        at = (*field).value;
      }
    }
    return placeAt(steps);
  }

  InputTree& tree;
  std::vector<JsonStep> topSteps;
  // The value that topSteps lead to: the root's own, or the array of top nodes when a root was
  // added above them.
  simdjson::dom::element topElement;
  std::string_view text;
  const std::string& source;
  const ReadOptions& options;
  // When false, fieldError leaves the node's name out of its message.
  bool showContent;
  LeafWeights weights;
  KeptField kept;
  // Lives on the heap, so a document nested thousands of levels deep does not use up the call
  // stack.
  std::vector<Frame> stack;
  std::vector<std::uint8_t> viaOf; // by node id: the children key it is under, or OWN
  std::vector<std::uint32_t> slotOf; // by node id: its place among them
  std::size_t leftOut = 0;
  std::string leftOutPlace;
};

} // namespace

// One matching key is enough, whatever its value's type. Without a weight key in the options,
// size, value and values all count, so {"value": 3} is a node while {"apples": 3} is an object of
// children keyed by name.
bool isJsonNode(simdjson::dom::object object, const ReadOptions& options) {
  const auto weightKey = [&](std::string_view key) {
    return options.weightKey.empty() ? key == "size" || key == "value" || key == "values" : key == options.weightKey;
  };
  for (auto field : object)
    if (field.key == options.nameKey || childrenKeyOf(options, field.key) >= 0 || weightKey(field.key)) return true;
  return false;
}

bool isJsonForest(simdjson::dom::array array, const ReadOptions& options) {
  // The test for an empty array matters: with no element to disprove it, allStrings would stay
  // true. Options that name path columns mean records, whatever the array holds.
  if (array.size() == 0 || !options.pathColumns.empty() || options.pathColumnGiven) return false;
  // Named objects without ids or parents (lsblk's devices) are top nodes too.
  bool allStrings = true, allNamed = true;
  for (simdjson::dom::element e : array) {
    if (!e.is_string()) allStrings = false;
    simdjson::dom::object o;
    if (e.get(o)) {
      allNamed = false;
      continue;
    }
    bool named = false;
    for (auto field : o) {
      // One element with real children settles it, even if others look like records.
      if (childrenKeyOf(options, field.key) >= 0 && (field.value.is_array() || field.value.is_object())) return true;
      if (field.key == options.nameKey && field.value.is_string()) named = true;
      // Keys that give ids, parents or paths speak for records: [{"name": "a"}, {"name": "b"}] is
      // a forest, but an "id" in either object makes it a list of records.
      if (field.key == "id" || field.key == "ids" || field.key == "parent" || field.key == "parents" ||
          field.key == options.pathColumn)
        allNamed = false;
    }
    // Once false it stays false, so a single unnamed object is enough to rule this case out.
    allNamed = allNamed && named;
  }
  return allStrings || allNamed;
}

InputTree readJsonHierarchy(simdjson::dom::element top, const std::vector<JsonStep>& topSteps, std::string_view text,
                            const std::string& source, const ReadOptions& options, bool showContent, std::size_t nodeEstimate) {
  // The builder is a temporary that fills tree by reference and is gone before tree is returned.
  // text has to be the text top was parsed from, or the places in messages would be wrong.
  InputTree tree = newInputTree(source, "");
  HierarchyBuilder(tree, topSteps, text, source, options, showContent).build(top, nodeEstimate);
  return tree;
}

} // namespace petalon
