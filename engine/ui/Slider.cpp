/*
 * Holds a value within two limits and shows it by moving the anchors of the fill and the handle.
 * Pointer events become a fraction of the rectangle's width, then a value. Both they and the
 * setters end in Set, which stores and redraws before it notifies.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

void Slider::setValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::Start() { Set(value_, false); }

void Slider::Set(float v, bool notify) {
  // NaN differs even from itself, so it would count as a change on every call.
  if (std::isnan(v)) return;
  // The limits may be reversed: min 10 and max 0 clamp to 0..10, and the value falls from left to
  // right.
  float lo = minValue < maxValue ? minValue : maxValue;
  float hi = minValue < maxValue ? maxValue : minValue;
  v = Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  bool changed = v != value_;
  value_ = v;
  // Runs even for an unchanged value; Start relies on this to place the parts.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::FollowPointer(const PointerEventData& e) {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Vec2 local;
  if (!RectUtility::ScreenPointToLocalPointInRectangle(*rt, e.position, nullptr, local)) return;
  Rect r = rt->rect();
  if (r.width <= 0) return;
  float t = Clamp01((local.x - r.x) / r.width);
  Set(minValue + (maxValue - minValue) * t, true);
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  if (RectTransform* fill = fillRect.get()) fill->SetAnchors({0, fill->anchorMin.y}, {t, fill->anchorMax.y});
  if (RectTransform* handle = handleRect.get())
    handle->SetAnchors({t, handle->anchorMin.y}, {t, handle->anchorMax.y});
}

void Slider::OnPointerDown(PointerEventData& e) { FollowPointer(e); }
void Slider::OnBeginDrag(PointerEventData& e) { FollowPointer(e); }
void Slider::OnDrag(PointerEventData& e) { FollowPointer(e); }

}  // namespace engine
