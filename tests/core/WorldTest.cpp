#include <gtest/gtest.h>

#include <memory>

#include "Probe.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

using namespace engine;
using Journal = std::vector<std::string>;

TEST(World, AddComponentAwakesAtOnceAndStartsBeforeFirstUpdate) {
  Journal j;  // outlives the world, which reports OnDestroy into it
  World w;
  auto& g = w.CreateObject("A");
  g.AddComponent<Probe>(&j, "a");
  EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
  w.Tick(0.016f);
  EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST(World, TemplateCopyRunsCreationAfterBuilderAndNamesClone) {
  Journal j;  // outlives the world, which reports OnDestroy into it
  World w;
  int fieldSeenInAwake = -1;
  struct Holder : Component {
    int value = 0;
    int* seen = nullptr;
    void Awake() override { *seen = value; }
  };
  auto prefab = MakePrefab("Thing", [&](GameObject& root) {
    auto& h = root.AddComponent<Holder>();
    h.seen = &fieldSeenInAwake;
    h.value = 7;  // set on the template, before creation runs
    j.push_back("built");
    root.CreateChild("Child").AddComponent<Probe>(&j, "child");
  });
  GameObject* copy = w.Instantiate(prefab);
  EXPECT_EQ(copy->name(), "Thing(Clone)");
  EXPECT_EQ(fieldSeenInAwake, 7);
  EXPECT_EQ(j, (Journal{"built", "child.Awake", "child.OnEnable"}));
}

TEST(World, HiddenTemplateAwakesOnlyWhenShown) {
  Journal j;  // outlives the world, which reports OnDestroy into it
  World w;
  auto prefab = MakePrefab("P", [&](GameObject& root) {
    root.AddComponent<Probe>(&j, "p");
    root.SetActive(false);
  });
  GameObject* g = w.Instantiate(prefab);
  w.Tick(0.1f);
  EXPECT_TRUE(j.empty());
  g->SetActive(true);
  EXPECT_EQ(j, (Journal{"p.Awake", "p.OnEnable"}));
  w.Tick(0.1f);
  EXPECT_EQ(j.back(), "p.Update");
}

TEST(World, DestructionAtEndOfFrameAndLiveness) {
  Journal j;  // outlives the world, which reports OnDestroy into it
  World w;
  auto& g = w.CreateObject("A");
  auto& p = g.AddComponent<Probe>(&j, "a");
  Ref<Probe> ref(&p);
  Ref<GameObject> gref(&g);
  w.Tick(0.1f);
  w.Destroy(&g);
  EXPECT_TRUE(ref);  // still there until the frame ends
  EXPECT_EQ(w.FindObjectOfType<Probe>(), nullptr);
  w.Tick(0.1f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(gref);
  EXPECT_EQ(j.back(), "a.OnDestroy");
}

TEST(World, DelayedDestroyHappensInFrameWhoseTimeHasCome) {
  World w;
  auto& g = w.CreateObject("A");
  Ref<GameObject> ref(&g);
  w.Destroy(&g, 1.0f);
  for (int i = 0; i < 9; ++i) w.Tick(0.1f);
  EXPECT_TRUE(ref);
  w.Tick(0.1f);
  EXPECT_FALSE(ref);
}

TEST(World, UpdateOrderInsideOneFrame) {
  Journal j;  // outlives the world, which reports OnDestroy into it
  World w;
  auto& g = w.CreateObject("A");
  g.AddComponent<Probe>(&j, "a");
  w.Tick(0.1f);
  j.clear();
  // A component added during an update starts next frame, before its first update.
  struct Spawner : Component {
    Journal* j;
    bool done = false;
    explicit Spawner(Journal* jj) : j(jj) {}
    void Update() override {
      if (done) return;
      done = true;
      gameObject().world().CreateObject("B").AddComponent<Probe>(j, "b");
    }
  };
  g.AddComponent<Spawner>(&j);
  w.Tick(0.1f);
  w.Tick(0.1f);
  EXPECT_EQ(j, (Journal{"a.Update", "b.Awake", "b.OnEnable", "b.Start", "a.Update", "b.Update"}));
}

TEST(World, DisabledComponentNeitherStartsNorUpdates) {
  Journal j;  // outlives the world, which reports OnDestroy into it
  World w;
  auto& p = w.CreateObject("A").AddComponent<Probe>(&j, "a");
  p.setEnabled(false);
  w.Tick(0.1f);
  EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  p.setEnabled(true);
  w.Tick(0.1f);
  EXPECT_EQ(j.back(), "a.Update");
  EXPECT_EQ(j[j.size() - 2], "a.Start");
}

TEST(World, FindObjectOfTypeSkipsHiddenObjects) {
  World w;
  auto& hidden = w.CreateObject("H");
  hidden.AddComponent<Probe>();
  hidden.SetActive(false);
  EXPECT_EQ(w.FindObjectOfType<Probe>(), nullptr);
  auto& shown = w.CreateObject("S").AddComponent<Probe>();
  EXPECT_EQ(w.FindObjectOfType<Probe>(), &shown);
}

TEST(World, LoadSceneKeepsOnlyMarkedObjects) {
  World w;
  auto& keep = w.CreateObject("Parent").CreateChild("Keep");
  w.DontDestroyOnLoad(keep);
  EXPECT_EQ(keep.parent(), nullptr);
  Ref<GameObject> keepRef(&keep);
  Ref<GameObject> parentRef(w.FindObject("Parent"));
  w.LoadScene([](World& world) { world.CreateObject("Fresh"); });
  EXPECT_TRUE(keepRef);
  EXPECT_FALSE(parentRef);
  EXPECT_NE(w.FindObject("Fresh"), nullptr);
}

TEST(World, QuitNotifiesComponentsAndHooks) {
  Journal j;  // outlives the world, which reports OnDestroy into it
  World w;
  w.CreateObject("A").AddComponent<Probe>(&j, "a");
  bool hook = false;
  w.onQuit.push_back([&] { hook = true; });
  w.Quit();
  EXPECT_EQ(j.back(), "a.Quit");
  EXPECT_TRUE(hook);
}

TEST(World, TransformWorldPositionFollowsParentScale) {
  World w;
  auto& parent = w.CreateObject("P");
  parent.transform().setLocalPosition({100, 50, 0});
  parent.transform().setLocalScale({2, 2, 1});
  auto& child = parent.CreateChild("C");
  child.transform().setLocalPosition({10, 10, 3});
  EXPECT_EQ(child.transform().position(), Vec3(120, 70, 3));
  child.transform().setPosition({0, 0, 0});
  EXPECT_EQ(child.transform().localPosition(), Vec3(-50, -25, 0));
}

TEST(World, FindObjectByPath) {
  World w;
  auto& a = w.CreateObject("A");
  a.CreateChild("X").CreateChild("B");
  w.CreateObject("B");
  EXPECT_EQ(w.FindObject("A/B")->parent()->name(), "X");
  EXPECT_EQ(w.FindObject("B")->parent()->name(), "X");  // first in hierarchy order
  EXPECT_EQ(w.FindObject("A/Missing"), nullptr);
}

TEST(World, CurrentIsTheNewestLivingWorldWhateverOrderTheyEnd) {
  auto older = std::make_unique<World>();
  auto newer = std::make_unique<World>();
  EXPECT_EQ(&World::Current(), newer.get());
  older.reset();
  EXPECT_EQ(&World::Current(), newer.get());
}

// The shown state is kept per object, so every way of changing it must reach the subtree.
TEST(World, ShownStateFollowsShowHideAndReparent) {
  World w;
  GameObject& a = w.CreateObject("A");
  GameObject& b = a.CreateChild("B");
  GameObject& c = b.CreateChild("C");
  GameObject& other = w.CreateObject("Other");
  auto shown = [&] {
    return std::vector<bool>{a.activeInHierarchy(), b.activeInHierarchy(), c.activeInHierarchy(),
                             other.activeInHierarchy()};
  };
  struct Step {
    const char* what;
    std::function<void()> apply;
    std::vector<bool> expected;
  };
  const Step steps[] = {
      {"hide the top", [&] { a.SetActive(false); }, {false, false, false, true}},
      {"hide a child under a hidden top", [&] { b.SetActive(false); }, {false, false, false, true}},
      {"show the top again: the hidden child keeps its subtree hidden", [&] { a.SetActive(true); },
       {true, false, false, true}},
      {"move the leaf out to a shown object", [&] { c.SetParent(&other); }, {true, false, true, true}},
      {"hide the new parent", [&] { other.SetActive(false); }, {true, false, false, false}},
      {"move the leaf to the top level", [&] { c.SetParent(nullptr); }, {true, false, true, false}},
      {"move the hidden child under the hidden object", [&] { b.SetParent(&other); }, {true, false, true, false}},
      {"show both", [&] { other.SetActive(true), b.SetActive(true); }, {true, true, true, true}},
  };
  for (const Step& s : steps) {
    s.apply();
    EXPECT_EQ(shown(), s.expected) << s.what;
  }
  GameObject& late = b.CreateChild("Late");
  EXPECT_TRUE(late.activeInHierarchy());
  other.SetActive(false);
  EXPECT_FALSE(late.activeInHierarchy());
  EXPECT_FALSE(w.CreateObject("Under", &late).activeInHierarchy());
}

// Lookups are remembered per type: the answer must change when the components do.
TEST(World, ComponentLookupFollowsAddedAndDestroyedComponents) {
  struct Base : Component {};
  struct Derived : Base {};
  struct Unrelated : Component {};
  World w;
  GameObject& g = w.CreateObject("G");
  EXPECT_EQ(g.GetComponent<Base>(), nullptr);  // a miss is remembered too
  Derived& d = g.AddComponent<Derived>();
  EXPECT_EQ(g.GetComponent<Base>(), &d);
  EXPECT_EQ(g.GetComponent<Derived>(), &d);
  EXPECT_EQ(g.GetComponent<Unrelated>(), nullptr);
  Unrelated& u = g.AddComponent<Unrelated>();
  EXPECT_EQ(g.GetComponent<Unrelated>(), &u);
  Base& later = g.AddComponent<Base>();
  EXPECT_EQ(g.GetComponent<Base>(), &d);  // still the first one
  w.Destroy(&d);
  w.Tick(0.016f);
  EXPECT_EQ(g.GetComponent<Base>(), &later);
  EXPECT_EQ(g.GetComponent<Derived>(), nullptr);
}

namespace {
// Draws from the random numbers, reads the pointer and waits in a routine, all through
// the static accessors, as the game does.
struct HostReader : Component {
  std::vector<int> draws;
  std::vector<double> resumedAt;
  Vec3 pointer;
  void Update() override {
    draws.push_back(Random::Range(0, 1000000));
    pointer = Input::mousePosition();
  }
  static Routine Wait(HostReader* self) {
    co_await WaitSeconds{1};
    self->resumedAt.push_back(self->gameObject().world().time());
  }
};
std::vector<int> Draws(uint32_t seed, int n) {
  World w;
  Random::InitState(seed);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::Range(0, 1000000));
  return out;
}
}  // namespace

// Each world reaches its own host from its frame, even while another world is the newest.
TEST(World, TwoWorldsKeepTheirOwnHostState) {
  auto older = std::make_unique<World>();
  Random::InitState(1);
  Input::SetMousePosition({10, 20});
  HostReader& a = older->CreateObject("A").AddComponent<HostReader>();
  older->Tick(0.5f);
  a.StartCoroutine(HostReader::Wait(&a));  // due at 1.5 s of its world's time

  World newer;
  Random::InitState(2);
  Input::SetMousePosition({30, 40});
  HostReader& b = newer.CreateObject("B").AddComponent<HostReader>();
  b.StartCoroutine(HostReader::Wait(&b));

  for (int i = 0; i < 3; ++i) older->Tick(0.5f);  // the newer world stays at time 0
  newer.Tick(0.25f);
  EXPECT_EQ(a.draws, Draws(1, 4));
  EXPECT_EQ(b.draws, Draws(2, 1));
  EXPECT_EQ(a.pointer, Vec3(10, 20, 0));
  EXPECT_EQ(b.pointer, Vec3(30, 40, 0));
  EXPECT_EQ(a.resumedAt, std::vector<double>{1.5});  // by its own world's time
  EXPECT_TRUE(b.resumedAt.empty());

  older.reset();  // its host goes with it; the other world's is untouched
  newer.Tick(1.0f);
  EXPECT_EQ(b.draws, Draws(2, 2));
  EXPECT_EQ(b.resumedAt, std::vector<double>{1.25});
}

// What the program sets before it makes its world is handed to that world; the next world
// starts from the defaults.
TEST(World, SettingsMadeBeforeTheWorldReachItAndANewWorldStartsClean) {
  Random::InitState(5);
  Input::SetMousePosition({1, 2});
  {
    World w;
    EXPECT_EQ(Input::mousePosition(), Vec3(1, 2, 0));
    EXPECT_EQ(Random::Range(0, 1000000), Draws(5, 1)[0]);
  }
  World fresh;
  EXPECT_EQ(Input::mousePosition(), Vec3(0, 0, 0));
  EXPECT_EQ(Random::Range(0, 1000000), Draws(0x5EED, 1)[0]);
}
