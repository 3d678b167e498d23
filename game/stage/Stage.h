#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/HostValue.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "game/stage/LoopControlPopup.h"

class Beatboxer;
class Conductor;
class IdleGuy;
class LoopIcon;
class StopAllLoopButton;

// One playable stage: spawns the row of characters, turns icon drops into performers in
// step with its clock, carries out the popup's controls and reports when the last loop
// has stopped. The horror switch hooks in at a drop of icon 999 and after spawning.
class Stage : public engine::Component {
 public:
  static constexpr int32_t kNoHorrorSlot = -999;

  engine::CallbackList<> onStopAllLoops;
  // The most recently created stage; reads empty once that stage is destroyed.
  static inline engine::HostRef<Stage> Instance;  // the newest stage of the world

  // ---- set on the template
  std::string stageName = "Stage";
  engine::Ref<engine::Button> exitButton;
  engine::Ref<StopAllLoopButton> stopAllLoopButton;
  engine::Ref<LoopControlPopup> loopControlPopup;
  float tempo = 0;
  float beatsPerLoop = 0;
  std::vector<engine::PrefabRef> idleGuyPrefabs;  // one per slot, in slot order
  engine::Ref<engine::RectTransform> guysContainer;
  int32_t totalGuys = 7;
  float spaceBetweenGuys = 220;
  std::vector<engine::PrefabRef> beatboxerPrefabs;  // sound ID n is entry n - 1
  engine::Ref<engine::Image> bgImage;
  std::vector<engine::SpriteRef> bgSprites;
  engine::Ref<LoopIcon> horrorLoopIcon;
  // Both from the stage list: where the horror switch leads, and (on that stage) the sound
  // ID of the dark performer's template.
  int32_t horrorStage = 2;
  int32_t horrorBeatboxerID = 20;

  void SetUp(int32_t idleGuyPositionNeedSpawn);
  void SpawnIdleGuys(std::function<void()> onCompleted);
  void SetDraggingLoopUI(LoopIcon* loopIcon);
  void HandleEndDrag_LoopIcon();
  void StopAllLoops();
  void SwitchToHorrorMode();

  // Read-only views of the stage's state, for tests and tools.
  Conductor* GetConductor() const { return conductor.get(); }
  const std::vector<engine::Ref<IdleGuy>>& IdleGuyList() const { return idleGuyList; }
  const std::vector<engine::Ref<Beatboxer>>& CurrentBeatboxers() const { return currentBeatboxers; }
  LoopIcon* SelectedLoopIcon() const { return selectedLoopIcon.get(); }
  IdleGuy* SelectedIdleGuy() const { return selectedIdleGuy.get(); }
  Beatboxer* SelectedBeatboxer() const { return selectedBeatboxer.get(); }
  int32_t IdleGuyPositionNeedSpawn() const { return idleGuyPositionNeedSpawn; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::PrefabRef GetBeatboxerPrefabByID(int32_t id) const;
  // Copies a performer template into the selected character's place and wires it up.
  // A template without a performer logs missingError and gives the icon and character back.
  bool SpawnBeatboxer(const engine::PrefabRef& prefab, const std::string& missingError);
  void SpawnTheBeatboxerForHorrorMode();
  void HandleExitButton();
  void HandlePointerEnter_IdleGuy(IdleGuy* idleGuy);
  void HandlePointerExit_IdleGuy(IdleGuy* idleGuy);
  void HandleBeatboxerReadyToPerform();
  void HandleBeatboxerStopPerforming(Beatboxer* beatboxer);
  void HandleClickOnBeatboxer(Beatboxer* beatboxer);
  void ShowLoopControlPopup(engine::Vec2 position);
  void HandleLoopControlFromPopup(LoopControlPopup::ControlType control);
  void HandleBeatboxerStateChanged(Beatboxer* beatboxer);

  engine::Ref<Conductor> conductor;
  int32_t idleGuyPositionNeedSpawn = kNoHorrorSlot;
  std::vector<engine::Ref<IdleGuy>> idleGuyList;
  engine::Ref<LoopIcon> selectedLoopIcon;
  engine::Ref<IdleGuy> selectedIdleGuy;
  std::vector<engine::Ref<Beatboxer>> currentBeatboxers;
  engine::Ref<Beatboxer> selectedBeatboxer;
};
