/*
 * Drives SingletonBehaviour through small subclasses, with the fixture giving each test its own
 * World. Instance() is taken down its different paths: returning the recorded component, finding
 * one in the scene that has not recorded itself yet, making a new named object, or returning null
 * once that world has quit. Destroying an object or loading a scene takes effect on the next Tick,
 * so the tests act, tick, and then look through Ref handles. Awake counters, root counts and
 * captured log lines show that no extra object or message appeared on the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/foundation/SingletonBehaviour.h"

using namespace engine;

namespace {

struct UIManager : SingletonBehaviour<UIManager> {
  int awakes = 0;
  void Awake() override {
    // This override replaces the base step, so it has to call it: the base Awake is where an
    // instance records itself and where a duplicate is dealt with.
    SingletonBehaviour<UIManager>::Awake();
    ++awakes;
  }
};
struct GameManager : SingletonBehaviour<GameManager> {};
struct AdsManager : SingletonBehaviour<AdsManager> {};

// Reads its own accessor during its creation step, as a single-instance class may.
struct SelfReader : SingletonBehaviour<SelfReader> {
  SelfReader* seen = nullptr;
  void Awake() override {
    SingletonBehaviour<SelfReader>::Awake();
    // Read after the base Awake, when this object should already be recorded. If the nested call
    // made a second object instead, seen would differ from the pointer the outer call returns.
    seen = Instance();
  }
};

struct Tag : Component {
  std::vector<std::string>* journal = nullptr;
  std::string name;
  void Awake() override {
    // The journal may stay null, as it does for the Tag that merely sits beside a duplicate.
    if (journal) journal->push_back(name);
  }
};

// Looks at top-level objects only, so one with the same name below a parent is not counted.
int CountNamed(const World& w, const std::string& name) {
  int n = 0;
  for (auto& r : w.roots())
    if (r->name() == name) ++n;
  return n;
}

}  // namespace

struct SingletonFixture : ::testing::Test {
  World w;
};

TEST_F(SingletonFixture, FirstUseMakesNamedObjectThatSurvivesSceneLoads) {
  UIManager* made = UIManager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "UIManager (Singleton)");
  EXPECT_EQ(made->gameObject().parent(), nullptr);
  EXPECT_EQ(made->awakes, 1);
  // The flag is off, yet the object outlives the scene load below. Survival of an accessor-made
  // object therefore does not depend on dontDestroy.
  EXPECT_FALSE(made->dontDestroy);
  EXPECT_EQ(UIManager::Instance(), made);
  EXPECT_EQ(CountNamed(w, "UIManager (Singleton)"), 1);

  // A Ref turns false once its target is gone, so it can be tested after the tick, where a raw
  // pointer might dangle.
  Ref<UIManager> handle(made);
  w.LoadScene(nullptr);
  w.Tick(0.02f);
  ASSERT_TRUE(handle);
  EXPECT_EQ(UIManager::Instance(), handle.get());
}

TEST_F(SingletonFixture, PlacedInstanceIsReturnedAndNothingIsMade) {
  auto& placed = w.CreateObject("Managers").AddComponent<GameManager>();
  EXPECT_EQ(GameManager::Instance(), &placed);
  EXPECT_EQ(w.roots().size(), 1u);
}

TEST_F(SingletonFixture, LookupFindsSceneInstanceWhenRecordIsEmpty) {
  // Inside a template copy the placed instance has not had its creation step yet: the
  // record is empty, and only the lookup can find it.
  GameManager* placed = nullptr;
  // Filled in from inside the builder, so it holds what the accessor answered before the copy's
  // Awake. The later call checks the answer once the copy is complete, and the single root shows
  // that neither call made an object.
  GameManager* seen = nullptr;
  auto prefab = MakePrefab("Managers", [&](GameObject& root) {
    placed = &root.AddComponent<GameManager>();
    seen = GameManager::Instance();
  });
  w.Instantiate(prefab);
  EXPECT_EQ(seen, placed);
  EXPECT_EQ(GameManager::Instance(), placed);
  EXPECT_EQ(w.roots().size(), 1u);
}

TEST_F(SingletonFixture, DuplicateDestroysItsWholeObjectAtFrameEnd) {
  auto& first = w.CreateObject("Ads A").AddComponent<AdsManager>();
  GameObject& second = w.CreateObject("Ads B");
  // A bystander on the same object: its removal shows that the whole object goes, not just the
  // surplus component.
  auto& other = second.AddComponent<Tag>();
  auto& duplicate = second.AddComponent<AdsManager>();
  Ref<GameObject> secondRef(&second);
  Ref<Tag> otherRef(&other);
  Ref<AdsManager> duplicateRef(&duplicate);

  EXPECT_EQ(AdsManager::Instance(), &first);
  EXPECT_TRUE(secondRef);  // removal waits for the end of the frame
  w.Tick(0.02f);
  EXPECT_FALSE(secondRef);
  EXPECT_FALSE(otherRef);
  EXPECT_FALSE(duplicateRef);
  EXPECT_EQ(AdsManager::Instance(), &first);
}

TEST_F(SingletonFixture, DuplicateInsideTemplateIsRemovedAndFirstCopyKept) {
  auto prefab = MakePrefab("Ads", [](GameObject& root) { root.AddComponent<AdsManager>(); });
  GameObject* a = w.Instantiate(prefab);
  GameObject* b = w.Instantiate(prefab);
  Ref<GameObject> bRef(b);
  // The first copy stays recorded although a second one has since gone through its creation step.
  EXPECT_EQ(AdsManager::Instance(), a->GetComponent<AdsManager>());
  w.Tick(0.02f);
  EXPECT_FALSE(bRef);
}

TEST_F(SingletonFixture, DontDestroyDetachesToTopLevelAndSurvivesLoad) {
  std::vector<std::string> awoken;
  auto prefab = MakePrefab("Holder", [&](GameObject& root) {
    auto& keeper = root.CreateChild("Keeper").AddComponent<UIManager>();
    // Set inside the builder because Awake acts on the flag; setting it after Instantiate would be
    // too late for the detaching. The sibling's journal and name are set here for the same reason.
    keeper.dontDestroy = true;
    auto& sibling = root.CreateChild("Sibling").AddComponent<Tag>();
    sibling.journal = &awoken;
    sibling.name = "Sibling";
  });
  GameObject* holder = w.Instantiate(prefab);
  UIManager* keeper = UIManager::Instance();
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(keeper->gameObject().name(), "Keeper");
  EXPECT_EQ(keeper->gameObject().parent(), nullptr);
  // Detaching during the copy must not cost a later sibling its creation step.
  EXPECT_EQ(awoken, (std::vector<std::string>{"Sibling"}));

  // Keeper was built below Holder but now stands at top level, so the load can remove Holder
  // without taking Keeper along.
  Ref<GameObject> holderRef(holder);
  Ref<UIManager> keeperRef(keeper);
  w.LoadScene(nullptr);
  w.Tick(0.02f);
  EXPECT_FALSE(holderRef);
  EXPECT_TRUE(keeperRef);
}

// Counterpart of the first test: an object placed by hand, with the flag off, is removed by a
// load, and the next access makes a fresh one under the generated name.
TEST_F(SingletonFixture, PlacedInstanceWithoutDontDestroyGoesWithSceneLoad) {
  Ref<GameManager> placed(&w.CreateObject("Managers").AddComponent<GameManager>());
  w.LoadScene(nullptr);
  w.Tick(0.02f);
  EXPECT_FALSE(placed);
  GameManager* fresh = GameManager::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->gameObject().name(), "GameManager (Singleton)");
}

TEST_F(SingletonFixture, AfterRecordedInstanceIsDestroyedANewOneIsMadeOrRecorded) {
  GameObject& a = w.CreateObject("A");
  a.AddComponent<GameManager>();
  w.Destroy(&a);
  EXPECT_EQ(GameManager::Instance(), a.GetComponent<GameManager>());  // alive until frame end
  // After this tick the reference a is dead and must not be used again.
  w.Tick(0.02f);
  GameManager* made = GameManager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "GameManager (Singleton)");

  // Removes the made instance as well, so the record has to be empty again before B is placed.
  w.Destroy(&made->gameObject());
  w.Tick(0.02f);
  // No longer a duplicate: a new placed one records itself.
  auto& placed = w.CreateObject("B").AddComponent<GameManager>();
  EXPECT_EQ(GameManager::Instance(), &placed);
}

TEST_F(SingletonFixture, HiddenInstanceIsNotFound) {
  GameObject& hidden = w.CreateObject("Hidden");
  // Hidden before the component is added, so the component never sits on an active object.
  hidden.SetActive(false);
  auto& inHidden = hidden.AddComponent<UIManager>();
  UIManager* got = UIManager::Instance();
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, &inHidden);
  EXPECT_EQ(got->gameObject().name(), "UIManager (Singleton)");
}

TEST_F(SingletonFixture, AccessorIsReentrantDuringCreation) {
  SelfReader* made = SelfReader::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->seen, made);
}

TEST_F(SingletonFixture, AfterQuitAccessorWarnsAndReturnsNothingForNotifiedClassOnly) {
  // The instance must exist before Quit, since only a class with a live instance is notified.
  auto& ui = w.CreateObject("UI").AddComponent<UIManager>();
  (void)ui;
  LogCapture log;
  w.Quit();
  EXPECT_EQ(UIManager::Instance(), nullptr);
  EXPECT_TRUE(
      log.Contains(LogLevel::Warning, "[Singleton] Instance 'UIManager' already destroyed. Returning null."));
  EXPECT_EQ(UIManager::Instance(), nullptr);  // never cleared
  EXPECT_EQ(log.Count("[Singleton] Instance 'UIManager' already destroyed. Returning null."), 2);
  // GameManager had no instance, so it got no notification.
  EXPECT_NE(GameManager::Instance(), nullptr);
  EXPECT_FALSE(log.Contains("GameManager"));
}

// Single instances belong to their world: a second world finds or makes its own, and the
// first world's quit does not shut the other's down.
TEST_F(SingletonFixture, EachWorldHasItsOwnInstance) {
  auto& placed = w.CreateObject("Managers").AddComponent<GameManager>();
  // Constructing a World makes it the current one, which is why the accessor below no longer sees
  // the instance placed in w.
  World other;
  GameManager* made = GameManager::Instance();  // the newest world is current
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, &placed);
  EXPECT_EQ(&made->gameObject().world(), &other);
  w.Quit();
  EXPECT_EQ(GameManager::Instance(), made);
  {
    // Makes w current for this block only, so the accessor answers for the world that has quit
    // while other is still running.
    World::Scope scope(w);
    LogCapture log;
    EXPECT_EQ(GameManager::Instance(), nullptr);  // that world has quit
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Singleton] Instance 'GameManager' already destroyed. Returning null."));
  }
}
