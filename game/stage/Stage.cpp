/*
 * Runs a stage from the spawned row to the last stopped loop. A drag sets selectedLoopIcon,
 * pointer enter and exit set or clear selectedIdleGuy, and the end of the drag turns the pair into
 * a performer through SpawnBeatboxer. Performers then report back through callbacks: readiness
 * requests the rhythm, a click opens the popup, and the last stop halts the clock. The selections
 * are shared state, so they must stay set until SpawnBeatboxer has read them.
 */
#include "game/stage/Stage.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/ads/AdsManager.h"
#include "game/flow/GameManager.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/StopAllLoopButton.h"


void Stage::Awake() {
  Instance = this;
  conductor = GetComponent<Conductor>();
  if (engine::Image* bg = bgImage.get(); bg && !bgSprites.empty())
    bg->sprite = bgSprites[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(bgSprites.size())))];
  if (StopAllLoopButton* b = stopAllLoopButton.get())
    b->onButtonClick.AddListener(this, &Stage::StopAllLoops);
  if (LoopControlPopup* p = loopControlPopup.get())
    p->onControlRequest.AddListener(this, &Stage::HandleLoopControlFromPopup);
}

void Stage::Start() {
  // The conductor gets its tempo only together with the stop-all button, so a stage lacking either
  // one leaves it without set-up.
  if (Conductor* c = conductor.get(); c && stopAllLoopButton)
    c->SetUp(tempo, beatsPerLoop, stopAllLoopButton.get());
  if (engine::Button* b = exitButton.get()) b->onClick.AddListener(this, &Stage::HandleExitButton);
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowBannerAds(AdsManager::kStandardBanner);
  if (GameManager* gm = GameManager::Instance()) gm->RequestInAppReview();
  // The horror performer takes a character out of idleGuyList, so it can only be placed once the
  // row is filled. The callback runs inside SpawnIdleGuys, before Start returns.
  SpawnIdleGuys([this] {
    if (idleGuyPositionNeedSpawn != kNoHorrorSlot) SpawnTheBeatboxerForHorrorMode();
  });
}

// Must be called before Start, which checks the slot once the row is spawned; a later call places
// no performer.
void Stage::SetUp(int32_t slot) { idleGuyPositionNeedSpawn = slot; }

void Stage::HandleExitButton() {
  if (GameManager* gm = GameManager::Instance()) gm->HandleRequestExitStage();
}

void Stage::SpawnIdleGuys(std::function<void()> onCompleted) {
  const int n = totalGuys;
  const float s = spaceBetweenGuys;
  const bool rowMatches = static_cast<int>(idleGuyPrefabs.size()) == n;
  if (rowMatches && n > 0 && !guysContainer) engine::LogError("Stage => SpawnIdleGuys() => NO guysContainer");
  for (int i = 0; i < n; ++i) {
    // A row that does not match its slot count is not spawned at all.
    if (!rowMatches || !guysContainer) continue;
    engine::GameObject* copy = gameObject().world().Instantiate(idleGuyPrefabs[static_cast<size_t>(i)],
                                                                &guysContainer->gameObject());
    IdleGuy* guy = copy ? copy->GetComponent<IdleGuy>() : nullptr;
    if (copy) {
      copy->setName("IdleGuy " + std::to_string(i + 1));
      // Centres the row on 0. With 7 characters 220 apart the first stands at 0 - 770 + 110 =
      // -660, the fourth at 0 and the last at 660.
      const float x = s * static_cast<float>(i) - s * static_cast<float>(n) / 2 + s / 2;
      if (auto* rt = copy->GetComponent<engine::RectTransform>()) rt->setAnchoredPosition({x, -1000.f});
      const int y = engine::Random::Range(500, 550);
      if (guy) {
        // IDs count from 1 while list indexes count from 0. The delay grows along the row, from 0
        // for the first character to 0.6 for the seventh.
        guy->SetUp(i + 1, {x, static_cast<float>(y)}, 0.1f * static_cast<float>(i));
        guy->onPointerEnterEvent.AddListener(this, &Stage::HandlePointerEnter_IdleGuy);
        guy->onPointerExitEvent.AddListener(this, &Stage::HandlePointerExit_IdleGuy);
      }
    }
    // Slot n stays at index n - 1 even when its template made no character.
    idleGuyList.emplace_back(guy);
  }
  // Called even when no row was spawned; the horror spawn then finds the list size wrong and logs
  // an error.
  if (onCompleted) onCompleted();
}

void Stage::SetDraggingLoopUI(LoopIcon* loopIcon) { selectedLoopIcon = loopIcon; }

void Stage::HandlePointerEnter_IdleGuy(IdleGuy* idleGuy) {
  // A set selectedLoopIcon doubles as the sign that a drag is under way, so plain hovering does
  // not light a character.
  if (!selectedLoopIcon || !idleGuy) return;
  idleGuy->HighLight(true);
  idleGuy->loopSeletionUI = selectedLoopIcon;
  selectedIdleGuy = idleGuy;
  engine::Log(engine::Format("GameManager => HandlePointerEnter_IdleGuy {0}", idleGuy->ID));
}

void Stage::HandlePointerExit_IdleGuy(IdleGuy* idleGuy) {
  if (!selectedLoopIcon || !idleGuy) return;
  // Cleared whichever character is left, even one that is not the target.
  selectedIdleGuy = nullptr;
  idleGuy->HighLight(false);
  engine::Log(engine::Format("GameManager => HandlePointerExit_IdleGuy {0}", idleGuy->ID));
}

void Stage::HandleEndDrag_LoopIcon() {
  engine::Log("Stage => HandleEndDrag_LoopIcon()");
  IdleGuy* guy = selectedIdleGuy.get();
  LoopIcon* icon = selectedLoopIcon.get();
  if (guy && icon) {
    engine::Log(engine::Format("Drop Loop {0} to  guy {1}", icon->ID, guy->ID));
    if (icon->ID == LoopIcon::kHorrorID) {
      // The selection stays set: the switch reads the target character.
      SwitchToHorrorMode();
      return;
    }
    engine::PrefabRef prefab = GetBeatboxerPrefabByID(icon->ID);
    if (!prefab) {
      // The selection stays set and the icon stays where it was dropped.
      engine::LogError("Cannot get the Beatbox Prefab with ID = " + std::to_string(icon->ID));
      return;
    }
    // The character is hidden and the icon dimmed before spawning because SpawnBeatboxer undoes
    // exactly these steps when the template fails. In the other order its RiseUp and Enable would
    // be overwritten.
    guy->Disappeare();
    icon->Disable();
    icon->MoveToOriginalPosition(0);
    SpawnBeatboxer(prefab, "Cannot get the Beatbox Prefab with ID = " + std::to_string(icon->ID));
  } else if (icon) {
    // Dropped away from any character, the icon glides home and stays enabled.
    icon->MoveToOriginalPosition(0.3f);
  }
  // Cleared only now, since SpawnBeatboxer reads both selections.
  selectedLoopIcon = nullptr;
  selectedIdleGuy = nullptr;
}

// Needs a live selectedIdleGuy, which both callers check first. The copy joins that character's
// parent, so the character's performing position can serve as its anchored position.
bool Stage::SpawnBeatboxer(const engine::PrefabRef& prefab, const std::string& missingError) {
  IdleGuy* guy = selectedIdleGuy.get();
  engine::GameObject* copy = gameObject().world().Instantiate(prefab, guy->gameObject().parent());
  Beatboxer* beatboxer = copy ? copy->GetComponent<Beatboxer>() : nullptr;
  if (!beatboxer) {
    // A template that makes no performer must not leave a hidden character and a dimmed
    // icon behind: give both back as a stopped performer would.
    engine::LogError(missingError);
    if (copy) gameObject().world().Destroy(copy);
    if (LoopIcon* icon = selectedLoopIcon.get()) icon->Enable();
    guy->RiseUp();
    return false;
  }
  if (auto* rt = copy->GetComponent<engine::RectTransform>())
    rt->setAnchoredPosition(guy->PerformingPosition());
  currentBeatboxers.emplace_back(beatboxer);
  beatboxer->SetUp(conductor.get(), guy, selectedLoopIcon.get());
  // Listeners are added after SetUp, so an event raised during SetUp would not reach the stage.
  beatboxer->onReadyToPerform.AddListener(this, &Stage::HandleBeatboxerReadyToPerform);
  beatboxer->onStopPerforming.AddListener(this, &Stage::HandleBeatboxerStopPerforming);
  beatboxer->onClick.AddListener(this, &Stage::HandleClickOnBeatboxer);
  beatboxer->onStateChanged.AddListener(this, &Stage::HandleBeatboxerStateChanged);
  return true;
}

void Stage::HandleBeatboxerReadyToPerform() {
  engine::Log("GameManager => HandleBeatboxerReadyToPerform()");
  // Requested for each performer that gets ready, not just the first.
  if (Conductor* c = conductor.get()) c->RequestStartRhythym();
}

void Stage::HandleBeatboxerStopPerforming(Beatboxer* beatboxer) {
  // Empty references go out with the stopped performer; otherwise a dead entry would keep the list
  // from becoming empty and the clock would never stop.
  std::erase_if(currentBeatboxers,
                [beatboxer](const engine::Ref<Beatboxer>& b) { return !b || b.get() == beatboxer; });
  if (!currentBeatboxers.empty()) return;
  if (Conductor* c = conductor.get()) c->StopRhythym();
  onStopAllLoops.Invoke();
}

void Stage::HandleClickOnBeatboxer(Beatboxer* beatboxer) {
  if (!beatboxer) return;
  IdleGuy* guy = beatboxer->IdleGuy();
  engine::Log(engine::Format("Stage => HandleClickOnBeatboxer {0}", guy ? guy->ID : 0));
  // Must be set before the state handler below, which ignores performers other than the selected
  // one.
  selectedBeatboxer = beatboxer;
  ShowLoopControlPopup(beatboxer->transform().position().xy());
  HandleBeatboxerStateChanged(beatboxer);
}

void Stage::HandleBeatboxerStateChanged(Beatboxer* beatboxer) {
  // Soloing one performer mutes the others, and their changes must not alter the lights shown for
  // the selected one.
  if (!beatboxer || beatboxer != selectedBeatboxer.get()) return;
  if (LoopControlPopup* p = loopControlPopup.get()) p->ShowState(beatboxer->IsMuted(), beatboxer->IsSolo());
}

void Stage::ShowLoopControlPopup(engine::Vec2 position) {
  if (LoopControlPopup* p = loopControlPopup.get()) p->Show(position);
}

// Applies the pressed control to the performer whose click opened the popup, then closes the
// popup. Solo reaches beyond that performer: with the first one solo, soloing the second unmutes
// the second and mutes all others, the first included. When the second leaves solo, all others are
// unmuted.
void Stage::HandleLoopControlFromPopup(LoopControlPopup::ControlType control) {
  Beatboxer* selected = selectedBeatboxer.get();
  if (!selected) return;  // the popup stays open
  switch (control) {
    case LoopControlPopup::STOP:
      selected->StopPerforming();
      break;
    case LoopControlPopup::SOLO:
      selected->HandleToggleSoloButton();
      // Read after the toggle, so this is the new state.
      if (selected->IsSolo()) {
        if (selected->IsMuted()) selected->UnMute();
        for (auto& b : currentBeatboxers)
          if (Beatboxer* other = b.get(); other && other != selected) other->Mute();
      } else {
        // Other performers' solo flags are left alone: any one leaving solo unmutes all.
        for (auto& b : currentBeatboxers)
          if (Beatboxer* other = b.get(); other && other != selected) other->UnMute();
      }
      break;
    case LoopControlPopup::MUTE:
      selected->HandleToggleMuteButton();
      break;
  }
  if (LoopControlPopup* p = loopControlPopup.get()) p->Hide(nullptr);
}

void Stage::StopAllLoops() {
  const int count = static_cast<int>(currentBeatboxers.size());
  engine::Log(engine::Format("GameManager => StopAllLoops({0})", count));
  // Downwards: each stop removes its performer from the list during the walk.
  for (int k = count - 1; k >= 0; --k) {
    engine::Log(engine::Format("GameManager => StopAllLoops {0}", k));
    // One stop can shrink the list by more than one, because empty references are erased too. With
    // a live, an empty and a live entry, stopping index 2 leaves one entry; index 1 is then out of
    // range and skipped, and index 0 is stopped.
    if (k < static_cast<int>(currentBeatboxers.size()))
      if (Beatboxer* b = currentBeatboxers[static_cast<size_t>(k)].get()) b->StopPerforming();
  }
}

engine::PrefabRef Stage::GetBeatboxerPrefabByID(int32_t id) const {
  // With 20 templates, IDs 1 to 20 map to entries 0 to 19, while 0 and 21 give null. Callers treat
  // null as a missing template.
  if (id < 1 || id > static_cast<int32_t>(beatboxerPrefabs.size())) return nullptr;
  return beatboxerPrefabs[static_cast<size_t>(id - 1)];
}
