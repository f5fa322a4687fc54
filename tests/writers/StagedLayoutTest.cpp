// The layout's values held by chunks of nodes until an output has read them.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/tree/StagedLayout.h"
#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"
#include "host/Graph.h"
#include "host/IntegerProperty.h"
#include "host/LayoutProperty.h"
#include "host/SizeProperty.h"
#include "plugin/ViewPropertyNames.h"

using namespace petalon;

namespace {

// The six writes the layout makes for a node, the shape last and only if asked.
void writeNode(vlm::Graph& g, unsigned id, bool withShape = true) {
  const vlm::node n(id);
  const float f = static_cast<float>(id);
  g.getLocalProperty<vlm::CoordVectorProperty>(view::polygonCoords)->setNodeValue(n, {vlm::Coord(f, 1, 0), vlm::Coord(f, 2, 0)});
  g.getLocalProperty<vlm::CoordVectorProperty>(view::labelPaths)->setNodeValue(n, {vlm::Coord(f, 3, 0)});
  g.getLocalProperty<vlm::DoubleVectorProperty>(view::labelPathsSize)->setNodeValue(n, {f, f});
  g.getLocalProperty<vlm::LayoutProperty>(view::layout)->setNodeValue(n, vlm::Coord(f, 4, 0));
  g.getLocalProperty<vlm::SizeProperty>(view::size)->setNodeValue(n, vlm::Size(f, 5, 1));
  if (withShape) g.getLocalProperty<vlm::IntegerProperty>(view::shape)->setNodeValue(n, 50);
}

TEST(StagedLayout, NodesAreReadyOnceEveryChunkUpToThemHasAllSixValues) {
  const std::unique_ptr<vlm::Graph> owned(vlm::newGraph());
  vlm::Graph& graph = *owned;
  for (int i = 0; i < 2500; ++i) graph.addNode();
  std::vector<std::size_t> ready;
  StagedLayout staged(graph, 1024, [&](std::size_t nodes) { ready.push_back(nodes); });
  // The second chunk first: nothing is ready while the first is not.
  for (unsigned id = 1024; id < 2048; ++id) writeNode(graph, id);
  for (unsigned id = 0; id < 1024; ++id) writeNode(graph, id, id != 5);
  EXPECT_EQ(ready, std::vector<std::size_t>{});
  graph.getLocalProperty<vlm::IntegerProperty>(view::shape)->setNodeValue(vlm::node(5), 7);
  EXPECT_EQ(ready, std::vector<std::size_t>{2048});
  // Once its chunk is complete, a node written again is a fault, not a silent loss.
  EXPECT_THROW(writeNode(graph, 5), std::logic_error);

  using F = LayoutField;
  const LayoutValues v = staged.values(1500);
  ASSERT_EQ(v.get<F::Polygon>().size(), 2u);
  EXPECT_EQ(v.get<F::Polygon>()[1], vlm::Coord(1500, 2, 0));
  ASSERT_EQ(v.get<F::LabelPath>().size(), 1u);
  EXPECT_EQ(v.get<F::LabelSizes>().size(), 2u);
  EXPECT_EQ(v.get<F::Position>(), vlm::Coord(1500, 4, 0));
  EXPECT_EQ(v.get<F::Size>(), vlm::Size(1500, 5, 1));
  EXPECT_EQ(staged.values(5).get<F::Shape>(), 7);
  staged.release(0);
  staged.release(1);

  // The nodes the layout did not reach read as the properties' defaults, as the graph's would.
  writeNode(graph, 2100, false);
  staged.completeAll();
  EXPECT_EQ(ready, (std::vector<std::size_t>{2048, 2500}));
  const vlm::IntegerProperty plainShape(&graph);
  const vlm::SizeProperty plainSize(&graph);
  const LayoutValues unreached = staged.values(2499), partly = staged.values(2100);
  EXPECT_TRUE(unreached.get<F::Polygon>().empty());
  EXPECT_TRUE(unreached.get<F::LabelSizes>().empty());
  EXPECT_EQ(unreached.get<F::Size>(), plainSize.getNodeDefaultValue());
  EXPECT_EQ(unreached.get<F::Shape>(), plainShape.getNodeDefaultValue());
  EXPECT_EQ(partly.get<F::Polygon>().size(), 2u);
  EXPECT_EQ(partly.get<F::Shape>(), plainShape.getNodeDefaultValue());
}

} // namespace
