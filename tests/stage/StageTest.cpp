/*
 * Checks a stage from its creation to the stop of its last performer, driving it with pointer
 * events, button presses, direct calls and simulated frames. StageFixture copies a template into a
 * container and counts the stage's stop reports; HorrorFixture adds the options for the dark
 * performer. The usual order is copy, one frame for the start, a second for the row to rise, then
 * a drop and one more frame before the new performer plays. Results are read from the stage's
 * lists and selections, its clock and the log, which many tests clear just before the step they
 * examine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageFixtures.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace engine;
using scene_test::TickFor;

namespace {

constexpr float kDt = 1 / 60.f;

// A stage copied from a small template onto a canvas, as the game-wide manager does it.
struct StageFixture : scene_test::WorldTest {
  // w has to come before canvas, and canvas before stageContainer, since each initialiser uses the
  // member declared above it.
  World& w = *world;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  GameObject& stageContainer = canvas.gameObject().CreateChild("StageContainer");
  Stage* stage = nullptr;
  // Counts the stop reports of every stage that Make has copied in the current test, not just the
  // latest one.
  int allStopped = 0;

  void SetUp() override {
    Random::InitState(77);
    stageContainer.AddComponent<RectTransform>().Stretch();
  }

  // Copies the template; its start runs in the next frame.
  Stage& Make(stagefx::StageOptions o = {}) {
    stage = w.Instantiate<Stage>(stagefx::MakeStagePrefab(o), &stageContainer);
    // Attached before the first frame, so a report made as early as the stage's start would be
    // counted too.
    stage->onStopAllLoops.AddListener([this] { ++allStopped; });
    return *stage;
  }
  // Copies, starts and lets the whole row rise.
  Stage& MakeRisen(stagefx::StageOptions o = {}) {
    // After the start frame, a second is enough for the default row: the last of seven characters
    // begins at 0.6 s and arrives at 0.8 s.
    Make(o);
    w.Tick(kDt);
    TickFor(w, 1.f);
    return *stage;
  }
  // Takes a slot number from 1 to the row's length; at() throws when the row is empty or shorter.
  IdleGuy& Guy(int slot) { return *stage->IdleGuyList().at(static_cast<size_t>(slot - 1)); }
  LoopIcon& Icon(int id) {
    return *stage->gameObject().Find("Tray/Icon " + std::to_string(id))->GetComponent<LoopIcon>();
  }
  Conductor& Clock() { return *stage->GetConductor(); }
  Beatboxer& Performer(size_t k) { return *stage->CurrentBeatboxers().at(k); }
  LoopControlPopup& Popup() { return *stage->loopControlPopup; }
  // Looks the button up by its object name under the popup's frame and presses it directly,
  // without a pointer event, so this works whether or not the popup is shown.
  void PressPopup(const char* button) {
    Popup().gameObject().Find(std::string("Content/Frame/") + button)->GetComponent<Button>()->Press();
  }
  // Drags the icon onto the slot's character through real pointer events.
  void DropOn(int iconId, int slot) {
    scene_test::Drag(w, scene_test::CenterOf(Icon(iconId).gameObject()),
                     scene_test::CenterOf(Guy(slot).gameObject()));
  }
  // Drops and runs the frame in which the new performer starts.
  Beatboxer& Play(int iconId, int slot) {
    // The drop must succeed, because the new performer is taken from the back of the list. The
    // frame between the two lets it start and report ready to the clock.
    DropOn(iconId, slot);
    w.Tick(kDt);
    return *stage->CurrentBeatboxers().back();
  }
  void TapPerformer(Beatboxer& b) { scene_test::Tap(w, scene_test::CenterOf(b.gameObject())); }
};

// ---------------------------------------------------------------- creation, start, the row

TEST_F(StageFixture, CreationWiresTheSceneAndStartSetsUpTheClock) {
  // Everything checked before the first frame is set during the copy itself. The row is still
  // empty then, because spawning waits for the stage's start.
  Stage& s = Make();
  EXPECT_EQ(Stage::Instance.get(), &s);
  ASSERT_NE(s.GetConductor(), nullptr);
  EXPECT_EQ(s.GetConductor(), s.GetComponent<Conductor>());
  // The background is picked at random from two sprites, so either one is right.
  EXPECT_TRUE(s.bgImage->sprite == s.bgSprites[0] || s.bgImage->sprite == s.bgSprites[1]);
  EXPECT_EQ(s.IdleGuyPositionNeedSpawn(), Stage::kNoHorrorSlot);
  EXPECT_TRUE(s.IdleGuyList().empty());

  w.Tick(kDt);
  EXPECT_FLOAT_EQ(Clock().tempo, 120);
  EXPECT_FLOAT_EQ(Clock().beatsPerLoop, 4);
  // Follows from the tempo: 60 s / 120 beats gives 0.5 s a beat, so a loop of 4 beats lasts 2 s.
  EXPECT_FLOAT_EQ(Clock().beatLength, 0.5f);
  EXPECT_EQ(Clock().stopAllLoopButton.get(), s.stopAllLoopButton.get());
  EXPECT_FALSE(Clock().isPlaying);

  // A newer stage takes over Instance; a destroyed one reads as absent.
  Stage* first = &s;
  // This replaces the fixture's stage pointer, while first and s still refer to the older stage,
  // which stays alive.
  Make();
  EXPECT_EQ(Stage::Instance.get(), stage);
  EXPECT_NE(Stage::Instance.get(), first);
  w.Destroy(&stage->gameObject());
  w.Tick(kDt);
  // Instance does not fall back to the older stage, although that one still exists.
  EXPECT_FALSE(Stage::Instance);
}

TEST_F(StageFixture, RowSlotsNamesIdsRiseDelaysAndHeights) {
  Make();
  w.Tick(kDt);
  // Seven slots 220 apart, centred on 0: the first lies at -(7 - 1) / 2 * 220 = -660.
  const float xs[] = {-660, -440, -220, 0, 220, 440, 660};
  ASSERT_EQ(stage->IdleGuyList().size(), 7u);
  for (int slot = 1; slot <= 7; ++slot) {
    IdleGuy& g = Guy(slot);
    SCOPED_TRACE(slot);
    EXPECT_EQ(g.gameObject().name(), "IdleGuy " + std::to_string(slot));
    EXPECT_EQ(g.ID, slot);
    EXPECT_EQ(g.gameObject().parent(), &stage->guysContainer->gameObject());
    // The row is spawned in the start frame but still lies at its starting height of -1000, as no
    // rise has moved it yet.
    EXPECT_EQ(g.GetComponent<RectTransform>()->anchoredPosition(), Vec2(xs[slot - 1], -1000));
    EXPECT_FLOAT_EQ(g.DelayBlowUp(), 0.1f * static_cast<float>(slot - 1));
    const Vec2 place = g.PerformingPosition();
    EXPECT_EQ(place.x, xs[slot - 1]);
    // The height is random within 500 to 549 and differs by slot, so later checks compare with
    // PerformingPosition and not with a fixed number.
    EXPECT_GE(place.y, 500);
    EXPECT_LE(place.y, 549);
    EXPECT_EQ(place.y, static_cast<float>(static_cast<int>(place.y)));  // whole units
  }
  // Left to right, 0.1 s apart, 0.2 s each.
  TickFor(w, 0.25f);
  // At 0.25 s slot 1 has finished its 0.2 s rise, while slot 7 does not set off before 0.6 s.
  EXPECT_EQ(Guy(1).GetComponent<RectTransform>()->anchoredPosition(), Guy(1).PerformingPosition());
  EXPECT_EQ(Guy(7).GetComponent<RectTransform>()->anchoredPosition().y, -1000);
  // This brings the total to 0.85 s, just past the 0.8 s at which slot 7 arrives.
  TickFor(w, 0.6f);
  for (int slot = 1; slot <= 7; ++slot)
    EXPECT_EQ(Guy(slot).GetComponent<RectTransform>()->anchoredPosition(), Guy(slot).PerformingPosition());
}

TEST_F(StageFixture, OtherSlotCountsAndSpacingsStayCentred) {
  // The expected places follow (i - (n - 1) / 2) * space. With n = 4 and space = 220 the first is
  // -1.5 * 220 = -330, so an even count has no character at 0.
  struct Case {
    int n;
    float space;
    std::vector<float> xs;
  } cases[] = {{5, 300, {-600, -300, 0, 300, 600}}, {4, 220, {-330, -110, 110, 330}}, {1, 220, {0}}};
  for (const Case& c : cases) {
    stagefx::StageOptions o;
    o.totalGuys = c.n;
    // Kept equal to the number of slots, because a row with fewer templates than slots is not
    // spawned at all.
    o.guyTemplates = c.n;
    o.spaceBetweenGuys = c.space;
    Make(o);
    w.Tick(kDt);
    ASSERT_EQ(stage->IdleGuyList().size(), c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i)
      EXPECT_EQ(stage->IdleGuyList()[i]->PerformingPosition().x, c.xs[i]);
    w.Destroy(&stage->gameObject());
  }
}

TEST_F(StageFixture, SixTemplatesForSevenSlotsGiveAnEmptyRowAndStillComplete) {
  stagefx::StageOptions o;
  o.guyTemplates = 6;
  Make(o);
  w.Tick(kDt);
  // One template short empties the whole row; the six that exist are not used for a partial one.
  EXPECT_TRUE(stage->IdleGuyList().empty());
  EXPECT_EQ(stage->guysContainer->gameObject().children().size(), 0u);
  for (auto& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  int completed = 0;
  stage->SpawnIdleGuys([&] { ++completed; });
  // The completion still runs, exactly once, so whatever waits for the row goes on even when there
  // is none.
  EXPECT_EQ(completed, 1);
  stage->SpawnIdleGuys(nullptr);  // an absent completion is fine
  EXPECT_TRUE(stage->IdleGuyList().empty());
}

TEST_F(StageFixture, CompletionComesInsideTheCallBeforeAnyRise) {
  Make();
  w.Tick(kDt);
  bool below = false;
  stage->totalGuys = 7;
  stage->SpawnIdleGuys([&] {
    // Evaluated inside the completion, so it records where the last character stood at that moment
    // and not after the call has returned.
    below = stage->IdleGuyList().back()->GetComponent<RectTransform>()->anchoredPosition().y == -1000;
  });
  EXPECT_TRUE(below);
  // A second spawn adds to the row and does not replace it: seven from the stage's start and seven
  // from this call.
  EXPECT_EQ(stage->IdleGuyList().size(), 14u);
}

// ---------------------------------------------------------------- drag and drop

TEST_F(StageFixture, ADropTurnsTheCharacterIntoAPerformerThatStartsTheClock) {
  MakeRisen();
  LoopIcon& icon = Icon(1);
  // Read before the drag so that the return to the tray can be compared with where the icon began.
  const Vec2 trayPlace = icon.OriginalPosition();
  IdleGuy& guy = Guy(3);
  log.Clear();
  DropOn(1, 3);
  // With the log just cleared, the first line shows that the character was entered before the drag
  // ended. That order matters, since entering is what selects the drop target.
  EXPECT_EQ(log.Texts().at(0), "GameManager => HandlePointerEnter_IdleGuy 3");
  EXPECT_TRUE(log.Contains("Stage => HandleEndDrag_LoopIcon()"));
  EXPECT_TRUE(log.Contains("Drop Loop 1 to  guy 3"));
  EXPECT_TRUE(log.Contains("LoopIcon 1  =>  Disable()"));
  EXPECT_EQ(guy.loopSeletionUI.get(), &icon);
  EXPECT_FALSE(guy.isShown);
  EXPECT_FALSE(guy.image->enabled());
  EXPECT_FALSE(icon.enable);
  EXPECT_EQ(icon.transform().position(), Vec3(trayPlace.x, trayPlace.y, 0));  // back at once
  // A successful drop clears both selections, so that a later pointer move over the row is not
  // taken for a drag.
  EXPECT_EQ(stage->SelectedLoopIcon(), nullptr);
  EXPECT_EQ(stage->SelectedIdleGuy(), nullptr);

  ASSERT_EQ(stage->CurrentBeatboxers().size(), 1u);
  Beatboxer& b = Performer(0);
  EXPECT_EQ(b.gameObject().name(), "Beatboxer 1(Clone)");
  // The performer becomes a sibling of the character it replaces, which lets both share the same
  // anchored position.
  EXPECT_EQ(b.gameObject().parent(), guy.gameObject().parent());
  EXPECT_EQ(b.GetComponent<RectTransform>()->anchoredPosition(), guy.PerformingPosition());
  EXPECT_EQ(b.IdleGuy(), &guy);
  EXPECT_EQ(b.SelectedLoopIcon(), &icon);
  EXPECT_FALSE(Clock().isPlaying);  // it reports ready on its start

  w.Tick(kDt);
  EXPECT_TRUE(log.Contains("GameManager => HandleBeatboxerReadyToPerform()"));
  EXPECT_TRUE(Clock().isPlaying);
  EXPECT_TRUE(b.audioSource_1->isPlaying());
  // The stop-all button's blocking picture goes away once the clock runs and comes back when
  // everything has stopped.
  EXPECT_FALSE(stage->stopAllLoopButton->blockImage->gameObject().activeSelf());
}

TEST_F(StageFixture, ALaterPerformerJoinsAtTheNextBoundary) {
  MakeRisen();
  Beatboxer& first = Play(1, 1);
  // Half a second into a 2 s loop, so the next boundary is well ahead and the second performer has
  // to wait for it.
  TickFor(w, 0.5f);
  Beatboxer& second = Play(2, 2);
  EXPECT_TRUE(first.audioSource_1->isPlaying());
  EXPECT_FALSE(second.audioSource_1->isPlaying());
  // Runs frames until the loop index changes, which stops at the first frame of the new loop
  // however long the wait was.
  for (const long long loop = Clock().LoopIndex(); Clock().LoopIndex() == loop;) w.Tick(kDt);
  EXPECT_TRUE(second.audioSource_1->isPlaying());
  // In the new loop the first performer plays from its second source, so its first source alone
  // would not show that it goes on.
  EXPECT_TRUE(first.audioSource_2->isPlaying());
}

TEST_F(StageFixture, ADropOnNoCharacterGlidesBackAndClearsTheSelection) {
  MakeRisen();
  LoopIcon& icon = Icon(2);
  const Vec2 place = icon.OriginalPosition();
  // The release point lies on no character, so the drag ends with an icon selected and no target.
  scene_test::Drag(w, scene_test::CenterOf(icon.gameObject()), {960, 300});
  EXPECT_EQ(stage->SelectedLoopIcon(), nullptr);
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  EXPECT_TRUE(icon.enable);
  // Still on its way after 0.15 s and exactly back after 0.35 s. A drop that succeeds puts the
  // icon back at once instead.
  TickFor(w, 0.15f);
  EXPECT_NE(icon.transform().position().xy(), place);
  TickFor(w, 0.2f);
  EXPECT_EQ(icon.transform().position().xy(), place);
}

TEST_F(StageFixture, AMissingTemplateLogsAndLeavesTheSelectionAndTheIcon) {
  stagefx::StageOptions o;
  // Adds an icon 5 for which the stage has no performer template, so the lookup by ID fails after
  // the drop was accepted.
  o.iconIds = {1, 2, 3, 4, 5};
  MakeRisen(o);
  LoopIcon& icon = Icon(5);
  IdleGuy& guy = Guy(2);
  // Taken before the drop, as this is where the icon is expected to stay.
  const Vec2 dropPoint = scene_test::CenterOf(guy.gameObject());
  DropOn(5, 2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot get the Beatbox Prefab with ID = 5"));
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  // Unlike a drop on empty ground, this failure clears nothing: both selections stay set, and the
  // icon and the character remain as they were.
  EXPECT_EQ(stage->SelectedLoopIcon(), &icon);
  EXPECT_EQ(stage->SelectedIdleGuy(), &guy);
  EXPECT_TRUE(icon.enable);
  EXPECT_TRUE(guy.isShown);
  TickFor(w, 0.5f);
  EXPECT_EQ(icon.transform().position().xy(), dropPoint);  // stays where it was dropped
}

TEST_F(StageFixture, ATemplateWithoutAPerformerGivesTheCharacterAndIconBack) {
  Make();
  // Index 0 is the template for ID 1. The replacement can be copied but carries no Beatboxer, so
  // the failure shows only after the copy has been made.
  stage->beatboxerPrefabs[0] =
      MakePrefab("Empty", [](GameObject& root) { root.AddComponent<RectTransform>(); });
  w.Tick(kDt);
  TickFor(w, 1.f);
  DropOn(1, 4);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot get the Beatbox Prefab with ID = 1"));
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  EXPECT_TRUE(Icon(1).enable);
  // Gives the character time to come back to its place; its state is checked only after the wait.
  TickFor(w, 0.5f);
  EXPECT_TRUE(Guy(4).isShown);
  EXPECT_EQ(Guy(4).GetComponent<RectTransform>()->anchoredPosition(), Guy(4).PerformingPosition());
  // Seven children are the seven characters alone, so the copy without a performer has been
  // removed from the container.
  EXPECT_EQ(stage->guysContainer->gameObject().children().size(), 7u);
  // Shows that the first failure left the icon usable: it can be dragged again, and it fails in
  // the same way.
  DropOn(1, 5);  // the same again on another character
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  EXPECT_EQ(log.Count("Cannot get the Beatbox Prefab with ID = 1"), 2);
}

TEST_F(StageFixture, PointerOverCharactersWithoutADragDoesNothing) {
  MakeRisen();
  log.Clear();
  // Entering a character counts only while an icon is being dragged. With no icon selected it
  // neither logs, highlights nor selects.
  EventSystem::PointerMove(w, scene_test::CenterOf(Guy(3).gameObject()));
  EventSystem::PointerMove(w, {960, 900});
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(Guy(3).GetComponent<Animator>()->GetBool("HighLight"));
  EXPECT_EQ(stage->SelectedIdleGuy(), nullptr);
}

TEST_F(StageFixture, EnterHighlightsAndAnyExitClearsTheTarget) {
  MakeRisen();
  LoopIcon& icon = Icon(1);
  PointerEventData d;
  // Stands in for the start of a drag, so the enter and exit handlers can be called one by one in
  // an order a real pointer would not give.
  stage->SetDraggingLoopUI(&icon);
  Guy(3).OnPointerEnter(d);
  EXPECT_EQ(stage->SelectedIdleGuy(), &Guy(3));
  EXPECT_TRUE(Guy(3).GetComponent<Animator>()->GetBool("HighLight"));
  Guy(2).OnPointerExit(d);  // not the target, and still it clears it
  EXPECT_EQ(stage->SelectedIdleGuy(), nullptr);
  EXPECT_TRUE(log.Contains("GameManager => HandlePointerExit_IdleGuy 2"));
  // Target and highlight are separate: the exit from character 2 cleared the target, but character
  // 3 stays lit until its own exit.
  EXPECT_TRUE(Guy(3).GetComponent<Animator>()->GetBool("HighLight"));
  Guy(3).OnPointerExit(d);
  EXPECT_FALSE(Guy(3).GetComponent<Animator>()->GetBool("HighLight"));
  // A drag that ends with nothing selected moves nothing.
  stage->HandleEndDrag_LoopIcon();
  stage->HandleEndDrag_LoopIcon();
  EXPECT_EQ(stage->SelectedLoopIcon(), nullptr);
}

TEST_F(StageFixture, ADisabledIconCannotBeDroppedAgain) {
  MakeRisen();
  // Icon 1 is now disabled, and stays so for as long as its performer is on stage.
  Play(1, 1);
  LoopIcon& icon = Icon(1);
  const Vec3 place = icon.transform().position();
  DropOn(1, 2);
  EXPECT_EQ(stage->CurrentBeatboxers().size(), 1u);
  EXPECT_TRUE(Guy(2).isShown);
  // The refused icon has not moved at all, so there is no glide back to wait for.
  EXPECT_EQ(icon.transform().position(), place);
}

// ---------------------------------------------------------------- stop all

TEST_F(StageFixture, StopAllWalksFromLastToFirstAndReportsOnce) {
  MakeRisen();
  Play(1, 1);
  Play(2, 2);
  Play(3, 3);
  ASSERT_EQ(stage->CurrentBeatboxers().size(), 3u);
  log.Clear();
  stage->stopAllLoopButton->GetComponent<Button>()->Press();
  std::vector<std::string> walk;
  // rfind with position 0 tests for a prefix, which keeps only the lines of the walk and skips
  // those the performers log in between.
  for (auto& t : log.Texts())
    if (t.rfind("GameManager => StopAllLoops", 0) == 0) walk.push_back(t);
  // The first line gives the count and the others the index visited. The list is empty afterwards;
  // going from the back means that removing a performer does not shift the ones still to be
  // visited.
  EXPECT_EQ(walk,
            (std::vector<std::string>{"GameManager => StopAllLoops(3)", "GameManager => StopAllLoops 2",
                                      "GameManager => StopAllLoops 1", "GameManager => StopAllLoops 0"}));
  EXPECT_EQ(log.Count("Beatboxer() =>  StopPerforming()"), 3);
  // Three performers stopped but one report: it comes when the list has become empty, not for each
  // performer.
  EXPECT_EQ(allStopped, 1);
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  EXPECT_FALSE(Clock().isPlaying);
  EXPECT_TRUE(stage->stopAllLoopButton->blockImage->gameObject().activeSelf());
  // Characters and icons come back some time after the stop, so their state is read after 1.1 s.
  // Seven children then show that the performers are gone.
  TickFor(w, 1.1f);
  for (int slot = 1; slot <= 3; ++slot) EXPECT_TRUE(Guy(slot).isShown);
  for (int id = 1; id <= 3; ++id) EXPECT_TRUE(Icon(id).enable);
  EXPECT_EQ(stage->guysContainer->gameObject().children().size(), 7u);
}

TEST_F(StageFixture, StopAllWithNoPerformersOnlyLogsTheCount) {
  MakeRisen();
  log.Clear();
  stage->StopAllLoops();
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"GameManager => StopAllLoops(0)"});
  // The report needs a performer to have stopped; an empty stage sends none.
  EXPECT_EQ(allStopped, 0);
}

TEST_F(StageFixture, AStopAllBeforeANewPerformerStartedKeepsIt) {
  MakeRisen();
  Play(1, 1);
  DropOn(2, 2);  // not started yet: it cannot stop
  stage->StopAllLoops();
  // Only the started performer has stopped. The one left in the list keeps it from being empty, so
  // no report follows yet.
  EXPECT_EQ(stage->CurrentBeatboxers().size(), 1u);
  EXPECT_EQ(allStopped, 0);
  w.Tick(kDt);  // it starts and restarts the clock
  EXPECT_TRUE(Clock().isPlaying);
  stage->StopAllLoops();
  EXPECT_EQ(allStopped, 1);
}

// ---------------------------------------------------------------- popup: mute, solo, stop

TEST_F(StageFixture, TapOpensThePopupAtThePerformerAndMuteToggles) {
  MakeRisen();
  Beatboxer& a = Play(1, 5);
  log.Clear();
  TapPerformer(a);
  EXPECT_TRUE(log.Contains("Stage => HandleClickOnBeatboxer 5"));
  EXPECT_EQ(stage->SelectedBeatboxer(), &a);
  EXPECT_TRUE(Popup().isShown());
  // Only x is compared, as the popup follows the performer sideways to slot 5; its height is not
  // checked here.
  EXPECT_EQ(Popup().frame->position().x, a.transform().position().x);
  PressPopup("Mute");
  EXPECT_TRUE(a.IsMuted());
  EXPECT_FALSE(Popup().isShown());
  // A choice closes the popup, so the performer has to be tapped again before the next press.
  TapPerformer(a);
  PressPopup("Mute");
  EXPECT_FALSE(a.IsMuted());
}

TEST_F(StageFixture, SoloCombinations) {
  MakeRisen();
  Beatboxer& a = Play(1, 1);
  Beatboxer& b = Play(2, 2);
  Beatboxer& c = Play(3, 3);
  // Reads the three mute states afresh at each call, in the order a, b, c.
  auto muted = [&] { return std::vector<bool>{a.IsMuted(), b.IsMuted(), c.IsMuted()}; };
  using M = std::vector<bool>;

  TapPerformer(a);
  PressPopup("Solo");  // A solo mutes B and C
  EXPECT_TRUE(a.IsSolo());
  EXPECT_EQ(muted(), (M{false, true, true}));
  TapPerformer(a);
  PressPopup("Solo");  // A again: B and C back
  EXPECT_FALSE(a.IsSolo());
  EXPECT_EQ(muted(), (M{false, false, false}));

  TapPerformer(b);
  PressPopup("Mute");
  TapPerformer(b);
  PressPopup("Solo");  // solo on a muted performer unmutes it and mutes the others
  EXPECT_EQ(muted(), (M{true, false, true}));

  TapPerformer(c);
  PressPopup("Solo");  // a second solo: C unmuted, A and B muted, B keeps its flag
  EXPECT_EQ(muted(), (M{true, true, false}));
  EXPECT_TRUE(b.IsSolo());
  EXPECT_TRUE(c.IsSolo());
  TapPerformer(c);
  PressPopup("Solo");  // leaving solo unmutes everyone else, B's flag notwithstanding
  EXPECT_EQ(muted(), (M{false, false, false}));
  EXPECT_TRUE(b.IsSolo());
}

TEST_F(StageFixture, ThePopupLightsTheTappedPerformersMuteAndSoloAndFollowsTheirChanges) {
  MakeRisen();
  // The two lights are optional parts of the popup, so the test makes its own and hands them over
  // before the first tap.
  GameObject& muteLit = Popup().gameObject().CreateChild("MuteLit");
  GameObject& soloLit = Popup().gameObject().CreateChild("SoloLit");
  Popup().muteLit = &muteLit;
  Popup().soloLit = &soloLit;
  Beatboxer& a = Play(1, 1);
  Beatboxer& b = Play(2, 2);
  Beatboxer& c = Play(3, 3);
  auto lit = [&] { return std::pair{muteLit.activeSelf(), soloLit.activeSelf()}; };
  using L = std::pair<bool, bool>;

  TapPerformer(a);
  EXPECT_EQ(lit(), (L{false, false}));
  // a is muted by its own button first. The solo on b then finds it muted already and mutes c as
  // well, so both show the mute light.
  PressPopup("Mute");
  TapPerformer(b);
  PressPopup("Solo");  // b solo: a and c muted
  struct Case {
    Beatboxer* tapped;
    L shown;  // mute, solo
  } cases[] = {{&a, {true, false}}, {&b, {false, true}}, {&c, {true, false}}};
  // The order matters: c comes last, so its popup is the one left open for the checks that follow.
  for (const Case& k : cases) {
    TapPerformer(*k.tapped);
    EXPECT_EQ(lit(), k.shown) << k.tapped->IdleGuy()->ID;
  }
  // c's popup is open: its own change shows at once, another performer's does not.
  ASSERT_TRUE(Popup().isShown());
  c.UnMute();
  EXPECT_EQ(lit(), (L{false, false}));
  a.UnMute();
  // Ending b's solo unmutes the others, and c is not muted by then. The open popup belongs to c,
  // so nothing on it changes.
  b.HandleToggleSoloButton();
  EXPECT_EQ(lit(), (L{false, false}));
  c.HandleToggleSoloButton();
  EXPECT_EQ(lit(), (L{false, true}));
}

TEST_F(StageFixture, PopupStopOfTheLastPerformerStopsTheClockAndReports) {
  MakeRisen();
  Beatboxer& a = Play(1, 1);
  TapPerformer(a);
  PressPopup("Stop");
  EXPECT_FALSE(a.active);
  EXPECT_FALSE(Popup().isShown());
  // As the only performer has gone, a single stop from the popup ends the same way as stop-all:
  // the clock halts and one report is sent.
  EXPECT_FALSE(Clock().isPlaying);
  EXPECT_EQ(allStopped, 1);
  EXPECT_EQ(stage->SelectedBeatboxer(), &a);  // kept until the performer is gone

  TickFor(w, 1.1f);
  EXPECT_EQ(stage->SelectedBeatboxer(), nullptr);
  // Opened by hand, since there is no performer left to tap.
  Popup().Show(Vec2{960, 540});
  log.Clear();
  PressPopup("Mute");  // no live performer: ignored, the popup stays open
  EXPECT_TRUE(Popup().isShown());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(StageFixture, ControlValuesOutsideTheThreeStillHideThePopup) {
  MakeRisen();
  Beatboxer& a = Play(1, 1);
  TapPerformer(a);
  // 7 is none of mute, solo and stop. The popup closes all the same, and the performer goes on
  // unchanged.
  Popup().onControlRequest.Invoke(static_cast<LoopControlPopup::ControlType>(7));
  EXPECT_FALSE(Popup().isShown());
  EXPECT_TRUE(a.active);
  EXPECT_FALSE(a.IsMuted());
}

TEST_F(StageFixture, AStageWithoutItsOptionalPartsStillPlays) {
  stagefx::StageOptions o;
  o.stopAllButton = false;
  o.popup = false;
  o.exitButton = false;
  o.background = false;
  MakeRisen(o);
  // The tempo of 120 in the other tests comes by way of the stop-all button; without that button
  // the clock runs at its own 200.
  EXPECT_FLOAT_EQ(Clock().tempo, 200);  // no button: the clock keeps its defaults
  Beatboxer& a = Play(1, 1);
  EXPECT_TRUE(Clock().isPlaying);
  TapPerformer(a);
  // The tap still selects the performer even though there is no popup to open.
  EXPECT_EQ(stage->SelectedBeatboxer(), &a);
  stage->StopAllLoops();
  EXPECT_EQ(allStopped, 1);
}

// ---------------------------------------------------------------- horror placement

struct HorrorFixture : StageFixture {
  // Options for a stage that can receive the dark performer: its template and the horror icon,
  // with ID 20, must both be present.
  static stagefx::StageOptions Stage2() {
    stagefx::StageOptions o;
    o.name = "Stage 2";
    o.darkPerformer = true;
    o.horrorLoopIconId = 20;
    return o;
  }
};

TEST_F(HorrorFixture, TheDarkPerformerTakesTheChosenSlot) {
  Make(Stage2());
  // Must come before the first frame, because the stage's start reads the slot and places the
  // performer right after spawning the row.
  stage->SetUp(4);
  LoopIcon& horror = *stage->horrorLoopIcon;
  log.Clear();
  w.Tick(kDt);  // start: spawn, then place
  EXPECT_TRUE(log.Contains("Stage => SpawnTheBeatboxerForHorrorMode()"));
  IdleGuy& guy = Guy(4);
  EXPECT_FALSE(guy.isShown);
  EXPECT_FALSE(guy.image->enabled());
  EXPECT_FALSE(horror.enable);
  EXPECT_EQ(horror.transform().position().xy(), horror.OriginalPosition());  // dimmed, not moved
  ASSERT_EQ(stage->CurrentBeatboxers().size(), 1u);
  Beatboxer& dark = Performer(0);
  EXPECT_EQ(dark.gameObject().name(), "DarkBeatboxer(Clone)");
  EXPECT_EQ(dark.GetComponent<RectTransform>()->anchoredPosition(), guy.PerformingPosition());
  EXPECT_EQ(dark.IdleGuy(), &guy);
  EXPECT_EQ(dark.SelectedLoopIcon(), &horror);
  // A normal drop clears both selections. Placement by the stage's start does not, which is why
  // the pointer move further down highlights a character without any drag.
  EXPECT_EQ(stage->SelectedIdleGuy(), &guy);  // the selection is left set
  EXPECT_EQ(stage->SelectedLoopIcon(), &horror);

  w.Tick(kDt);
  EXPECT_TRUE(Clock().isPlaying);
  TickFor(w, 1.f);
  EXPECT_FALSE(guy.isShown);  // the character rose with its picture off and stays out

  // With the selection still set, a pointer over any shown character highlights it.
  EventSystem::PointerMove(w, scene_test::CenterOf(Guy(2).gameObject()));
  EXPECT_TRUE(Guy(2).GetComponent<Animator>()->GetBool("HighLight"));
  EXPECT_EQ(stage->SelectedIdleGuy(), &Guy(2));
  // Takes the pointer off the row again before the performer is stopped.
  EventSystem::PointerMove(w, {960, 900});

  // Stopped directly and not through the popup: being the last one, it still causes the single
  // report, and later its character and icon return.
  dark.StopPerforming();
  EXPECT_EQ(allStopped, 1);
  TickFor(w, 0.7f);
  EXPECT_TRUE(horror.enable);
  EXPECT_TRUE(guy.isShown);
  EXPECT_EQ(guy.GetComponent<RectTransform>()->anchoredPosition(), guy.PerformingPosition());
}

TEST_F(HorrorFixture, FailedChecksLogAndLeaveAPlainPlayableStage) {
  // Each case breaks one condition of the placement. The icon is checked before the info line is
  // logged, so that case alone lacks the line, and the six-template case alone has no row.
  struct Case {
    const char* what;
    int slot;
    const char* error;
    bool logsInfoLine;
    bool rowSpawned;
  } cases[] = {
      {"no horror icon", 4, "Stage => SpawnTheBeatboxerForHorrorMode() => NO horror Icon ....", false, true},
      {"19 templates", 4, "Cannot get the BLACK Beatbox... ", true, true},
      {"slot 0", 0, "idleGuyPositionNeedSpawn WRONG postion... ", true, true},
      {"slot 8", 8, "idleGuyPositionNeedSpawn WRONG postion... ", true, true},
      {"slot -3", -3, "idleGuyPositionNeedSpawn WRONG postion... ", true, true},
      {"six character templates", 4, "The Idle Guys not ready......", true, false},
      {"slot without a character", 4, "Cannot get the Idle Guy that player selected from Normal mode... ",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stagefx::StageOptions o = Stage2();
    const std::string what = c.what;
    if (what == "no horror icon") o.horrorLoopIconId = 0;
    if (what == "19 templates") {
      o.darkPerformer = false;
      o.performerTemplates = 19;
    }
    if (what == "six character templates") o.guyTemplates = 6;
    Make(o);
    // Index 3 is slot 4, the slot asked for. The template can be copied but has no character on
    // it, and it must be swapped before the start frame spawns the row.
    if (what == "slot without a character")
      stage->idleGuyPrefabs[3] =
          MakePrefab("NoGuy", [](GameObject& root) { root.AddComponent<RectTransform>(); });
    stage->SetUp(c.slot);
    log.Clear();
    w.Tick(kDt);
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
    EXPECT_EQ(log.Contains(LogLevel::Info, "Stage => SpawnTheBeatboxerForHorrorMode()"), c.logsInfoLine);
    int errors = 0;
    for (auto& l : log.lines()) errors += l.level == LogLevel::Error;
    // Exactly one error means that the checks end at the first one that fails.
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(stage->CurrentBeatboxers().empty());
    EXPECT_FALSE(Clock().isPlaying);
    // The slot without a character still takes up an entry, so the list has seven there too.
    EXPECT_EQ(stage->IdleGuyList().size(), c.rowSpawned ? 7u : 0u);
    if (c.rowSpawned) {
      TickFor(w, 1.f);
      Play(1, 1);  // a plain stage 2 that plays
      EXPECT_EQ(stage->CurrentBeatboxers().size(), 1u);
      EXPECT_TRUE(Clock().isPlaying);
    }
    // The frame after this completes the removal, so the next case begins without the old stage.
    w.Destroy(&stage->gameObject());
    w.Tick(kDt);
  }
}

TEST_F(HorrorFixture, TheMarkerMeansNoDarkPerformer) {
  Make(Stage2());
  // The marker is the one value that skips placement quietly; an ordinary number out of range,
  // such as 0 or 8, logs an error instead.
  stage->SetUp(Stage::kNoHorrorSlot);
  w.Tick(kDt);
  EXPECT_FALSE(log.Contains("Stage => SpawnTheBeatboxerForHorrorMode()"));
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  EXPECT_TRUE(stage->horrorLoopIcon->enable);
}

}  // namespace
