#pragma once
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

class LoopIcon;

// One slot of the stage's row: waits in its place, idles, lights up under a dragged icon and
// tells the stage where a drop would land. A performer takes its place on a drop.
class IdleGuy : public engine::Component,
                public engine::IPointerEnterHandler,
                public engine::IPointerExitHandler {
 public:
  enum State : int32_t { IDLE = 0, ACTIVE = 1, HIDDEN = 2 };

  engine::CallbackList<IdleGuy*> onPointerEnterEvent;
  engine::CallbackList<IdleGuy*> onPointerExitEvent;
  State state = IDLE;
  int32_t ID = 0;
  engine::Ref<engine::Image> image;
  // Set on the template: pointer enter and exit count only while shown.
  bool isShown = false;
  engine::Ref<LoopIcon> loopSeletionUI;

  engine::Vec2 PerformingPosition() const { return performingPosition; }

  void SetUp(int32_t ID, engine::Vec2 startPosition, float delayBlowUp);
  void RiseUp();
  void FallDown();
  void Disappeare();
  void HighLight(bool active);
  void NormalColor();

  void OnPointerEnter(engine::PointerEventData&) override;
  void OnPointerExit(engine::PointerEventData&) override;

  // Read-only views for tests and tools.
  float DelayBlowUp() const { return delayBlowUp; }
  engine::Color OriginalColor() const { return originalColor; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  void BlowUp();
  engine::Routine IdleAnimation();

  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::RectTransform> rectTransform;
  engine::Color originalColor;
  float delayBlowUp = 0;
  engine::Vec2 performingPosition;
};
