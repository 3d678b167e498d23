/*
 * Wires the three buttons to their control requests and places the popup's frame at a tapped
 * performer. A button, frame or lit image that is not set is skipped, and the rest keeps working.
 */
#include "game/stage/LoopControlPopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void LoopControlPopup::Start() {
  if (engine::Button* b = muteButton.get()) b->onClick.AddListener(this, &LoopControlPopup::HandleMuteButton);
  if (engine::Button* b = soloButton.get()) b->onClick.AddListener(this, &LoopControlPopup::HandleSoloButton);
  if (engine::Button* b = stopButton.get()) b->onClick.AddListener(this, &LoopControlPopup::HandleStopButton);
}

void LoopControlPopup::Show(engine::Vec2 framePosition) {
  // Only the horizontal position follows the performer; the height is the scene's.
  if (engine::RectTransform* f = frame.get()) f->setPosition({framePosition.x, f->position().y, 0});
  // The frame is moved before the base panel opens, so it opens already in place.
  GenericPanel::Show(nullptr);
  engine::Log(engine::Format("LoopControlPopup => Show({0})", framePosition));
}

void LoopControlPopup::ShowState(bool muted, bool solo) {
  if (engine::GameObject* g = muteLit.get()) g->SetActive(muted);
  if (engine::GameObject* g = soloLit.get()) g->SetActive(solo);
}
