/*
 * Runs searches by value over MutableContainer and compares the yielded ids with fixed lists, for
 * two element types. The cases on both storage forms build the container dense and then sparse,
 * and assert the state before they search. The dense form also yields unset ids inside its stored
 * range, while the sparse form yields stored entries alone, in no fixed order. Expected lists
 * therefore differ between the forms, and sparse results are sorted before comparison.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "tests/container/ContainerTestSupport.h"

namespace containertest {
namespace {

template <typename T>
class Search : public ::testing::Test {};
using Types = ::testing::Types<DoubleVec, CoordVec>;
TYPED_TEST_SUITE(Search, Types);

std::vector<unsigned int> sorted(std::vector<unsigned int> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// v at id 2, w at id 5, ids 3 and 4 default: dense directly, sparse by way of a far store that is
// reset again.
template <typename T>
void fillTwoValues(vlm::MutableContainer<T>& c, bool sparse) {
  c.set(2, value<T>(1));
  if (sparse) {
    // Id 20 stretches the range far beyond the few stored values; the reset then leaves the same
    // contents as the dense case.
    c.set(20, value<T>(9));
    c.set(20, T{});
  }
  c.set(5, value<T>(2));
  // A fatal assertion in a helper returns from the helper alone, so the calling test still goes on
  // to its searches.
  ASSERT_EQ(Access::state(c), sparse ? HASH : VECT);
}

TYPED_TEST(Search, YieldsTheTableInBothForms) {
  const TypeParam def{}, v = value<TypeParam>(1), w = value<TypeParam>(2), absent = value<TypeParam>(3);
  struct Row {
    const TypeParam* value;
    bool equal;
    bool null;
    std::vector<unsigned int> dense;  // in this order
    std::vector<unsigned int> sparse; // in any order
  };
  // Searching for ids equal to the default has no finite answer, hence the null iterator. For "not
  // v", dense storage spans 2 to 5 and yields 3, 4 and 5, as the defaults at 3 and 4 differ from
  // v; sparse storage yields just 5.
  const std::vector<Row> rows = {
      {&def, true, true, {}, {}},
      {&def, false, false, {2, 5}, {2, 5}},
      {&v, true, false, {2}, {2}},
      {&w, true, false, {5}, {5}},
      {&absent, true, false, {}, {}},
      {&v, false, false, {3, 4, 5}, {5}},
      {&absent, false, false, {2, 3, 4, 5}, {2, 5}},
  };
  for (bool sparse : {false, true}) {
    vlm::MutableContainer<TypeParam> c;
    fillTwoValues(c, sparse);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE(std::string(sparse ? "sparse" : "dense") + " row " + std::to_string(r));
      vlm::Iterator<unsigned int>* it = c.findAll(*rows[r].value, rows[r].equal);
      EXPECT_EQ(it == nullptr, rows[r].null);
      // The first row hands drain a null iterator and expects an empty list back.
      const std::vector<unsigned int> ids = drain(it);
      if (sparse)
        EXPECT_EQ(sorted(ids), rows[r].sparse);
      else
        EXPECT_EQ(ids, rows[r].dense);
    }
  }
}

TYPED_TEST(Search, EmptyOrResetContainerYieldsNothing) {
  vlm::MutableContainer<TypeParam> c;
  EXPECT_EQ(drain(c.findAll(TypeParam{}, false)), std::vector<unsigned int>{});
  EXPECT_EQ(drain(c.findAll(value<TypeParam>(1), false)), std::vector<unsigned int>{});
  c.set(1, value<TypeParam>(1));
  c.set(300, value<TypeParam>(1));
  // Makes 4 the default and drops both entries: nothing differs from 4, and asking for equality
  // with it gives null.
  c.setAll(value<TypeParam>(4));
  auto* it = c.findAll(value<TypeParam>(4), false);
  ASSERT_NE(it, nullptr);
  EXPECT_FALSE(it->hasNext());
  delete it;
  EXPECT_EQ(c.findAll(value<TypeParam>(4), true), nullptr);
}

TYPED_TEST(Search, NextValueOverwritesTheBox) {
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    vlm::MutableContainer<TypeParam> c;
    fillTwoValues(c, sparse);
    std::unique_ptr<vlm::IteratorValue> it(
        dynamic_cast<vlm::IteratorValue*>(c.findAll(TypeParam{}, false)));
    ASSERT_NE(it, nullptr);
    // Starts with 30 elements, so leftovers of the old content would break the comparison with
    // get.
    vlm::TypedValueContainer<TypeParam> box(TypeParam(30, value<TypeParam>(7)[0]));
    std::vector<unsigned int> seen;
    while (it->hasNext()) {
      const unsigned int id = it->nextValue(box);
      seen.push_back(id);
      EXPECT_EQ(box.value, c.get(id)) << id;
    }
    EXPECT_EQ(sorted(seen), (std::vector<unsigned int>{2, 5}));
  }
}

TEST(CoordSearch, PointsWithinEpsilonMatch) {
  const CoordVec searched{vlm::Coord(1.f, 2.f, 3.f)};
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    vlm::MutableContainer<CoordVec> c;
    c.set(2, searched);
    if (sparse) {
      c.set(40, searched);
      c.set(40, CoordVec{});
    }
    // Off by about 0.0003 in each component, within the tolerance of about 0.000345; id 4 is off
    // by 0.0004 in z and falls outside.
    c.set(3, CoordVec{vlm::Coord(1.0003f, 1.9997f, 3.0003f)});
    c.set(4, CoordVec{vlm::Coord(1.f, 2.f, 3.0004f)});
    ASSERT_EQ(Access::state(c), sparse ? HASH : VECT);
    EXPECT_EQ(sorted(drain(c.findAll(searched, true))), (std::vector<unsigned int>{2, 3}));
    EXPECT_EQ(sorted(drain(c.findAll(searched, false))), (std::vector<unsigned int>{4}));
  }
}

TEST(DenseSearch, VisitsIdsNearTheTopOfTheRange) {
  // The last valid ids must be yielded even though the position id then reaches the marker.
  vlm::MutableContainer<DoubleVec> c;
  c.set(4294967290u, {1.0});
  c.set(4294967294u, {2.0});
  ASSERT_EQ(Access::state(c), VECT);
  EXPECT_EQ(drain(c.findAll({}, false)), (std::vector<unsigned int>{4294967290u, 4294967294u}));
  // Ids 4294967291 to 4294967293 are unset but lie inside the dense range, so their default
  // differs from 1.0 and they are yielded too.
  EXPECT_EQ(drain(c.findAll({1.0}, false)),
            (std::vector<unsigned int>{4294967291u, 4294967292u, 4294967293u, 4294967294u}));
}

} // namespace
} // namespace containertest
