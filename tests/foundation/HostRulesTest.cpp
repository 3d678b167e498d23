// The host behaviour the foundation relies on, seen through real frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace engine;

namespace {
// Writes its life-cycle calls to a shared journal so that order can be compared across objects.
// seenOnAwake tells when Awake ran: -1 means not yet, 0 before the builder set its value, and the
// builder's number after it.
struct Moments : Component {
  std::vector<std::string>* journal = nullptr;
  std::string tag;
  int setByBuilder = 0;
  int seenOnAwake = -1;
  void Note(const std::string& what) {
    // The journal may be null: on a shown object Awake runs inside AddComponent, before a test can
    // set the field.
    if (journal) journal->push_back(tag + "." + what);
  }
  void Awake() override {
    seenOnAwake = setByBuilder;
    Note("Awake");
  }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnApplicationQuit() override { Note("Quit"); }
};
}  // namespace

TEST(HostRules, TemplateCopyRunsCreationAfterBuilderAndStartBeforeFirstUpdate) {
  World w;
  std::vector<std::string> journal;
  auto prefab = MakePrefab("Thing", [&](GameObject& root) {
    auto& m = root.AddComponent<Moments>();
    m.journal = &journal;
    m.tag = "root";
    // Awake must wait until the builder is done to see this 7; had it run inside AddComponent, it
    // would have seen 0.
    m.setByBuilder = 7;
    auto& c = root.CreateChild("Child").AddComponent<Moments>();
    c.journal = &journal;
    c.tag = "child";
  });
  GameObject* copy = w.Instantiate(prefab);
  EXPECT_EQ(copy->name(), "Thing(Clone)");
  EXPECT_EQ(copy->GetComponent<Moments>()->seenOnAwake, 7);
  // Both Awakes ran inside Instantiate, parent before child, while Start waits for the first
  // frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"root.Awake", "child.Awake"}));
  journal.clear();
  w.Tick(0.01f);
  // Start runs on both objects before Update runs on either, so an Update may rely on what another
  // object's Start set up.
  EXPECT_EQ(journal, (std::vector<std::string>{"root.Start", "child.Start", "root.Update", "child.Update"}));
}

TEST(HostRules, AddComponentRunsCreationAtOnceOnlyOnShownObjects) {
  World w;
  std::vector<std::string> journal;
  auto& shown = w.CreateObject("Shown").AddComponent<Moments>();
  EXPECT_EQ(shown.seenOnAwake, 0);  // ran inside AddComponent
  GameObject& hidden = w.CreateObject("Hidden");
  hidden.SetActive(false);
  auto& later = hidden.AddComponent<Moments>();
  // Fields can still be set here because the object is hidden; Awake comes with SetActive(true),
  // at once and without a frame.
  later.journal = &journal;
  later.tag = "later";
  EXPECT_TRUE(journal.empty());
  hidden.SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"later.Awake"}));
}

TEST(HostRules, DestructionWaitsForFrameEndAndLookupSkipsDoomedAndHidden) {
  World w;
  GameObject& a = w.CreateObject("A");
  auto& first = a.AddComponent<Moments>();
  GameObject& parent = w.CreateObject("Parent");
  // Made before C on purpose: once shown it is found ahead of C, so hiding alone kept it out of
  // the earlier lookups.
  auto& underHidden = parent.CreateChild("B").AddComponent<Moments>();
  parent.SetActive(false);
  GameObject& c = w.CreateObject("C");
  auto& third = c.AddComponent<Moments>();

  EXPECT_EQ(w.FindObjectOfType<Moments>(), &first);
  Ref<Moments> firstRef(&first);
  w.Destroy(&a);
  EXPECT_TRUE(firstRef);                             // still alive in this frame
  EXPECT_EQ(w.FindObjectOfType<Moments>(), &third);  // neither doomed nor hidden
  w.Tick(0.01f);
  EXPECT_FALSE(firstRef);
  parent.SetActive(true);
  EXPECT_EQ(w.FindObjectOfType<Moments>(), &underHidden);
}

TEST(HostRules, SceneLoadKeepsOnlyMarkedTopLevelObjects) {
  World w;
  GameObject& kept = w.CreateObject("Kept");
  GameObject& parent = w.CreateObject("Parent");
  GameObject& child = parent.CreateChild("Child");
  w.DontDestroyOnLoad(kept);
  w.DontDestroyOnLoad(child);  // detaches to top level first
  // These references turn false when their object dies, so they can be tested after the load where
  // a raw pointer would dangle.
  Ref<GameObject> keptRef(&kept), parentRef(&parent), childRef(&child);
  // A null builder is accepted and gives an empty scene. The old objects are gone when the call
  // returns, with no tick needed.
  w.LoadScene(nullptr);
  EXPECT_TRUE(keptRef);
  EXPECT_TRUE(childRef);
  EXPECT_FALSE(parentRef);
  EXPECT_EQ(child.parent(), nullptr);
}

TEST(HostRules, QuitNotifiesEveryComponent) {
  World w;
  std::vector<std::string> journal;
  auto& a = w.CreateObject("A").AddComponent<Moments>();
  a.journal = &journal;
  a.tag = "a";
  // Placed on a child, to show that the notice reaches below the top level.
  auto& b = w.CreateObject("B").CreateChild("B1").AddComponent<Moments>();
  b.journal = &journal;
  b.tag = "b";
  w.Quit();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Quit", "b.Quit"}));
}

namespace {
// Both pointers are kept across the waits, so the world and the list must outlive the routine.
Routine ReadDeltas(World* w, std::vector<float>* out) {
  out->push_back(w->deltaTime());
  co_await NextFrame{};
  out->push_back(w->deltaTime());
  co_await WaitSeconds{0.05f};
  out->push_back(w->deltaTime());
}
}  // namespace

TEST(HostRules, RoutinesSeeTheScaledDeltaOfTheCurrentFrame) {
  World w;
  auto& owner = w.CreateObject("Owner").AddComponent<Moments>();
  w.setTimeScale(2);
  w.Tick(0.01f);
  std::vector<float> deltas;
  // The routine runs up to its first wait inside this call, so it reads the last tick's delta,
  // 0.01 x 2 = 0.02. The next tick gives 0.04 and starts the wait, which 0.02 + 0.03 = 0.05 then
  // completes.
  owner.StartCoroutine(ReadDeltas(&w, &deltas));
  w.Tick(0.02f);
  w.Tick(0.01f);  // 0.02 scaled: not yet 0.05 since the wait began
  EXPECT_EQ(deltas.size(), 2u);
  w.Tick(0.015f);  // 0.05 reached
  EXPECT_EQ(deltas, (std::vector<float>{0.02f, 0.04f, 0.03f}));
}
