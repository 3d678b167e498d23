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
  // While something is carried the drop targets light up on their own; while the keys are in
  // use their ring shows the place. What lies under the pointer is looked up every frame: a
  // panel that opened under a still mouse covers what was hovered.
  const KeyboardNavigation* nav = KeyboardNavigation::Current();
  const bool keys = nav && nav->ringShown() && nav->focused();
  World& world = gameObject().world();
  GameObject* element = !seen_ || p.dragging || keys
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
