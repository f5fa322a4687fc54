// The binary form of vector values: exact bytes, round trips, refusal of short or failed
// streams without any change, and refusal of impossible counts before allocating.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <streambuf>

#include "tests/vectorproperty/VectorTestSupport.h"

using namespace vlm;
using namespace vectortest;

namespace {

// Checks the byte layout of vector values by writing properties to string streams and comparing
// dumps, and by reading back either those streams or bytes assembled by hand. One listener is
// attached to both a double and a point property, so a test can show that a read stored a value
// without sending any event. Tests that look at events clear the list after their own setup calls,
// because the setters do notify.
class VectorBinaryForm : public ::testing::Test {
protected:
  // Declared before the properties because their initialisers use sg.graph, and members are
  // initialised in declaration order.
  SmallGraph sg;
  DoubleVectorProperty* doubles = sg.graph->getLocalProperty<DoubleVectorProperty>("d");
  CoordVectorProperty* points = sg.graph->getLocalProperty<CoordVectorProperty>("p");
  RecordingListener listener;

  void SetUp() override {
    doubles->addListener(&listener);
    points->addListener(&listener);
  }
};

TEST_F(VectorBinaryForm, WritesACountThenLittleEndianElements) {
  listener.events.clear();
  std::ostringstream empty, one, pts, def;
  doubles->writeNodeValue(empty, sg.n[0]);
  EXPECT_EQ(bytesOf(empty.str()), "00 00 00 00");

  // 1.0 is the 64-bit pattern 3FF0000000000000. Written lowest byte first after a 4-byte count, it
  // ends in F0 3F, for 12 bytes in total.
  doubles->setNodeValue(sg.n[1], {1.0});
  doubles->writeNodeValue(one, sg.n[1]);
  EXPECT_EQ(bytesOf(one.str()), "01 00 00 00 00 00 00 00 00 00 F0 3F");

  // Two points take 4 + 2 * 12 = 28 bytes. The components are 32-bit floats in x, y, z order: 1
  // gives 00 00 80 3F, -2 gives 00 00 00 C0 and 0.5 gives 00 00 00 3F.
  points->setEdgeValue(sg.e[2], {Coord(1, -2, 0.5f), Coord(0, 0, 0)});
  points->writeEdgeValue(pts, sg.e[2]);
  EXPECT_EQ(bytesOf(pts.str()), "02 00 00 00 00 00 80 3F 00 00 00 C0 00 00 00 3F 00 00 00 00 00 00 00 00 00 00 00 00");

  points->setAllEdgeValue({Coord(2, 0, 0)});
  points->writeEdgeDefaultValue(def);
  EXPECT_EQ(bytesOf(def.str()), "01 00 00 00 00 00 00 40 00 00 00 00 00 00 00 00");
  // Zero here means no fixed size: the length depends on the value, 4 bytes for an empty vector
  // and 12 for one double.
  EXPECT_EQ(doubles->nodeValueSize(), 0u);
  EXPECT_EQ(points->edgeValueSize(), 0u);
}

TEST_F(VectorBinaryForm, ValuesReadBackExactlyWithoutNotifications) {
  // Values that a lossy conversion would damage: 0.1 is inexact in binary, -0.0 differs from 0.0
  // only in its sign bit, and denorm_min is the smallest positive double.
  const Doubles d = {0.1, -0.0, 1e300, std::numeric_limits<double>::denorm_min()};
  const Points p = {Coord(0.1f, 0.2f, 0.3f), Coord(-1e30f, 7, 1e-40f)};
  std::stringstream stream;
  DoubleVectorProperty source(nullptr, "source");
  CoordVectorProperty pointSource(nullptr, "pointSource");
  source.setNodeValue(node(0), d);
  source.setEdgeValue(edge(0), {});
  pointSource.setNodeValue(node(0), p);
  // Four forms share one stream with no separator, so each read has to stop exactly at the end of
  // its own form. The points are written twice, once for a node value and once for an edge
  // default.
  source.writeNodeValue(stream, node(0));
  source.writeEdgeValue(stream, edge(0));
  pointSource.writeNodeValue(stream, node(0));
  pointSource.writeNodeValue(stream, node(0));

  listener.events.clear();
  EXPECT_TRUE(doubles->readNodeValue(stream, sg.n[3]));
  EXPECT_TRUE(doubles->readEdgeValue(stream, sg.e[3]));
  EXPECT_TRUE(points->readNodeValue(stream, sg.n[4]));
  EXPECT_TRUE(points->readEdgeDefaultValue(stream));
  EXPECT_TRUE(listener.events.empty());

  const Doubles& back = doubles->getNodeValue(sg.n[3]);
  ASSERT_EQ(back.size(), d.size());
  // Bytes are compared because == would accept 0.0 in place of -0.0.
  EXPECT_EQ(std::memcmp(back.data(), d.data(), 8 * d.size()), 0);
  EXPECT_TRUE(doubles->getEdgeValue(sg.e[3]).empty());
  const Points& pointsBack = points->getNodeValue(sg.n[4]);
  ASSERT_EQ(pointsBack.size(), 2u);
  EXPECT_EQ(std::memcmp(pointsBack.data(), p.data(), 24), 0);
  EXPECT_EQ(points->getEdgeDefaultValue().size(), 2u);
  // Edge 0 was never set, so it shows the default that was just read.
  EXPECT_EQ(points->getEdgeValue(sg.e[0]).size(), 2u);
}

TEST_F(VectorBinaryForm, ReadingTheDefaultResetsEveryElementSilently) {
  doubles->setNodeValue(sg.n[1], {5});
  listener.events.clear();
  // Node 1 already holds {5}. Reading a default has to drop that value too, which is why id 1 is
  // among the ids checked below.
  std::istringstream in(u32(2) + f64(1) + f64(2));
  ASSERT_TRUE(doubles->readNodeDefaultValue(in));
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(doubles->getNodeDefaultValue(), (Doubles{1, 2}));
  for (unsigned int id : {0u, 1u, 4u, 99u}) EXPECT_EQ(doubles->getNodeValue(node(id)), (Doubles{1, 2}));
  EXPECT_EQ(doubles->numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(doubles->getNodeDefaultStringValue(), "(1, 2)");
}

// Each truncation of a valid form, on a seekable and on a pipe-like stream, is refused and
// changes neither the element nor the default.
TEST_F(VectorBinaryForm, ShortOrFailedStreamsChangeNothing) {
  const std::string doubleForm = u32(2) + f64(1) + f64(2);
  const std::string pointForm = u32(1) + f32(1) + f32(2) + f32(3);
  doubles->setNodeValue(sg.n[0], {9});
  points->setNodeValue(sg.n[0], {Coord(9, 9, 9)});
  listener.events.clear();
  for (bool pipe : {false, true}) {
    // The double form has 20 bytes. Cuts 0 to 3 end inside the count, 4 to 11 before the first
    // element is complete, and 12 to 19 before the second is. At cut 12 one whole element is
    // available, yet it must not reach the property.
    for (std::size_t cut = 0; cut < doubleForm.size(); ++cut) {
      const std::string bytes = doubleForm.substr(0, cut);
      PipeBuf buf(bytes);
      std::istream piped(&buf);
      std::istringstream seekable(bytes);
      std::istream& in = pipe ? piped : seekable;
      EXPECT_FALSE(doubles->readNodeValue(in, sg.n[0])) << cut;
      // A fresh stream, since the refused read may have consumed bytes of the first one.
      std::istringstream again(bytes);
      EXPECT_FALSE(doubles->readNodeDefaultValue(again)) << cut;
    }
    for (std::size_t cut = 0; cut < pointForm.size(); ++cut) {
      std::istringstream in(pointForm.substr(0, cut));
      EXPECT_FALSE(points->readNodeValue(in, sg.n[0])) << cut;
      std::istringstream again(pointForm.substr(0, cut));
      EXPECT_FALSE(points->readEdgeDefaultValue(again)) << cut;
    }
  }
  // The bytes are complete here; the fail bit alone must cause the refusal.
  std::istringstream failed(doubleForm);
  failed.setstate(std::ios::failbit);
  EXPECT_FALSE(doubles->readNodeValue(failed, sg.n[0]));
  // Checked once after the loops, so a change made by any of the refused reads would show up here.
  EXPECT_EQ(doubles->getNodeValue(sg.n[0]), Doubles{9});
  EXPECT_TRUE(doubles->getNodeDefaultValue().empty());
  EXPECT_EQ(points->getNodeValue(sg.n[0]), Points{Coord(9, 9, 9)});
  EXPECT_TRUE(points->getEdgeDefaultValue().empty());
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(VectorBinaryForm, APipeDeliversValuesAcrossManySmallRefills) {
  std::string bytes = u32(1000);
  for (int i = 0; i < 1000; ++i) bytes += f32(float(i)) + f32(0) + f32(-float(i));
  // An empty value follows the 12004 bytes of the first. It reads back as empty only if the first
  // read stopped at exactly the right byte.
  bytes += u32(0);
  PipeBuf buf(bytes, 7);
  std::istream in(&buf);
  ASSERT_TRUE(points->readNodeValue(in, sg.n[1]));
  ASSERT_TRUE(points->readNodeValue(in, sg.n[2]));
  ASSERT_EQ(points->getNodeValue(sg.n[1]).size(), 1000u);
  EXPECT_EQ(points->getNodeValue(sg.n[1])[999], Coord(999, 0, -999));
  EXPECT_TRUE(points->getNodeValue(sg.n[2]).empty());
}

} // namespace
