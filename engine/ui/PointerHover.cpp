#include "engine/ui/PointerHover.h"

#include "engine/core/GameObject.h"
#include "engine/core/HostValue.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardNavigation.h"

namespace engine {

namespace {
struct CursorState {
  PointerCursor::Setter setter;
  CursorShape shape = CursorShape::Arrow;
};
constexpr HostValue<CursorState> kCursor;
}  // namespace

void PointerCursor::SetSetter(Setter setter) { kCursor.get().setter = std::move(setter); }

void PointerCursor::Set(CursorShape shape) {
  CursorState& c = kCursor.get();
  if (c.shape == shape) return;
  c.shape = shape;
  if (c.setter) c.setter(shape);
}

CursorShape PointerCursor::current() { return kCursor.get().shape; }

void PointerHover::Update() {
  const PointerEventData& p = EventSystem::pointer();
  if (!seen_ && (p.position.x != 0 || p.position.y != 0)) seen_ = true;  // no pointer until it moves
  // A press (a tap, a drag) is no hover: the sheen waits until the pointer moves on from where
  // it was let go, as it would under a finger.
  const bool pressed = p.pointerPress.get() || p.dragging || p.pressPosition.x != lastPress_.x ||
                       p.pressPosition.y != lastPress_.y;
  lastPress_ = p.pressPosition;
  if (pressed) restAt_ = p.position, resting_ = true;
  if (resting_ && (p.position.x != restAt_.x || p.position.y != restAt_.y)) resting_ = false;
  // While something is carried the drop targets light up on their own; while the keys are in
  // use their ring shows the place. What lies under the pointer is looked up every frame: a
  // panel that opened under a still mouse covers what was hovered.
  const KeyboardNavigation* nav = KeyboardNavigation::Current();
  const bool keys = nav && nav->ringShown() && nav->focused();
  World& world = gameObject().world();
  GameObject* element = !seen_ || resting_ || keys
                            ? nullptr
                            : KeyboardNavigation::TapTargetAt(world, EventSystem::Raycast(world, p.position));
  hovered_ = element;
  PointerCursor::Set(element ? CursorShape::Hand : CursorShape::Arrow);
  RectTransform* h = highlight.get();
  if (!h) return;
  if (!element) {
    if (h->gameObject().activeSelf()) h->gameObject().SetActive(false);
    return;
  }
  const Rect w = element->GetComponent<RectTransform>()->GetWorldRect();
  h->pivot = {0.5f, 0.5f};
  h->sizeDelta = {w.width + 2 * padding, w.height + 2 * padding};
  h->setPosition(Vec3(w.Center(), 0));
  if (!h->gameObject().activeSelf()) h->gameObject().SetActive(true);
}

void PointerHover::OnDisable() {
  hovered_ = nullptr;
  PointerCursor::Set(CursorShape::Arrow);
}

}  // namespace engine
