/*
 * Checks that looking up a piece of Host state never creates it, whereas Get does.
 */
#include <gtest/gtest.h>

#include "engine/core/Host.h"
#include "engine/core/HostValue.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
struct Counter {
  int n = 0;
};
// Same layout as Counter, so finding one and not the other shows that the type decides.
struct Other {
  int n = 0;
};
struct Thing : Component {};
}  // namespace

TEST(HostFind, LooksWithoutMakingAndSeesWhatGetMade) {
  Host host;
  EXPECT_EQ(host.Find<Counter>(), nullptr);
  EXPECT_FALSE(host.Has<Counter>());  // the look-ups above left nothing behind
  host.Get<Counter>().n = 3;
  ASSERT_NE(host.Find<Counter>(), nullptr);
  EXPECT_EQ(host.Find<Counter>()->n, 3);
  EXPECT_EQ(host.Find<Other>(), nullptr);

  // The key's address identifies the piece, so its value does not matter.
  static const char key = 0;  // a keyed piece is not the typed one
  EXPECT_EQ(host.Find<Counter>(&key), nullptr);
  host.Get<Counter>(&key).n = 7;
  EXPECT_EQ(host.Find<Counter>(&key)->n, 7);
  EXPECT_EQ(host.Find<Counter>()->n, 3);
}

TEST(HostFind, ReadingAnUnsetHostRefMakesNoState) {
  static HostRef<Thing> ref;
  World w;
  EXPECT_EQ(ref.get(), nullptr);
  // The ref's state is kept under its own address; the read above must not have made it.
  EXPECT_EQ(w.host().Find<Ref<Thing>>(&ref), nullptr);
  auto& t = w.CreateObject("t").AddComponent<Thing>();
  ref = &t;
  EXPECT_EQ(ref.get(), &t);
}
