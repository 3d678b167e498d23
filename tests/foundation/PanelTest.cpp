/*
 * Checks how panels show and hide, and in what order they report it, first on plain panels and
 * then on the screen blocker, whose hide is delayed by a fade. BuildPanel makes each panel from a
 * template so that its fields are set before its creation step, and PanelOf fetches the component
 * from the copy. Callbacks and event listeners write into one Journal, so their order can be
 * compared as a single list. Plain panels change state within the call, while the blocker tests
 * step frames up to and past its 0.3 s wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/GenericPanel.h"
#include "game/foundation/InformationPanel.h"
#include "game/foundation/ScreenBlocker.h"

using namespace engine;

namespace {

// At this step the blocker's 0.3 s is 18 frames: 17 are still short of it at about 0.283 s.
constexpr float kFrame = 1 / 60.f;

// A panel with its own Hide, to see that callers go through the virtual slot.
struct RecordingPanel : GenericPanel {
  // Must be set before the first Hide, which uses it without a null check.
  std::vector<std::string>* journal = nullptr;
  void Hide(std::function<void()> onCompleted) override {
    journal->push_back("RecordingPanel.Hide");
    GenericPanel::Hide(std::move(onCompleted));
  }
};

// Plain pointers to objects the world owns: they dangle once those are destroyed. close stays null
// unless a close button was asked for.
struct Built {
  GameObject* root = nullptr;
  GameObject* content = nullptr;
  Button* close = nullptr;
};

// Builds a panel the way a scene does: fields set before the creation step runs.
template <class P>
Built BuildPanel(World& w, bool withClose, bool withAnimator, bool contentVisible = true,
                 std::vector<std::string>* journal = nullptr) {
  Built b;
  auto prefab = MakePrefab("Panel", [&](GameObject& root) {
    // Left out on request, to see what a panel does when its scene has no Animator.
    if (withAnimator) root.AddComponent<Animator>();
    auto& panel = root.AddComponent<P>();
    GameObject& content = root.CreateChild("Content");
    content.SetActive(contentVisible);
    panel.content = &content;
    // Only RecordingPanel has this field. A plain if would not compile for the other panel types.
    if constexpr (std::is_same_v<P, RecordingPanel>) panel.journal = journal;
    if (withClose) {
      b.close = &content.CreateChild("Close").AddComponent<Button>();
      panel.closeButton = b.close;
    }
    b.content = &content;
  });
  b.root = w.Instantiate(prefab);
  return b;
}

// The panel must be of type P, since a failed lookup would be dereferenced as null.
template <class P>
P& PanelOf(const Built& b) {
  return *b.root->GetComponent<P>();
}

struct Journal {
  std::vector<std::string> lines;
  // The returned function keeps a pointer to this journal, so the journal must stay in place as
  // long as a panel can call it; the text is copied.
  std::function<void()> Note(std::string what) {
    return [this, what] { lines.push_back(what); };
  }
};

}  // namespace

struct PanelFixture : ::testing::Test {
  World w;
  Journal j;
  void SetUp() override { w.Tick(kFrame); }
};

TEST_F(PanelFixture, StartsHiddenWhateverTheSceneSays) {
  // The content is built visible, so only the panel itself can have hidden it.
  Built b = BuildPanel<InformationPanel>(w, false, false, /*contentVisible=*/true);
  w.Tick(kFrame);
  EXPECT_FALSE(b.content->activeSelf());
  EXPECT_FALSE(PanelOf<InformationPanel>(b).isShown());
}

TEST_F(PanelFixture, ShowShowsContentThenCallsBackThenRaisesShownEveryTime) {
  Built b = BuildPanel<InformationPanel>(w, false, false);
  auto& panel = PanelOf<InformationPanel>(b);
  panel.onPanelShown.AddListener(j.Note("shown"));
  bool shownDuringCallback = false;
  panel.Show([&] {
    // Recorded inside the callback: the state and the content must both have changed before
    // onCompleted runs, and the event comes after it.
    shownDuringCallback = panel.isShown() && b.content->activeSelf();
    j.lines.push_back("completed");
  });
  EXPECT_TRUE(shownDuringCallback);
  EXPECT_TRUE(panel.isShown());
  EXPECT_TRUE(b.content->activeSelf());
  panel.Show(j.Note("completed"));  // no test of the current state
  EXPECT_EQ(j.lines, (std::vector<std::string>{"completed", "shown", "completed", "shown"}));
}

TEST_F(PanelFixture, HideHidesContentCallsBackWhileStillShownThenRaisesHidden) {
  Built b = BuildPanel<InformationPanel>(w, false, false);
  auto& panel = PanelOf<InformationPanel>(b);
  panel.Show(nullptr);
  panel.onPanelHidden.AddListener(
      [&] { j.lines.push_back(panel.isShown() ? "hidden:shown" : "hidden:not shown"); });
  // The callback still reads isShown() as true, while listeners of onPanelHidden read false. Code
  // that depends on the final state belongs in the event.
  panel.Hide(
      [&] { j.lines.push_back(std::string("completed:") + (panel.isShown() ? "shown" : "not shown")); });
  EXPECT_FALSE(b.content->activeSelf());
  EXPECT_FALSE(panel.isShown());
  EXPECT_EQ(j.lines, (std::vector<std::string>{"completed:shown", "hidden:not shown"}));
}

TEST_F(PanelFixture, HidingHiddenPanelCallsNothing) {
  Built b = BuildPanel<InformationPanel>(w, false, false);
  auto& panel = PanelOf<InformationPanel>(b);
  panel.onPanelHidden.AddListener(j.Note("hidden"));
  // Three cases end in one line: a Hide before the first Show does nothing, the Hide after Show
  // raises the event with a null callback, and the repeated Hide drops its callback.
  panel.Hide(j.Note("completed"));
  panel.Show(nullptr);
  panel.Hide(nullptr);
  panel.Hide(j.Note("completed again"));
  EXPECT_EQ(j.lines, (std::vector<std::string>{"hidden"}));
}

TEST_F(PanelFixture, CloseButtonHidesThroughTheSubclassHide) {
  Built b = BuildPanel<RecordingPanel>(w, true, false, true, &j.lines);
  auto& panel = PanelOf<RecordingPanel>(b);
  panel.Show(nullptr);
  w.Tick(kFrame);
  b.close->Press();
  // The single entry also shows that the panel's initial hiding does not go through the virtual
  // Hide.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"RecordingPanel.Hide"}));
  EXPECT_FALSE(panel.isShown());
  EXPECT_FALSE(b.content->activeSelf());
}

TEST_F(PanelFixture, ShowWithoutContentIsReportedAndDoesNothing) {
  GameObject& g = w.CreateObject("Bare");
  // On a shown object the creation step runs inside this call, so it must cope with content still
  // being null.
  auto& panel = g.AddComponent<InformationPanel>();
  panel.onPanelShown.AddListener(j.Note("shown"));
  // Starts capturing after the panel is made, so the one error counted below comes from Show.
  LogCapture log;
  panel.Show(j.Note("completed"));
  EXPECT_FALSE(panel.isShown());
  EXPECT_TRUE(j.lines.empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
}

TEST_F(PanelFixture, SubscribersBelongToTheirOwnPanel) {
  Built a = BuildPanel<InformationPanel>(w, false, false);
  Built b = BuildPanel<InformationPanel>(w, false, false);
  PanelOf<InformationPanel>(a).onPanelShown.AddListener(j.Note("a shown"));
  PanelOf<InformationPanel>(b).Show(nullptr);
  EXPECT_TRUE(j.lines.empty());
  EXPECT_EQ(PanelOf<InformationPanel>(b).onPanelShown.Count(), 1u);  // the starting empty one
}

// ---------------------------------------------------------------- screen blocker

struct BlockerFixture : PanelFixture {
  Built b;
  ScreenBlocker* blocker = nullptr;
  Animator* animator = nullptr;
  void SetUp() override {
    // The base goes first because it runs the world's opening frame; the blocker is built after
    // it.
    PanelFixture::SetUp();
    b = BuildPanel<ScreenBlocker>(w, false, true);
    blocker = &PanelOf<ScreenBlocker>(b);
    animator = b.root->GetComponent<Animator>();
    blocker->onPanelHidden.AddListener(j.Note("hidden"));
  }
  int Fadeouts() const {
    int n = 0;
    // The comparison adds 1 for a fade-out trigger and 0 for other history entries.
    for (auto& c : animator->history()) n += c.what == "trigger:fadeout";
    return n;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w.Tick(kFrame);
  }
};

TEST_F(BlockerFixture, InstanceIsSetOnCreationAndShowSetsNoTrigger) {
  // Set during creation, before the blocker has had a frame of its own.
  EXPECT_EQ(ScreenBlocker::Instance.get(), blocker);
  blocker->Show(nullptr);
  EXPECT_TRUE(b.content->activeSelf());
  EXPECT_TRUE(animator->history().empty());
}

TEST_F(BlockerFixture, HideFadesAtOnceAndHidesPointThreeSecondsLater) {
  blocker->Show(nullptr);
  blocker->Hide(j.Note("completed"));
  EXPECT_EQ(Fadeouts(), 1);
  // Frame 17 is the last one before the limit: the trigger was set at once, but content, state and
  // callbacks must not have changed yet.
  Frames(17);
  EXPECT_TRUE(b.content->activeSelf());
  EXPECT_TRUE(blocker->isShown());
  EXPECT_TRUE(j.lines.empty());
  Frames(1);  // 0.3 s
  EXPECT_FALSE(b.content->activeSelf());
  EXPECT_FALSE(blocker->isShown());
  EXPECT_EQ(j.lines, (std::vector<std::string>{"completed", "hidden"}));
}

TEST_F(BlockerFixture, HideOnHiddenBlockerStillFadesButCallsNothing) {
  // The trigger is set without looking at the state. The shown check comes only with the delayed
  // hide, which then drops the callback.
  blocker->Hide(j.Note("completed"));
  EXPECT_EQ(Fadeouts(), 1);
  Frames(30);
  EXPECT_TRUE(j.lines.empty());
}

TEST_F(BlockerFixture, SecondHideWithinFadeFadesTwiceAndItsCallbackIsDropped) {
  blocker->Show(nullptr);
  blocker->Hide(j.Note("first"));
  Frames(6);
  // Each call starts its own wait. The first ends at frame 18 and hides the panel; the second ends
  // at frame 24, finds it hidden and drops its callback.
  blocker->Hide(j.Note("second"));
  EXPECT_EQ(Fadeouts(), 2);
  Frames(30);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"first", "hidden"}));
}

TEST_F(BlockerFixture, ShowDuringFadeIsUndoneByThePendingHide) {
  blocker->Show(nullptr);
  blocker->Hide(j.Note("completed"));
  Frames(6);
  // Show does not cancel the wait already running, so the content goes away again at frame 6 + 12
  // = 18, counted from the Hide.
  blocker->Show(nullptr);
  EXPECT_TRUE(b.content->activeSelf());
  Frames(12);  // 0.3 s after the hide request
  EXPECT_FALSE(b.content->activeSelf());
  EXPECT_FALSE(blocker->isShown());
  EXPECT_EQ(j.lines, (std::vector<std::string>{"completed", "hidden"}));
}

TEST_F(BlockerFixture, DelayedHideIsLostWhenBlockerIsHiddenOrDestroyedDuringFade) {
  blocker->Show(nullptr);
  blocker->Hide(j.Note("completed"));
  Frames(3);
  // Deactivating the root ends the pending wait for good. Activating it again does not resume it,
  // so the blocker stays shown and the callback is lost.
  b.root->SetActive(false);
  Frames(3);
  b.root->SetActive(true);
  Frames(30);
  EXPECT_TRUE(blocker->isShown());
  EXPECT_TRUE(j.lines.empty());

  blocker->Hide(j.Note("completed"));
  w.Destroy(b.root);
  Frames(30);
  // The static reference clears itself when the object is destroyed, so callers must test it
  // before use.
  EXPECT_FALSE(ScreenBlocker::Instance);
  EXPECT_TRUE(j.lines.empty());
}

TEST_F(PanelFixture, BlockerWithoutStateMachineInSceneGetsOneAndStillHides) {
  Built bare = BuildPanel<ScreenBlocker>(w, false, /*withAnimator=*/false);
  auto& blocker = PanelOf<ScreenBlocker>(bare);
  // The builder added none, so the blocker supplied this one itself during creation.
  ASSERT_NE(bare.root->GetComponent<Animator>(), nullptr);
  blocker.Show(nullptr);
  blocker.Hide(j.Note("completed"));
  for (int i = 0; i < 18; ++i) w.Tick(kFrame);
  EXPECT_FALSE(blocker.isShown());
  EXPECT_EQ(j.lines, (std::vector<std::string>{"completed"}));
}

TEST_F(PanelFixture, BlockerCloseButtonFadesOut) {
  Built withClose = BuildPanel<ScreenBlocker>(w, true, true);
  auto& blocker = PanelOf<ScreenBlocker>(withClose);
  blocker.Show(nullptr);
  // Pressed before the panel has had a frame, so the button must be wired without waiting for
  // Start. The blocker is still shown right after the press, which means the button takes the
  // delayed Hide.
  withClose.close->Press();
  EXPECT_TRUE(blocker.isShown());
  for (int i = 0; i < 18; ++i) w.Tick(kFrame);
  EXPECT_FALSE(blocker.isShown());
}
