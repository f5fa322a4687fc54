// The two stores under the container, checked against plain standard structures.
#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "properties/HandleDeque.h"
#include "properties/IdHashMap.h"

namespace {

using Handle = const int*;
// Supplies 64 distinct addresses to use as handles. The tests compare the pointers and never read
// the ints.
const int cells[64] = {};

TEST(HandleDeque, GrowsAtBothEndsKeepingEveryPosition) {
  vlm::HandleDeque<Handle> d;
  std::deque<Handle> model;
  std::mt19937 rng(3);
  for (int step = 0; step < 3000; ++step) {
    // Ranges from 0 to 39, so growing by nothing is covered too.
    const std::size_t n = rng() % 40;
    Handle fill = cells + rng() % 64;
    if (rng() % 2) {
      d.growBack(n, fill);
      model.insert(model.end(), n, fill);
    } else {
      d.growFront(n, fill);
      model.insert(model.begin(), n, fill);
    }
    if (step % 97 == 0) { // overwrite a position, as the container does in place
      // The model can still be empty at step 0 if the first growth was by 0, and rng() % 0 would
      // be undefined.
      const std::size_t k = model.empty() ? 0 : rng() % model.size();
      if (!model.empty()) d[k] = model[k] = cells + 63;
    }
  }
  ASSERT_EQ(d.size(), model.size());
  EXPECT_TRUE(std::equal(d.begin(), d.end(), model.begin()));
  EXPECT_LE(d.bytesReserved(), 2 * model.size() * sizeof(Handle)); // never more than twice the contents
  d.assign(5, cells);
  EXPECT_EQ(d.size(), 5u);
  EXPECT_EQ(d[4], cells);
  d.release();
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d.begin(), d.end());
}

// Keys chosen to collide and wrap around the table, with many erasures in between, so that the
// backward shift of erase is exercised on every kind of cluster.
TEST(IdHashMap, MatchesAnOrderedMapThroughInsertsAndErasures) {
  for (unsigned int stride : {1u, 100u, 1024u, 65536u, 2654435769u}) {
    SCOPED_TRACE(stride);
    vlm::IdHashMap<Handle> m;
    std::map<unsigned int, Handle> model;
    std::mt19937 rng(stride);
    for (int step = 0; step < 20000; ++step) {
      // The product wraps modulo 2^32: stride 2654435769 times 2 gives 1013904242. The final
      // remainder changes only 4294967295, to 0, so that id never occurs as a key.
      const unsigned int key = static_cast<unsigned int>(rng() % 700) * stride % 4294967295u;
      // About two steps in three insert and the rest look up and erase. With at most 700 different
      // keys, both branches often meet keys that are present and keys that are absent.
      if (rng() % 3) {
        bool inserted = false;
        // The value depends on the key alone, so inserting a key again brings the same handle, and
        // the model's emplace, which keeps the old entry, stays in step.
        auto* slot = m.insert(key, cells + key % 64, inserted);
        EXPECT_EQ(inserted, model.count(key) == 0);
        EXPECT_EQ(slot->key, key);
        model.emplace(key, cells + key % 64);
      } else if (auto* slot = m.find(key)) {
        ASSERT_EQ(model.count(key), 1u);
        // The slot comes from a find just before and is not used again, because erase may shift
        // other entries into it.
        m.erase(slot);
        model.erase(key);
      } else {
        EXPECT_EQ(model.count(key), 0u);
      }
    }
    ASSERT_EQ(m.size(), model.size());
    std::map<unsigned int, Handle> seen;
    // Passing s + 1 moves the walk past the current entry. The ordered map removes the table's own
    // order before the comparison.
    for (auto* s = m.begin(); s != m.end(); s = m.next(s + 1)) seen.emplace(s->key, s->value);
    EXPECT_EQ(seen, model);
    for (auto& [key, value] : model) {
      auto* slot = m.find(key);
      ASSERT_NE(slot, nullptr) << key;
      EXPECT_EQ(slot->value, value);
    }
  }
}

TEST(IdHashMap, ReserveAvoidsGrowthAndEmptyMapFindsNothing) {
  vlm::IdHashMap<Handle> m;
  EXPECT_EQ(m.find(3), nullptr);
  EXPECT_EQ(m.begin(), m.end());
  m.reserve(1000);
  const std::size_t reserved = m.bytesReserved();
  bool inserted = false;
  // The keys 0, 7, up to 6993 are all different, so the map really holds 1000 entries when the
  // reserved bytes are compared.
  for (unsigned int k = 0; k < 1000; ++k) m.insert(k * 7, cells, inserted);
  EXPECT_EQ(m.bytesReserved(), reserved);
  EXPECT_EQ(m.size(), 1000u);
}

} // namespace
