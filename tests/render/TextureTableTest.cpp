/*
 * Checks that a table of handles gives every Add its own id, that the id finds its handle until it
 * is removed, and that reusing a slot never revives an old id. A handle of 0 is the answer for an
 * id that is not held.
 */
#include "engine/render/TextureTable.h"

#include <gtest/gtest.h>

#include <set>

using engine::kNoTexture;
using engine::TextureId;
using engine::TextureTable;

TEST(TextureTableTest, IdsFindTheirHandleUntilRemovedAndNeverAfter) {
  TextureTable<int> t;
  const TextureId a = t.Add(10), b = t.Add(20);
  EXPECT_NE(a, kNoTexture);
  EXPECT_NE(a, b);
  EXPECT_EQ(t.Find(a), 10);
  EXPECT_EQ(t.Find(b), 20);

  EXPECT_EQ(t.Remove(a), 10);
  EXPECT_EQ(t.Find(a), 0);
  EXPECT_EQ(t.Remove(a), 0);  // twice: nothing to free again
  const TextureId c = t.Add(30);  // reuses a's slot
  EXPECT_NE(c, a);
  EXPECT_EQ(t.Find(a), 0);  // the stale id does not see the new texture
  EXPECT_EQ(t.Find(c), 30);
  EXPECT_EQ(t.Find(b), 20);

  // The last id keeps c's low kSlotBits bits and flips the bit just above them, so matching the
  // slot alone is not enough.
  for (TextureId unknown : {kNoTexture, TextureId{999}, c + 1, c ^ (1u << TextureTable<int>::kSlotBits)})
    EXPECT_EQ(t.Find(unknown), 0) << unknown;
}

TEST(TextureTableTest, ManyRoundsThroughOneSlotGiveDistinctIds) {
  TextureTable<int> t;
  std::set<TextureId> seen;
  for (int k = 1; k <= 1000; ++k) {
    const TextureId id = t.Add(k);
    EXPECT_TRUE(seen.insert(id).second);
    t.Remove(id);
  }
  int live = 0;
  t.ForEach([&](int) { ++live; });
  EXPECT_EQ(live, 0);
}
