#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "tests/container/ContainerTestSupport.h"

namespace containertest {
namespace {

template <typename T>
class Container : public ::testing::Test {};
using Types = ::testing::Types<DoubleVec, CoordVec>;
TYPED_TEST_SUITE(Container, Types);

// The form as seen from outside: a search for a value nobody holds with equal false yields every
// covered id in the dense form (gaps included) but only the stored ids in the sparse form.
template <typename T>
std::size_t idsDifferingFromAbsentValue(const vlm::MutableContainer<T>& c) {
  return drain(c.findAll(value<T>(-12345), false)).size();
}

TYPED_TEST(Container, NewContainerHoldsTheEmptyDefaultEverywhere) {
  vlm::MutableContainer<TypeParam> c;
  for (unsigned int i : {0u, 1u, 77u, 4294967294u}) {
    EXPECT_TRUE(c.get(i).empty());
    bool notDefault = true;
    EXPECT_TRUE(c.get(i, notDefault).empty());
    EXPECT_FALSE(notDefault);
  }
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  EXPECT_EQ(Access::state(c), VECT);
}

TYPED_TEST(Container, StoresReadsOverwritesAndResets) {
  vlm::MutableContainer<TypeParam> c;
  c.set(4, value<TypeParam>(1));
  c.set(6, value<TypeParam>(2));
  c.set(4, value<TypeParam>(3)); // overwrite keeps the count
  EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
  EXPECT_EQ(c.get(4), value<TypeParam>(3));
  EXPECT_EQ(c.get(6), value<TypeParam>(2));
  bool notDefault = false;
  EXPECT_EQ(c.get(6, notDefault), value<TypeParam>(2));
  EXPECT_TRUE(notDefault);
  c.get(5, notDefault); // a gap inside the bounds
  EXPECT_FALSE(notDefault);

  // An overwrite with a much shorter or longer value must hold exactly that value.
  TypeParam longer(40, value<TypeParam>(9)[0]);
  c.set(4, longer);
  EXPECT_EQ(c.get(4), longer);
  c.set(4, value<TypeParam>(5));
  EXPECT_EQ(c.get(4), value<TypeParam>(5));

  c.set(4, TypeParam{}); // reset to the default
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  EXPECT_TRUE(c.get(4).empty());
  c.get(4, notDefault);
  EXPECT_FALSE(notDefault);
  // Storing a value equal to itself (same object) is harmless.
  c.set(6, c.get(6));
  EXPECT_EQ(c.get(6), value<TypeParam>(2));
}

TYPED_TEST(Container, DefaultPositionsShareTheOneDefaultObject) {
  vlm::MutableContainer<TypeParam> c;
  c.set(2, value<TypeParam>(1));
  c.set(8, value<TypeParam>(2));
  ASSERT_EQ(Access::state(c), VECT);
  const TypeParam* def = &c.get(1000);
  for (unsigned int gap : {0u, 3u, 5u, 7u, 9u, 4000000000u}) EXPECT_EQ(&c.get(gap), def) << gap;
  for (unsigned int gap : {3u, 4u, 5u, 6u, 7u}) EXPECT_TRUE(Access::holdsDefaultHandle(c, gap)) << gap;
  EXPECT_NE(&c.get(2), def);
  // A value equal to the default is never copied in: the position keeps the shared object.
  c.set(5, TypeParam{});
  EXPECT_TRUE(Access::holdsDefaultHandle(c, 5));
  EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
}

// One step of a scenario: store value(k) at id, or reset id to the default when k < 0.
struct Step {
  unsigned int id;
  int k;
};
struct Expect {
  int state;
  unsigned int count;
  unsigned int minIndex;
  unsigned int maxIndex;
};
struct Scenario {
  const char* name;
  std::vector<Step> steps;
  Expect expect;
};

std::vector<Step> range(unsigned int from, unsigned int to, int k = 1) {
  std::vector<Step> steps;
  for (unsigned int i = from; i <= to; ++i) steps.push_back({i, k});
  return steps;
}
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> table = {
      {"ids 0 and 10: sparse", {{0, 1}, {10, 2}}, {HASH, 2, 0, 10}},
      {"ids 0 and 9: below 11 ids never converts", {{0, 1}, {9, 2}}, {VECT, 2, 0, 9}},
      {"sparse 0,10 plus 1,2,3 stays sparse", {{0, 1}, {10, 2}, {1, 3}, {2, 3}, {3, 3}}, {HASH, 5, 0, 10}},
      {"then id 4 goes dense over 0..10", {{0, 1}, {10, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}, {VECT, 6, 0, 10}},
      // 3 stored, range 12: 3 < 3 is false, stays dense; range 13: 3 < 3.25 goes sparse.
      {"count equal to a quarter stays dense", range(0, 2) + std::vector<Step>{{11, 2}}, {VECT, 4, 0, 11}},
      {"count below a quarter goes sparse", range(0, 2) + std::vector<Step>{{12, 2}}, {HASH, 4, 0, 12}},
      // Range 16: 6 before the store is not above 6 (stays sparse), 7 is (goes dense).
      {"count at 3/8 stays sparse", std::vector<Step>{{0, 1}, {15, 1}} + range(1, 5), {HASH, 7, 0, 15}},
      {"count above 3/8 goes dense", std::vector<Step>{{0, 1}, {15, 1}} + range(1, 6), {VECT, 8, 0, 15}},
      {"resets never convert the dense form", range(0, 19) + range(1, 18, -1), {VECT, 2, 0, 19}},
      {"resets never convert the sparse form", std::vector<Step>{{0, 1}, {100, 1}, {0, -1}, {100, -1}},
       {HASH, 0, 0, 100}},
      {"reset outside the bounds changes nothing", std::vector<Step>{{3, 1}, {5, 1}, {9, -1}, {0, -1}},
       {VECT, 2, 3, 5}},
      {"reset inside keeps the bounds", std::vector<Step>{{3, 1}, {4, 1}, {5, 1}, {5, -1}, {3, -1}}, {VECT, 1, 3, 5}},
      {"growth at the front", range(10, 19) + std::vector<Step>{{5, 2}}, {VECT, 11, 5, 19}},
      {"going sparse keeps only stored ids in the bounds",
       range(0, 9) + range(0, 8, -1) + std::vector<Step>{{200, 2}}, {HASH, 2, 9, 200}},
      // Range 21 stays fixed while sparse; the 8th store sees 8 > 7.875 and goes dense over the
      // entries' own bounds 11..20.
      {"going dense recomputes the bounds from the entries",
       std::vector<Step>{{0, 1}, {20, 1}, {0, -1}} + range(11, 18), {VECT, 9, 11, 20}},
  };
  return table;
}

TYPED_TEST(Container, FormDecisionFollowsTheStateTable) {
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    vlm::MutableContainer<TypeParam> c;
    std::vector<std::pair<unsigned int, int>> model; // the expected value of each touched id
    for (const Step& step : s.steps) {
      c.set(step.id, step.k < 0 ? TypeParam{} : value<TypeParam>(step.k));
      auto it = std::find_if(model.begin(), model.end(), [&](auto& p) { return p.first == step.id; });
      if (it != model.end()) it->second = step.k;
      else model.emplace_back(step.id, step.k);
    }
    EXPECT_EQ(Access::state(c), s.expect.state);
    EXPECT_EQ(c.numberOfNonDefaultValues(), s.expect.count);
    EXPECT_EQ(Access::minIndex(c), s.expect.minIndex);
    EXPECT_EQ(Access::maxIndex(c), s.expect.maxIndex);
    if (s.expect.state == VECT) {
      EXPECT_EQ(Access::densePositions(c), s.expect.maxIndex - s.expect.minIndex + 1);
      EXPECT_EQ(Access::sparseEntries(c), 0u);
      EXPECT_EQ(idsDifferingFromAbsentValue(c), s.expect.maxIndex - s.expect.minIndex + 1);
    } else {
      EXPECT_EQ(Access::densePositions(c), 0u);
      EXPECT_EQ(Access::sparseEntries(c), s.expect.count);
      EXPECT_EQ(idsDifferingFromAbsentValue(c), s.expect.count);
    }
    for (auto [id, k] : model) {
      bool notDefault = false;
      const TypeParam& v = c.get(id, notDefault);
      EXPECT_EQ(notDefault, k >= 0) << id;
      EXPECT_EQ(v, k < 0 ? TypeParam{} : value<TypeParam>(k)) << id;
    }
  }
}

TYPED_TEST(Container, ManyConversionsKeepEveryValue) {
  // Alternate dense and sparse phases over a wide range; compare with a plain model throughout.
  vlm::MutableContainer<TypeParam> c;
  std::vector<int> model(3000, -1);
  unsigned int seed = 12345;
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  int conversions = 0, last = VECT;
  for (int round = 0; round < 20000; ++round) {
    const unsigned int phase = (round / 2500) % 2; // 0: fill densely, 1: mostly reset
    const unsigned int id = rnd() % 3000;
    const int k = phase == 0 || rnd() % 8 == 0 ? static_cast<int>(rnd() % 50) : -1;
    c.set(id, k < 0 ? TypeParam{} : value<TypeParam>(k));
    model[id] = k;
    if (Access::state(c) != last) ++conversions, last = Access::state(c);
  }
  unsigned int count = 0;
  for (unsigned int id = 0; id < model.size(); ++id) {
    EXPECT_EQ(c.get(id), model[id] < 0 ? TypeParam{} : value<TypeParam>(model[id])) << id;
    count += model[id] >= 0;
  }
  EXPECT_EQ(c.numberOfNonDefaultValues(), count);
  EXPECT_GT(conversions, 0);
}

TYPED_TEST(Container, SetAllMakesEveryIdTakeTheValue) {
  vlm::MutableContainer<TypeParam> c;
  c.set(1, value<TypeParam>(1));
  c.set(500, value<TypeParam>(2)); // sparse
  c.setAll(value<TypeParam>(7));
  EXPECT_EQ(Access::state(c), VECT);
  EXPECT_EQ(Access::maxIndex(c), UINT_MAX);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  for (unsigned int i : {0u, 1u, 500u, 90000u}) EXPECT_EQ(c.get(i), value<TypeParam>(7));
  // The new default is now what counts as a reset.
  c.set(3, value<TypeParam>(7));
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  c.set(3, TypeParam{});
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  EXPECT_TRUE(c.get(3).empty());
}

// setAll with a reference into the container itself: the default object (a default-valued id) or
// an id's own copy, in both forms. Under the sanitizer build a read of a freed copy fails here.
TYPED_TEST(Container, SetAllAcceptsAReferenceIntoTheContainer) {
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    auto fill = [&](vlm::MutableContainer<TypeParam>& c) {
      c.setAll(value<TypeParam>(7));
      c.set(5, value<TypeParam>(3));
      c.set(sparse ? 900 : 6, value<TypeParam>(4));
      ASSERT_EQ(Access::state(c), sparse ? HASH : VECT);
    };
    {
      vlm::MutableContainer<TypeParam> c;
      fill(c);
      c.setAll(c.get(2)); // a default-valued id
      EXPECT_EQ(c.get(5), value<TypeParam>(7));
      EXPECT_EQ(c.get(2), value<TypeParam>(7));
    }
    {
      vlm::MutableContainer<TypeParam> c;
      fill(c);
      c.setAll(c.get(5)); // an id holding its own value
      for (unsigned int i : {0u, 5u, 6u, 900u}) EXPECT_EQ(c.get(i), value<TypeParam>(3)) << i;
      bool notDefault = true;
      c.get(5, notDefault);
      EXPECT_FALSE(notDefault);
    }
  }
}

TEST(CoordContainer, PointsWithinEpsilonOfTheDefaultAreResets) {
  vlm::MutableContainer<CoordVec> c;
  c.setAll(CoordVec{vlm::Coord(1.f, 2.f, 3.f)});
  c.set(4, CoordVec{vlm::Coord(1.0003f, 2.f, 3.f)});
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  c.set(4, CoordVec{vlm::Coord(1.0004f, 2.f, 3.f)});
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  EXPECT_FLOAT_EQ(c.get(4)[0].x(), 1.0004f);
  // Within epsilon of the default resets an id that held its own value.
  c.set(4, CoordVec{vlm::Coord(1.f, 2.0003f, 2.9997f)});
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  EXPECT_EQ(&c.get(4), &c.get(99));
  // Length still matters.
  c.set(4, CoordVec{vlm::Coord(1.f, 2.f, 3.f), vlm::Coord(1.f, 2.f, 3.f)});
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
}

TEST(CoordContainer, EqualityIsTheEpsilonRuleAndALengthCheck) {
  using ST = vlm::StoredType<CoordVec>;
  const CoordVec a{vlm::Coord(0.f, 0.f, 0.f), vlm::Coord(5.f, 5.f, 5.f)};
  CoordVec b = a;
  b[1].setZ(5.0003f);
  EXPECT_TRUE(ST::equal(a, b));
  b[1].setZ(5.0004f);
  EXPECT_FALSE(ST::equal(a, b));
  EXPECT_FALSE(ST::equal(a, CoordVec{a[0]}));
  // A NaN difference does not make two points unequal.
  CoordVec n = a;
  n[0].setX(std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(ST::equal(a, n));
}

TEST(DoubleContainer, EqualityIsIeeeAndALengthCheck) {
  using ST = vlm::StoredType<DoubleVec>;
  EXPECT_TRUE(ST::equal(DoubleVec{1.0, -0.0}, DoubleVec{1.0, 0.0}));
  EXPECT_FALSE(ST::equal(DoubleVec{1.0}, DoubleVec{1.0 + 1e-15}));
  EXPECT_FALSE(ST::equal(DoubleVec{1.0}, DoubleVec{1.0, 1.0}));
  const DoubleVec nan{std::numeric_limits<double>::quiet_NaN()};
  EXPECT_FALSE(ST::equal(nan, nan));
  // So a NaN value is never a reset, even when the default holds the same NaN.
  vlm::MutableContainer<DoubleVec> c;
  c.setAll(nan);
  c.set(3, nan);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
}

} // namespace
} // namespace containertest
