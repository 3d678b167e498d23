#pragma once
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A horizontal slider. Dragging (or pressing) anywhere on it moves the value.
class Slider : public Component, public IPointerDownHandler, public IBeginDragHandler, public IDragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  CallbackList<float> onValueChanged;
  // Weak handles: a destroyed part reads empty.
  Ref<RectTransform> fillRect = nullptr;    // stretched from the left to the value
  Ref<RectTransform> handleRect = nullptr;  // placed at the value

  float value() const { return value_; }
  // Clamps (and rounds for whole numbers); raises onValueChanged when the value changes.
  void setValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;

  void OnPointerDown(PointerEventData&) override;
  void OnBeginDrag(PointerEventData&) override;
  void OnDrag(PointerEventData&) override;

 protected:
  void Start() override;

 private:
  void Set(float v, bool notify);
  void FollowPointer(const PointerEventData&);
  void UpdateVisuals();
  float value_ = 0;
};

}  // namespace engine
