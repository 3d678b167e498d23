/*
 * Raises a CallbackList through small listener components and compares the text they leave behind.
 * Listeners made by the fixture write their tag and a letter into one shared vector, so a single
 * comparison shows which handlers ran and in what order. The fixture's World owns the listeners,
 * which lets a test end a handler's owner with Destroy and a Tick while the list lives on.
 * Handlers are taken off by component and member, by Connection, or by the end of their owner.
 */
#include <gtest/gtest.h>

#include "engine/core/CallbackList.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
struct Listener : Component {
  std::vector<std::string>* out = nullptr;
  std::string tag;
  // The list being raised: RemoveSelf and AddMore change it from inside its own Invoke.
  CallbackList<>* list = nullptr;
  void A() { out->push_back(tag + "A"); }
  void B() { out->push_back(tag + "B"); }
  void RemoveSelf() {
    out->push_back(tag + "R");
    list->RemoveListener(this, &Listener::RemoveSelf);
  }
  void AddMore() {
    out->push_back(tag + "M");
    list->AddListener(this, &Listener::A);
  }
};
}  // namespace

struct CallbackFixture : ::testing::Test {
  World w;
  std::vector<std::string> out;
  CallbackList<> list;
  Listener& Make(const std::string& tag) {
    auto& l = w.CreateObject(tag).AddComponent<Listener>();
    l.out = &out;
    l.tag = tag;
    l.list = &list;
    return l;
  }
};

TEST_F(CallbackFixture, StartsWithOneEmptyHandlerAndKeepsOrder) {
  // The empty handler counts as one but writes nothing, so the raise below leaves no text in the
  // result.
  EXPECT_EQ(list.Count(), 1u);
  list.Invoke();
  auto& x = Make("x");
  auto& y = Make("y");
  // y goes on first although x was made first, so the result shows that order follows AddListener
  // and not creation.
  list.AddListener(&y, &Listener::A);
  list.AddListener(&x, &Listener::B);
  list.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"yA", "xB"}));
}

TEST_F(CallbackFixture, RemovesOnlyTheSameComponentAndMember) {
  auto& x = Make("x");
  auto& y = Make("y");
  list.AddListener(&x, &Listener::A);
  list.AddListener(&x, &Listener::B);
  list.AddListener(&y, &Listener::A);
  // The two handlers left each share one half of the removed pair: xB the component, yA the
  // member.
  list.RemoveListener(&x, &Listener::A);
  list.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"xB", "yA"}));
}

TEST_F(CallbackFixture, ChangesDuringRaiseAreSafe) {
  auto& x = Make("x");
  // RemoveSelf stands ahead of AddMore, so a removal that shifted the list in mid-raise would skip
  // AddMore and lose "xM".
  list.AddListener(&x, &Listener::RemoveSelf);
  list.AddListener(&x, &Listener::AddMore);
  list.Invoke();  // the handler added during the raise waits for the next raise
  EXPECT_EQ(out, (std::vector<std::string>{"xR", "xM"}));
  out.clear();
  list.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"xM", "xA"}));
}

TEST_F(CallbackFixture, NeverCallsADestroyedComponent) {
  auto& x = Make("x");
  list.AddListener(&x, &Listener::A);
  // Nothing calls RemoveListener here; the list itself has to leave out a handler whose owner is
  // gone.
  w.Destroy(&x.gameObject());
  w.Tick(0.1f);
  list.Invoke();
  EXPECT_TRUE(out.empty());
}

TEST(CallbackListArgs, PassesArgument) {
  CallbackList<int> list;
  int got = 0;
  list.AddListener([&](int v) { got = v; });
  list.Invoke(5);
  EXPECT_EQ(got, 5);
}

TEST_F(CallbackFixture, ErasesHandlersOfDestroyedOwners) {
  for (int i = 0; i < 50; ++i) {
    auto& x = Make("x");
    list.AddListener(&x, &Listener::A);
    w.Destroy(&x.gameObject());
    w.Tick(0.1f);
  }
  // No raise comes before this count, so erasing does not depend on Invoke; kept handlers would
  // make it 51.
  EXPECT_EQ(list.Count(), 1u);  // only the starting empty handler is left
  auto& y = Make("y");
  list.AddListener(&y, &Listener::A);
  list.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"yA"}));
}

TEST_F(CallbackFixture, ConnectionRemovesExactlyItsHandlerOfAnyKind) {
  auto& x = Make("x");
  Connection bound = list.AddListener(&x, &Listener::A);
  // A lambda has no component and member for RemoveListener to match, so its Connection is what
  // takes it off.
  Connection first = list.AddListener([&] { out.push_back("f1"); });
  list.AddListener([&] { out.push_back("f2"); });
  EXPECT_TRUE(first.Connected());
  first.Disconnect();
  first.Disconnect();  // twice is harmless
  EXPECT_FALSE(first.Connected());
  list.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"xA", "f2"}));
  out.clear();
  bound.Disconnect();
  list.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"f2"}));
}

TEST(CallbackListConnection, DisconnectDuringRaiseAndAfterTheListIsGone) {
  std::vector<std::string> out;
  Connection later;
  {
    CallbackList<> list;
    // Declared before the handler is added, because the lambda captures it by reference and reads
    // it only when raised.
    Connection self;
    self = list.AddListener([&] {
      out.push_back("once");
      self.Disconnect();
      later.Disconnect();  // a handler further on is not called in this raise
    });
    later = list.AddListener([&] { out.push_back("later"); });
    list.Invoke();
    list.Invoke();
    EXPECT_EQ(out, (std::vector<std::string>{"once"}));
    // Connects again, since the handler above was already disconnected; the check after the block
    // then depends on the list's end.
    later = list.AddListener([] {});
  }
  EXPECT_FALSE(later.Connected());
  later.Disconnect();  // the list is gone: nothing to touch
}
