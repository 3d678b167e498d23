#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

// One sound in the stage's tray. Dragged onto a character it becomes that character's
// performer (the stage decides); while its sound plays it is dimmed and will not move.
class LoopIcon : public engine::Component,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler,
                 public engine::IDragAvailability {
 public:
  static constexpr int32_t kHorrorID = 999;

  int32_t ID = 0;
  engine::Ref<engine::Image> icon;
  bool enable = true;
  engine::Color enableColor = engine::Color::White();
  engine::Color disableColor = engine::Color::White();

  void Enable();
  void Disable();
  void MoveToOriginalPosition(float time);

  void OnBeginDrag(engine::PointerEventData&) override;
  void OnDrag(engine::PointerEventData&) override;
  void OnEndDrag(engine::PointerEventData&) override;
  bool CanBeDragged() const override { return enable; }

  engine::Vec2 OriginalPosition() const { return originalPosition; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Vec2 originalPosition;
  engine::Ref<engine::RectTransform> rectTransform;
};
