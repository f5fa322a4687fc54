// Change notifications of the scalar properties: what is announced, in which order, and with
// which value visible before and after.
#include <gtest/gtest.h>

#include <functional>

#include "tests/host/HostTestSupport.h"

using namespace vlm;

namespace {

// Logs every notification with the value the property holds at that moment.
class Recorder : public PropertyListener {
public:
  // Entries stand in call order and the tests compare the whole vector, so a missing, extra or
  // swapped notification fails them.
  std::vector<std::string> log;

  // The callback receives no value, so it is read back from the property: a "before" entry shows
  // the old value and an "after" entry the new one, which also proves when the write takes place.
  void beforeSetNodeValue(PropertyInterface* p, node n) override { add("before node", n.id, p->getNodeStringValue(n)); }
  void afterSetNodeValue(PropertyInterface* p, node n) override { add("after node", n.id, p->getNodeStringValue(n)); }
  void beforeSetEdgeValue(PropertyInterface* p, edge e) override { add("before edge", e.id, p->getEdgeStringValue(e)); }
  void afterSetEdgeValue(PropertyInterface* p, edge e) override { add("after edge", e.id, p->getEdgeStringValue(e)); }
  // A set-all callback names no element, so the default value stands for the whole property and
  // the entry carries no id.
  void beforeSetAllNodeValue(PropertyInterface* p) override { add("before all nodes", p->getNodeDefaultStringValue()); }
  void afterSetAllNodeValue(PropertyInterface* p) override { add("after all nodes", p->getNodeDefaultStringValue()); }
  void beforeSetAllEdgeValue(PropertyInterface* p) override { add("before all edges", p->getEdgeDefaultStringValue()); }
  void afterSetAllEdgeValue(PropertyInterface* p) override { add("after all edges", p->getEdgeDefaultStringValue()); }

private:
  // The expected logs spell this format out literally, as in "before node 2 = 0"; a change here
  // has to be made in them too.
  void add(const std::string& what, unsigned int id, const std::string& value) {
    log.push_back(what + " " + std::to_string(id) + " = " + value);
  }
  void add(const std::string& what, const std::string& value) { log.push_back(what + " = " + value); }
};

using Log = std::vector<std::string>;

// root: nodes 0..4, edges 0:0->1 1:0->2 2:1->3 3:1->4; sub holds nodes 3, 1 (added in that order)
// and edge 2; other is an unrelated root graph.
class Notifications : public testing::Test {
protected:
  void SetUp() override {
    root = hosttest::makeGraph(5, {{0, 1}, {0, 2}, {1, 3}, {1, 4}});
    sub = root->addSubGraph();
    // Node 3 goes in before node 1 so that insertion order and id order differ; the restricted
    // set-all case expects 1 before 3.
    sub->addNode(node(3));
    sub->addNode(node(1));
    sub->addEdge(edge(2));
    other.reset(newGraph());
    // With no node in it, this graph would give a restricted node set-all nothing to write, and
    // the test of an unrelated graph would prove nothing.
    other->addNode();
    weight = root->getLocalProperty<DoubleProperty>("weight");
    // Attached last, so the log starts empty and holds what the test body triggers.
    weight->addListener(&recorder);
  }
  std::unique_ptr<Graph> root, other;
  // Neither this pointer nor weight owns anything: root deletes its sub-graphs and registered
  // properties, so a test must not delete them.
  Graph* sub = nullptr;
  DoubleProperty* weight = nullptr;
  Recorder recorder;
};

// One table row. The label doubles as the test name, so it must be unique and keep to letters,
// digits and underscores.
struct NotificationCase {
  const char* label;
  // The graphs come in as arguments because the table is built outside any fixture object, where
  // root, sub and other do not exist yet.
  std::function<void(DoubleProperty*, Graph* root, Graph* sub, Graph* other)> change;
  Log expected;
  // GoogleTest finds this overload by argument-dependent look-up; without it a failing case would
  // be printed as raw bytes.
  friend void PrintTo(const NotificationCase& c, std::ostream* os) { *os << c.label; }
};

// Notifications already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class NotificationOrder : public Notifications, public testing::WithParamInterface<NotificationCase> {};

TEST_P(NotificationOrder, BeforeAndAfterBracketEachChange) {
  GetParam().change(weight, root.get(), sub, other.get());
  EXPECT_EQ(recorder.log, GetParam().expected);
}

// Passing the property's own graph counts as no restriction: one "all nodes" pair, not five pairs
// for the five nodes. An empty expected log means the call must stay silent.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationOrder,
    testing::Values(
        NotificationCase{"node", [](DoubleProperty* p, Graph*, Graph*, Graph*) { p->setNodeValue(node(2), 1.5); },
                         {"before node 2 = 0", "after node 2 = 1.5"}},
        NotificationCase{"edge", [](DoubleProperty* p, Graph*, Graph*, Graph*) { p->setEdgeValue(edge(3), -2); },
                         {"before edge 3 = 0", "after edge 3 = -2"}},
        NotificationCase{"allNodes", [](DoubleProperty* p, Graph*, Graph*, Graph*) { p->setAllNodeValue(7); },
                         {"before all nodes = 0", "after all nodes = 7"}},
        NotificationCase{"allNodesOwnGraph",
                         [](DoubleProperty* p, Graph* root, Graph*, Graph*) { p->setAllNodeValue(7, root); },
                         {"before all nodes = 0", "after all nodes = 7"}},
        NotificationCase{"allEdges", [](DoubleProperty* p, Graph*, Graph*, Graph*) { p->setAllEdgeValue(4); },
                         {"before all edges = 0", "after all edges = 4"}},
        // Restricted to a sub-graph: one pair per element, in id order, nothing for the default.
        NotificationCase{"allNodesOfSubGraph",
                         [](DoubleProperty* p, Graph*, Graph* sub, Graph*) { p->setAllNodeValue(9, sub); },
                         {"before node 1 = 0", "after node 1 = 9", "before node 3 = 0", "after node 3 = 9"}},
        NotificationCase{"allEdgesOfSubGraph",
                         [](DoubleProperty* p, Graph*, Graph* sub, Graph*) { p->setAllEdgeValue(9, sub); },
                         {"before edge 2 = 0", "after edge 2 = 9"}},
        NotificationCase{"allNodesOfUnrelatedGraph",
                         [](DoubleProperty* p, Graph*, Graph*, Graph* other) { p->setAllNodeValue(9, other); }, {}},
        NotificationCase{"allEdgesOfUnrelatedGraph",
                         [](DoubleProperty* p, Graph*, Graph*, Graph* other) { p->setAllEdgeValue(9, other); }, {}},
        NotificationCase{"erase",
                         [](DoubleProperty* p, Graph*, Graph*, Graph*) {
                           // Gives erase something to undo: it is announced like an ordinary set,
                           // here from 3 back to the default 0.
                           p->setNodeValue(node(4), 3);
                           p->erase(node(4));
                         },
                         {"before node 4 = 0", "after node 4 = 3", "before node 4 = 3", "after node 4 = 0"}},
        NotificationCase{"stringValue",
                         [](DoubleProperty* p, Graph*, Graph*, Graph*) {
                           // The refused text must announce nothing, so the log holds just the
                           // pair of the accepted one.
                           EXPECT_TRUE(p->setNodeStringValue(node(0), "2.25"));
                           EXPECT_FALSE(p->setNodeStringValue(node(0), "not a number"));
                         },
                         {"before node 0 = 0", "after node 0 = 2.25"}},
        NotificationCase{"copyElement",
                         [](DoubleProperty* p, Graph*, Graph*, Graph*) {
                           // The first pair belongs to this set-up. In the copy the destination
                           // comes first and the source second, so node 2 takes the 5 of node 1.
                           p->setNodeValue(node(1), 5);
                           EXPECT_TRUE(p->copy(node(2), node(1), p));
                         },
                         {"before node 1 = 0", "after node 1 = 5", "before node 2 = 0", "after node 2 = 5"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Notifications, RestrictedSetAllChangesOnlyTheSubGraphsElements) {
  weight->setAllNodeValue(9, sub);
  // If this call wrote anything, an 8 would show up below; the values must stay 0, 9, 0, 9, 0,
  // with the 9s at nodes 1 and 3.
  weight->setAllNodeValue(8, other.get());
  std::vector<double> values;
  for (node n : root->nodes()) values.push_back(weight->getNodeValue(n));
  EXPECT_EQ(values, (std::vector<double>{0, 9, 0, 9, 0}));
  // A restricted set-all writes elements and leaves the default alone, so unset nodes still read
  // 0.
  EXPECT_EQ(weight->getNodeDefaultValue(), 0);
}

// A property of a sub-graph treats its ancestors like any other unrelated graph.
TEST_F(Notifications, SetAllOnAnAncestorOfThePropertysGraphDoesNothing) {
  auto* local = sub->getLocalProperty<DoubleProperty>("local");
  Recorder subRecorder;
  local->addListener(&subRecorder);
  // root contains node 1 as well, yet the call neither announces nor writes anything.
  local->setAllNodeValue(3, root.get());
  EXPECT_TRUE(subRecorder.log.empty());
  EXPECT_EQ(local->getNodeValue(node(1)), 0);
  // The counterpart: the same call with the property's own graph works, so the empty log above is
  // not due to a listener that was not attached.
  local->setAllNodeValue(3, sub);
  EXPECT_EQ(subRecorder.log, (Log{"before all nodes = 0", "after all nodes = 3"}));
}

TEST_F(Notifications, ListenersAreCalledInOrderAndCanBeRemoved) {
  // Both listeners write to one shared log, which makes their relative order visible.
  struct Tagged : PropertyListener {
    Log* log;
    std::string tag;
    Tagged(Log* l, std::string t) : log(l), tag(std::move(t)) {}
    void afterSetNodeValue(PropertyInterface*, node) override { log->push_back(tag); }
  };
  Log order;
  Tagged first(&order, "first"), second(&order, "second");
  weight->addListener(&first);
  weight->addListener(&second);
  // The repeated add must neither call the listener twice nor move it to the end: the log is
  // first, second.
  weight->addListener(&first); // already there
  weight->setNodeValue(node(0), 1);
  EXPECT_EQ(order, (Log{"first", "second"}));
  weight->removeListener(&first);
  weight->removeListener(&recorder);
  // The recorder heard the first change, so its log is emptied before checking that the second one
  // leaves it untouched.
  recorder.log.clear();
  weight->setNodeValue(node(0), 2);
  EXPECT_EQ(order, (Log{"first", "second", "second"}));
  EXPECT_TRUE(recorder.log.empty());
}

// A listener that detaches from inside its callback: the others are still called, the removed
// one never again.
TEST_F(Notifications, AListenerMayRemoveItselfDuringANotification) {
  // Two changes bring two "before" callbacks, so a count of 1 shows that the removal took effect.
  struct OneShot : PropertyListener {
    int calls = 0;
    void beforeSetNodeValue(PropertyInterface* p, node) override {
      ++calls;
      p->removeListener(this);
    }
  };
  // SetUp attached the recorder first; it is taken off to be added again behind the one-shot
  // listener. A loop by index over a shrinking list would skip exactly the listener that moves up
  // into the freed place.
  weight->removeListener(&recorder);
  OneShot once;
  Recorder second;
  weight->addListener(&once);
  weight->addListener(&recorder);
  weight->addListener(&second);
  weight->setNodeValue(node(1), 1);
  weight->setNodeValue(node(1), 2);
  EXPECT_EQ(once.calls, 1);
  const Log expected{"before node 1 = 0", "after node 1 = 1", "before node 1 = 1", "after node 1 = 2"};
  EXPECT_EQ(recorder.log, expected);
  EXPECT_EQ(second.log, expected);
}

TEST_F(Notifications, AListenerRemovedByAnotherIsNotCalledAgain) {
  struct Remover : PropertyListener {
    PropertyListener* victim = nullptr;
    // This runs on the second change too, when the victim is already gone, so removing an absent
    // listener must do no harm.
    void afterSetNodeValue(PropertyInterface* p, node) override { p->removeListener(victim); }
  };
  // The recorder has to come after the remover; ahead of it, it would hear the "after" before
  // being removed.
  weight->removeListener(&recorder);
  Remover remover;
  remover.victim = &recorder;
  weight->addListener(&remover);
  weight->addListener(&recorder);
  weight->setNodeValue(node(0), 1);
  // The recorder heard the "before" and was removed before the "after".
  EXPECT_EQ(recorder.log, (Log{"before node 0 = 0"}));
  weight->setNodeValue(node(0), 2);
  EXPECT_EQ(recorder.log.size(), 1u);
}

} // namespace
