/*
 * Turns the live band into a MixCode and back again through simulated pointer input. CurrentCode
 * and ShareCurrent build on Capture. Play decodes and checks a code, raises rebuilding_ and starts
 * Rebuild, a routine spread over many frames that lowers the flag on each way out. Rebuild keeps a
 * fixed order: stage, skull, drops timed against the Conductor's loops, solo, mutes, then a second
 * Capture to compare the result with the code. The stage can close during a wait, so it is held in
 * a Ref and tested again afterwards.
 */
#include "game/flow/MixCodePlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Translations.h"
#include "engine/platform/Notice.h"
#include "engine/platform/ShareSheet.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenuPanel.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopControlPopup.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/Stage.h"

namespace {

LoopIcon* FindIcon(const Stage& stage, int id) {
  std::vector<LoopIcon*> icons;
  stage.gameObject().GetComponentsInChildren(icons, true);
  for (LoopIcon* icon : icons)
    if (icon->ID == id) return icon;
  return nullptr;
}

// Slots count from 1 and the list from 0, so slot 7 is index 6; a slot outside the list gives
// null.
IdleGuy* GuyInSlot(const Stage& stage, int slot) {
  const auto& guys = stage.IdleGuyList();
  return slot >= 1 && slot <= static_cast<int>(guys.size()) ? guys[static_cast<size_t>(slot - 1)].get() : nullptr;
}

// Matched by the character's ID, not by position in the list as GuyInSlot does. Inactive
// performers are passed over.
Beatboxer* PerformerInSlot(const Stage& stage, int slot) {
  for (const engine::Ref<Beatboxer>& ref : stage.CurrentBeatboxers()) {
    Beatboxer* b = ref.get();
    if (b && b->active && b->IdleGuy() && b->IdleGuy()->ID == slot) return b;
  }
  return nullptr;
}

// A drag from the tray onto a character, as the pointer would deliver it.
bool Drop(const Stage& stage, int soundId, int slot) {
  LoopIcon* icon = FindIcon(stage, soundId);
  IdleGuy* guy = GuyInSlot(stage, slot);
  // Checked before the first event, so a refused drop leaves no half-finished drag. True only
  // means that the events were sent, not that a performer started.
  if (!icon || !guy || !icon->enable || !guy->isShown) return false;
  engine::PointerEventData e;
  e.position = icon->transform().position().xy();
  e.pressPosition = e.position;
  e.dragging = true;
  icon->OnBeginDrag(e);
  e.position = guy->transform().position().xy();
  icon->OnDrag(e);
  // The pointer enters the character before the drag ends, so the release finds it already under
  // the pointer.
  guy->OnPointerEnter(e);
  icon->OnEndDrag(e);
  return true;
}

// A tap on a performer, then on one of the popup's buttons.
bool Tap(const Stage& stage, Beatboxer* performer, LoopControlPopup::ControlType control) {
  LoopControlPopup* popup = stage.loopControlPopup.get();
  if (!performer || !popup) return false;
  engine::PointerEventData e;
  e.position = performer->transform().position().xy();
  // Press() names no performer, so this click has to come first to tell the popup whose buttons
  // they are.
  performer->OnPointerClick(e);
  engine::Button* button = control == LoopControlPopup::MUTE   ? popup->muteButton.get()
                           : control == LoopControlPopup::SOLO ? popup->soloButton.get()
                                                               : popup->stopButton.get();
  if (!button) return false;
  button->Press();
  return true;
}

// An empty list never counts as spawned, even if totalGuys is 0 at that moment.
bool Spawned(const Stage* stage) {
  return stage && !stage->IdleGuyList().empty() &&
         static_cast<int>(stage->IdleGuyList().size()) == stage->totalGuys;
}

// The output frame of the clock's next boundary, from which the band plays as coded.
long long NextBoundaryFrame(const Conductor* clock) {
  // -1 stands for no boundary: there is no clock, or it is not running.
  if (!clock || !clock->isPlaying) return -1;
  const double next = clock->LoopStartTime() + engine::AudioSource::SnapToClock(clock->LoopLength());
  // Seconds times rate: at 48000 frames a second, a boundary at 2.5 s is frame 120000. Rounding
  // keeps a product just under a whole number from losing a frame.
  return std::llround(next * engine::AudioBackend::Current().ClockRate());
}

// Boundaries until the band is as coded, when the first performer (its next loop: qFirst)
// starts the clock and the others join after it.
int BoundariesNeeded(bool qFirst, const std::vector<char>& others) {
  if (others.empty()) return qFirst ? 1 : 0;
  // A performer with its second loop next must join one boundary before the last, and boundary 0
  // belongs to the first performer, so such a one needs at least 2. The first performer alternates
  // from boundary 0, so the total must be odd if its second loop is next and even if not. With
  // qFirst true and others {0, 1}, lower is 2, the parity is wrong, and the result is 3.
  const int lower = std::any_of(others.begin(), others.end(), [](char q) { return q != 0; }) ? 2 : 1;
  return lower % 2 == static_cast<int>(qFirst) ? lower : lower + 1;
}

}  // namespace

// Fills a local code and copies it to `out` only once it is valid, so `out` is untouched on false.
bool MixCodePlayer::Capture(const Stage& stage, int stageNumber, MixCode& out) {
  MixCode code;
  code.stage = stageNumber;
  const int spooky = stage.IdleGuyPositionNeedSpawn();
  if (spooky >= 1 && spooky <= MixCode::kSlots) code.spookySlot = spooky;
  for (const engine::Ref<Beatboxer>& ref : stage.CurrentBeatboxers()) {
    const Beatboxer* b = ref.get();
    if (!b || !b->active) continue;
    const IdleGuy* guy = b->IdleGuy();
    const LoopIcon* icon = b->SelectedLoopIcon();
    if (!guy || !icon || guy->ID < 1 || guy->ID > MixCode::kSlots) continue;
    MixCode::Performer& p = code.slots[static_cast<size_t>(guy->ID - 1)];
    p.sound = icon->ID;
    p.secondNext = b->IsFirsLoopPlayed();
    p.muted = b->IsMuted();
    p.solo = b->IsSolo();
  }
  if (!code.valid()) return false;
  out = code;
  return true;
}

std::string MixCodePlayer::CurrentCode() const {
  GameManager* gm = GameManager::Instance();
  Stage* stage = gm ? gm->CurrentStage() : nullptr;
  MixCode code;
  // Without a GameManager the stage is null too, so the test on `stage` also guards the use of gm.
  if (!stage || !Capture(*stage, gm->CurrentStageNumber(), code)) return {};
  const std::string text = code.Encode();
  engine::Log(engine::Format("MixCodePlayer => code {0} of stage {1}; as coded from output frame {2}", text,
                             code.stage, NextBoundaryFrame(stage->GetConductor())));
  return text;
}

void MixCodePlayer::ShareCurrent() {
  const std::string code = CurrentCode();
  if (code.empty()) {
    engine::Notice::Show(engine::Msg("Open a stage to share its mix"));
    return;
  }
  std::string text = engine::Tr("My Glimbo mix") + "\n" + engine::Format(engine::Tr("Mix code: {0}"), code);
  // The link carries the code after "mix=", the part Normalise picks out when the whole link is
  // pasted back.
  if (!pageAddress.empty())
    text += "\n" + pageAddress + "#mix=" + code;
  else
    text += "\n" + engine::Tr("Play it with \"Play a code\" on Glimbo's menu");
  engine::ShareSheet::Share(text);
}

void MixCodePlayer::Start() {
  if (!startCode.empty()) StartCoroutine(PlayStartCode());
}

engine::Routine MixCodePlayer::PlayStartCode() {
  // Rebuild hides the menu only if it is already shown; without this frame the menu could open
  // later, over the stage.
  co_await engine::NextFrame{};  // the menu has been shown
  Play(startCode);
}

// Leaves rebuilding_ alone: Play also reports a refusal here while another rebuild runs, so
// Rebuild has to lower the flag itself.
void MixCodePlayer::Fail(const std::string& text) {
  engine::LogWarning("MixCodePlayer => " + text);
  engine::Notice::Show(text, 6);
}

// True means that a rebuild has started; whether the band matches is only known when Rebuild ends.
bool MixCodePlayer::Play(const std::string& typed) {
  const std::string normal = MixCode::Normalise(typed);
  MixCode code;
  const MixCode::Error error = MixCode::Decode(normal, code);
  if (error != MixCode::Error::None) {
    Fail(MixCode::ErrorText(error));
    return false;
  }
  GameManager* gm = GameManager::Instance();
  auto has = [gm](int stage) {
    return stage <= static_cast<int>(gm->stragePrefabs.size()) && gm->stragePrefabs[static_cast<size_t>(stage - 1)];
  };
  // A spooky code needs two stages: the horror stage and the one the skull is dropped on. With
  // horrorStage 2 that is stage 1; with horrorStage 1 it is stage 2. The null test comes first
  // because `has` reads gm.
  if (!gm || !has(code.stage) || (code.spookySlot && (!has(gm->horrorStage == 1 ? 2 : 1) || code.stage != gm->horrorStage))) {
    Fail(engine::Msg("That mix code is for a stage this game does not have"));
    return false;
  }
  if (rebuilding_) {
    Fail(engine::Msg("A band is being rebuilt: wait a moment"));
    return false;
  }
  engine::Log("MixCodePlayer => rebuilding " + normal);
  // Raised before the routine starts, so that it cannot overwrite the routine's own lowering of
  // the flag.
  rebuilding_ = true;
  StartCoroutine(Rebuild(code));
  return true;
}

// Takes the code by value: the routine goes on after Play has returned and its local is gone.
engine::Routine MixCodePlayer::Rebuild(MixCode code) {
  GameManager* gm = GameManager::Instance();
  if (!gm) {
    rebuilding_ = false;
    co_return;
  }
  if (MainMenuPanel* menu = gm->mainMenuPanel.get(); menu && menu->isShown()) menu->Hide(nullptr);
  // The spooky variant is reached as a player reaches it: the skull, from another stage.
  gm->StartNewStage(code.spookySlot ? (gm->horrorStage == 1 ? 2 : 1) : code.stage);
  engine::Ref<Stage> stage = gm->CurrentStage();
  while (stage && !Spawned(stage.get())) co_await engine::NextFrame{};
  // The row rises one character after another; drops wait until all stand in place.
  co_await engine::WaitSeconds{1.0f};

  bool darkStays = false;
  if (code.spookySlot && stage) {
    const int slot = code.spookySlot;
    // Kept to notice the change of stage: the wait below ends when CurrentStage() is no longer
    // this one.
    engine::Ref<Stage> before = stage;
    if (!Drop(*stage, LoopIcon::kHorrorID, slot)) {
      Fail(engine::Msg("This stage has no skull to drop"));
      rebuilding_ = false;
      co_return;
    }
    while (gm->CurrentStage() == before.get()) co_await engine::NextFrame{};
    stage = gm->CurrentStage();
    while (stage && !Spawned(stage.get())) co_await engine::NextFrame{};
    co_await engine::WaitSeconds{1.0f};  // the screen blocker lifts
    const int darkSound = stage && stage->horrorLoopIcon ? stage->horrorLoopIcon->ID : 0;
    // The second test keeps an idle slot (sound 0) from matching a stage without a horror icon
    // (also 0).
    darkStays = code.slots[static_cast<size_t>(slot - 1)].sound == darkSound && darkSound != 0;
    // Drop refuses a character that is not shown, so the slot must have its character back before
    // the code's own performer can go there.
    if (stage && !darkStays) {
      // The code's band moved on from the dark performer: it goes, as a tap on stop would.
      Tap(*stage, PerformerInSlot(*stage, slot), LoopControlPopup::STOP);
      while (stage && GuyInSlot(*stage, slot) && !GuyInSlot(*stage, slot)->isShown) co_await engine::NextFrame{};
      co_await engine::WaitSeconds{0.5f};
    }
  }
  if (!stage) {
    Fail(engine::Msg("The stage closed before its band was rebuilt"));
    rebuilding_ = false;
    co_return;
  }

  // Who joins at which boundary: boundary 0 is the first performer's, and one dropped while
  // loop j - 1 plays joins at boundary j.
  struct Join {
    int slot;
    bool q;
  };
  // Those still to be dropped: idle slots are left out, and so is a dark performer that already
  // stands there.
  std::vector<Join> joins;
  for (int slot = 1; slot <= MixCode::kSlots; ++slot) {
    const MixCode::Performer& p = code.slots[static_cast<size_t>(slot - 1)];
    if (p.sound != 0 && !(darkStays && slot == code.spookySlot)) joins.push_back({slot, p.secondNext});
  }
  // 0 means that nobody starts the clock, and the drops below are skipped.
  int firstSlot = darkStays ? code.spookySlot : 0;
  int boundaries = 0;
  auto othersOf = [&](int first) {
    std::vector<char> q;  // a flag each (a packed vector<bool> costs the download more code)
    for (const Join& j : joins)
      if (j.slot != first) q.push_back(j.q);
    return q;
  };
  if (darkStays) {
    boundaries = BoundariesNeeded(code.slots[static_cast<size_t>(firstSlot - 1)].secondNext, othersOf(firstSlot));
  } else if (!joins.empty()) {
    // Tries each performer as the first and keeps the smallest count; on a tie the lowest slot
    // wins. If slot 1 has its first loop next and slot 2 its second, starting with slot 1 takes 2
    // boundaries and starting with slot 2 takes 1, so slot 2 starts.
    boundaries = 1 << 20;
    for (const Join& j : joins)
      if (const int m = BoundariesNeeded(j.q, othersOf(j.slot)); m < boundaries) {
        boundaries = m;
        firstSlot = j.slot;
      }
    Drop(*stage, code.slots[static_cast<size_t>(firstSlot - 1)].sound, firstSlot);
  }
  Conductor* clock = stage ? stage->GetConductor() : nullptr;
  if (firstSlot != 0) {
    while (stage && clock && !clock->isPlaying) co_await engine::NextFrame{};
    // Loops are counted from the one playing now, as the index need not be 0 here.
    const long long base = clock ? clock->LoopIndex() : 0;
    // Step j waits for loop j - 1 and then drops those due at boundary j. A clock that stops ends
    // the wait.
    for (int j = 1; j <= boundaries && stage; ++j) {
      while (stage && clock->isPlaying && clock->LoopIndex() - base < j - 1) co_await engine::NextFrame{};
      for (const Join& join : joins) {
        // With 3 boundaries, performers whose second loop is next drop at step 2 and the others at
        // step 3.
        if (join.slot == firstSlot || boundaries - static_cast<int>(join.q) != j || !stage) continue;
        if (!Drop(*stage, code.slots[static_cast<size_t>(join.slot - 1)].sound, join.slot))
          engine::LogWarning(engine::Format("MixCodePlayer => no drop of sound {0} on slot {1}",
                                            code.slots[static_cast<size_t>(join.slot - 1)].sound, join.slot));
        co_await engine::NextFrame{};
      }
    }
  }
  co_await engine::NextFrame{};  // the last performers start

  // Solo first (it mutes the others), then each mute as the code has it.
  for (int slot = 1; slot <= MixCode::kSlots && stage; ++slot) {
    // Solo changes the mute flags of others, so mutes set before it would be lost.
    if (!code.slots[static_cast<size_t>(slot - 1)].solo) continue;
    Tap(*stage, PerformerInSlot(*stage, slot), LoopControlPopup::SOLO);
    co_await engine::NextFrame{};
  }
  for (int slot = 1; slot <= MixCode::kSlots && stage; ++slot) {
    Beatboxer* b = PerformerInSlot(*stage, slot);
    // A tap flips the flag, so only performers that differ from the code are tapped, including
    // those the solo muted but the code has playing.
    if (!b || b->IsMuted() == code.slots[static_cast<size_t>(slot - 1)].muted) continue;
    Tap(*stage, b, LoopControlPopup::MUTE);
    co_await engine::NextFrame{};
  }
  rebuilding_ = false;
  if (!stage) {
    Fail(engine::Msg("The stage closed before its band was rebuilt"));
    co_return;
  }
  MixCode now;
  // The stage number is handed in, so this compares the skull slot and the performers, not the
  // stage. A band that differs is left playing.
  if (!Capture(*stage, code.stage, now) || now != code) {
    engine::LogWarning("MixCodePlayer => the band came out as " + (now.valid() ? now.Encode() : std::string("?")));
    engine::Notice::Show(engine::Msg("The band could not be rebuilt exactly as coded"));
    co_return;
  }
  engine::Log(engine::Format("MixCodePlayer => band rebuilt from {0}; as coded from output frame {1}",
                             code.Encode(), NextBoundaryFrame(clock)));
}
