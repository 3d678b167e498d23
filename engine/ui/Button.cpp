/*
 * Turns pointer events into clicks and a tint. The handlers keep pressed_ and hovered_, tint()
 * picks a shade from them, and ApplyTint() writes it to the graphic, on each Update() as well.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace engine {

void Button::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Button::Press() {
  if (!interactable || !isActiveAndEnabled() || markedForDestroy()) return;
  onClick.Invoke();
}

Color Button::tint() const {
  // Order matters: not interactable beats pressed, and pressed beats hovered.
  if (!interactable) return {0.78f, 0.78f, 0.78f, 0.5f};
  if (pressed_) return {0.78f, 0.78f, 0.78f, 1};
  if (hovered_) return {0.96f, 0.96f, 0.96f, 1};
  return Color::White();
}

void Button::ApplyTint() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();  // added after the button
  if (Graphic* g = targetGraphic.get()) g->tint = tint();
}

// `interactable` is a plain field the game flips; follow it.
void Button::Update() { ApplyTint(); }

void Button::OnDisable() {
  // EventSystem skips disabled components, so the release or exit may not arrive; stale flags
  // would tint the button once it is enabled again.
  pressed_ = false;
  hovered_ = false;
  if (Graphic* g = targetGraphic.get()) g->tint = Color::White();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::OnPointerDown(PointerEventData&) {
  pressed_ = true;
  ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Button::OnPointerEnter(PointerEventData&) {
  hovered_ = true;
  ApplyTint();
}

void Button::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  ApplyTint();
}

}  // namespace engine
