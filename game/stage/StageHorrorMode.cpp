// The stage's side of the horror switch: hand the drop target to the game-wide manager,
// and on the replacement stage put the dark performer into that slot.
#include "engine/core/Log.h"
#include "game/flow/GameManager.h"
#include "game/foundation/ScreenBlocker.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/Stage.h"

void Stage::SwitchToHorrorMode() {
  if (horrorStage < 1) return;  // a stage list without a dark performer has nowhere to go
  if (ScreenBlocker* blocker = ScreenBlocker::Instance.get()) blocker->Show(nullptr);
  // Without a live target the new stage is a plain copy of the horror stage.
  IdleGuy* guy = selectedIdleGuy.get();
  if (GameManager* gm = GameManager::Instance()) gm->ChangeStage(horrorStage, guy ? guy->ID : kNoHorrorSlot);
}

void Stage::SpawnTheBeatboxerForHorrorMode() {
  if (!horrorLoopIcon) {
    engine::LogError("Stage => SpawnTheBeatboxerForHorrorMode() => NO horror Icon ....");
    return;
  }
  engine::Log("Stage => SpawnTheBeatboxerForHorrorMode()");
  engine::PrefabRef prefab = GetBeatboxerPrefabByID(horrorBeatboxerID);
  if (!prefab) {
    engine::LogError("Cannot get the BLACK Beatbox... ");
    return;
  }
  const int32_t n = idleGuyPositionNeedSpawn;
  if (n < 1 || n > totalGuys) {
    engine::LogError("idleGuyPositionNeedSpawn WRONG postion... ");
    return;
  }
  if (static_cast<int32_t>(idleGuyList.size()) != totalGuys) {
    engine::LogError("The Idle Guys not ready......");
    return;
  }
  selectedIdleGuy = idleGuyList[static_cast<size_t>(n - 1)];
  if (!selectedIdleGuy) {
    engine::LogError("Cannot get the Idle Guy that player selected from Normal mode... ");
    return;
  }
  selectedIdleGuy->Disappeare();
  selectedLoopIcon = horrorLoopIcon;
  selectedLoopIcon->Disable();  // dimmed where it lies, not moved
  // The selection stays set afterwards, so a pointer over a shown character highlights it.
  SpawnBeatboxer(prefab, "Cannot get the BLACK Beatbox... ");
}
