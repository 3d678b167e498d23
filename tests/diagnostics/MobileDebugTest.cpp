/*
 * Drives the on-screen debug panel inside a World: builds it from a prefab, ticks frames, presses
 * its buttons, then looks at the log text and at whether the content is active. Creation hides the
 * content; the first tick hides it once more and connects the buttons, so tests that need a
 * working button or a lasting Show tick first. The static accessor finds the scene's panel or
 * makes a bare one, and a surplus panel removes itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/AdDebugger.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/diagnostics/MobileDebug.h"

using namespace engine;

namespace {
// Plain pointers into objects the world owns. Those for parts that were not built stay null, and
// none may be used after its object is destroyed.
struct Panel {
  MobileDebug* debug = nullptr;
  GameObject* root = nullptr;
  GameObject* content = nullptr;
  Text* text = nullptr;
  Button* close = nullptr;
  Button* clear = nullptr;
  Button* adDebugger = nullptr;
};

// The panel as a scene sets it up; buttons sit outside the content so they stay pressable.
Panel BuildPanel(World& w, bool withText = true, bool withButtons = true) {
  Panel p;
  auto prefab = MakePrefab("MobileDebug", [&](GameObject& root) {
    auto& d = root.AddComponent<MobileDebug>();
    p.content = &root.CreateChild("Content");
    d.content = p.content;
    if (withText) {
      p.text = &p.content->CreateChild("Log").AddComponent<Text>();
      d.logText = p.text;
    }
    if (withButtons) {
      p.close = &root.CreateChild("Close").AddComponent<Button>();
      p.clear = &root.CreateChild("Clear").AddComponent<Button>();
      p.adDebugger = &root.CreateChild("AdDebugger").AddComponent<Button>();
      d.closeButton = p.close;
      d.clearButton = p.clear;
      d.adDebuggerButton = p.adDebugger;
    }
  });
  // The builder runs inside this call and before the creation callbacks, so the panel already has
  // its content to hide, and p gets pointers to the live objects.
  p.root = w.Instantiate(prefab);
  p.debug = p.root->GetComponent<MobileDebug>();
  return p;
}
}  // namespace

struct MobileDebugFixture : ::testing::Test {
  World w;
};

TEST_F(MobileDebugFixture, LinesGoAfterALineFeed) {
  Panel p = BuildPanel(w);
  w.Tick(0.02f);
  LogCapture log;
  MobileDebug::Instance()->Log("A");
  MobileDebug::Instance()->Log("B");
  EXPECT_EQ(p.text->text, "\nA\nB");
  EXPECT_TRUE(log.lines().empty());  // nothing reaches the host's log
}

TEST_F(MobileDebugFixture, ClearButtonEmptiesTheLog) {
  Panel p = BuildPanel(w);
  w.Tick(0.02f);
  p.debug->Log("old");
  p.clear->Press();
  EXPECT_EQ(p.text->text, "");
  p.debug->Log("A");
  // Clearing leaves no trace of earlier lines, and the first line after it gets its leading line
  // feed again.
  EXPECT_EQ(p.text->text, "\nA");
}

TEST_F(MobileDebugFixture, StartsHiddenAndStartHidesAgain) {
  Panel p = BuildPanel(w);
  EXPECT_FALSE(p.content->activeSelf());  // saved visible, hidden on creation
  p.debug->Show();
  EXPECT_TRUE(p.content->activeSelf());
  w.Tick(0.02f);
  EXPECT_FALSE(p.content->activeSelf());  // start hides it again
  p.debug->Show();
  // Start runs only once, so this second tick leaves the panel shown.
  w.Tick(0.02f);
  EXPECT_TRUE(p.content->activeSelf());
}

TEST_F(MobileDebugFixture, CloseHidesAndLeavesHiddenPanelHidden) {
  Panel p = BuildPanel(w);
  w.Tick(0.02f);
  p.close->Press();
  EXPECT_FALSE(p.content->activeSelf());
  p.debug->Show();
  p.debug->Log("kept while shown");
  p.close->Press();
  EXPECT_FALSE(p.content->activeSelf());
  // Hiding only deactivates the content; the text survives it.
  EXPECT_EQ(p.text->text, "\nkept while shown");
}

TEST_F(MobileDebugFixture, AdDebuggerButtonOpensTheServiceView) {
  Panel p = BuildPanel(w);
  w.Tick(0.02f);
  p.adDebugger->Press();  // no service yet: nothing happens
  int opened = 0;
  AdDebugger::open = [&] { ++opened; };
  p.adDebugger->Press();
  EXPECT_EQ(opened, 1);
}

TEST_F(MobileDebugFixture, ButtonsAreWiredOnceOnStart) {
  Panel p = BuildPanel(w);
  int opened = 0;
  AdDebugger::open = [&] { ++opened; };
  p.adDebugger->Press();  // before start: not wired yet
  EXPECT_EQ(opened, 0);
  // Several ticks, so that connecting the button on each frame would show up as three openings
  // from one press.
  for (int i = 0; i < 3; ++i) w.Tick(0.02f);
  p.adDebugger->Press();
  EXPECT_EQ(opened, 1);
}

TEST_F(MobileDebugFixture, MissingFieldsMakeEveryOperationANoOp) {
  Panel p = BuildPanel(w, /*withText=*/false, /*withButtons=*/false);
  w.Tick(0.02f);
  LogCapture log;
  p.debug->Log("A");
  // The content is still set here, so Show works; only the text and the buttons are missing.
  p.debug->Show();
  EXPECT_TRUE(p.content->activeSelf());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(MobileDebugFixture, AccessorMakesABarePanelWhenSceneHasNone) {
  LogCapture log;
  MobileDebug* made = MobileDebug::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "MobileDebug (Singleton)");
  made->Log("A");
  // A panel made by the accessor has no content or text, so these calls must cope with null
  // fields.
  made->Show();
  made->Hide();
  w.Tick(0.02f);
  EXPECT_EQ(MobileDebug::Instance(), made);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(MobileDebugFixture, SecondPanelRemovesItselfButStillHidesItsContent) {
  Panel first = BuildPanel(w);
  Panel second = BuildPanel(w);
  // A Ref turns false once its object is destroyed, whereas second.root would be left dangling.
  Ref<GameObject> secondRoot(second.root);
  // Checked before the tick: removal waits for the end of the frame, and until then an unhidden
  // duplicate would be visible.
  EXPECT_FALSE(second.content->activeSelf());
  w.Tick(0.02f);
  EXPECT_FALSE(secondRoot);
  EXPECT_EQ(MobileDebug::Instance(), first.debug);
}
