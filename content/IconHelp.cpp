/*
 * Names the tray's icons and answers a tap on one, both working from the event system's shared
 * pointer state. The tag picks a single icon out of drag, focus and hover and moves itself above
 * it. The tap hint starts in OnPointerUp, which keeps the resting position and sets a timer;
 * Update then shakes the icon from those two and finally puts it back.
 */
#include "content/IconHelp.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Notice.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/RectTransform.h"
#include "game/stage/LoopIcon.h"

namespace content {

namespace {
const SoundName* NameOf(const engine::GameObject* g) {
  // The hit may be a part of the icon (its picture); the name sits on the icon.
  for (int up = 0; g && up < 2; ++up, g = g->parent())
    if (const auto* n = g->GetComponent<SoundName>()) return n;
  return nullptr;
}
}  // namespace

void SoundNameTag::Update() {
  const engine::PointerEventData& p = engine::EventSystem::pointer();
  const engine::KeyboardNavigation* nav = engine::KeyboardNavigation::Current();
  // Hover counts only when nothing is dragged: otherwise carrying something without a name across
  // an icon would name the icon underneath.
  const SoundName* shown = p.dragging ? NameOf(p.pointerDrag.get()) : nullptr;
  if (!shown && nav) shown = NameOf(nav->focused());
  if (!shown && !p.dragging) shown = NameOf(p.pointerEnter.get());
  engine::GameObject* t = tag.get();
  if (!t) return;
  if (!shown || !shown->gameObject().activeInHierarchy()) {
    if (t->activeSelf()) t->SetActive(false);
    shownFor_ = nullptr;
    return;
  }
  if (shownFor_.get() != &shown->gameObject())
    if (engine::Text* l = label.get()) l->text = shown->name;  // only on a change: no text per frame
  shownFor_ = &shown->gameObject();
  const auto* rt = shown->gameObject().GetComponent<engine::RectTransform>();
  if (auto* own = t->GetComponent<engine::RectTransform>(); own && rt) {
    const engine::Rect r = rt->GetWorldRect();
    // Half the tag's height plus a gap of 8: a tag 40 high is placed 28 above the icon's upper
    // edge.
    own->setPosition({r.Center().x, r.y + r.height + own->sizeDelta.y * 0.5f + 8, 0});
  }
  if (!t->activeSelf()) t->SetActive(true);
}

void TapToDragHint::OnPointerDown(engine::PointerEventData&) {}

void TapToDragHint::OnPointerUp(engine::PointerEventData& eventData) {
  const engine::Vec2 d = eventData.position - eventData.pressPosition;
  if (eventData.dragging || std::hypot(d.x, d.y) >= engine::EventSystem::kDragThreshold) return;
  if (const LoopIcon* icon = GetComponent<LoopIcon>(); icon && !icon->enable) return;  // in use: nothing to say
  // Taken only when no shake is running. A second tap in mid-shake would store a displaced
  // position, and the icon would creep away from its place.
  if (shakeLeft_ <= 0) restAt_ = transform().localPosition();
  shakeLeft_ = kShakeSeconds;
  engine::Notice::Show(skull ? icon_texts::kDragTheSkull : icon_texts::kDragASound);
}

void TapToDragHint::Update() {
  if (shakeLeft_ <= 0) return;
  const engine::PointerEventData& p = engine::EventSystem::pointer();
  if (p.dragging && p.pointerDrag.get() == &gameObject()) {
    shakeLeft_ = 0;  // picked up after all: the drag moves it now
    return;
  }
  shakeLeft_ -= static_cast<float>(gameObject().world().deltaTime());
  if (shakeLeft_ <= 0) {
    transform().setLocalPosition(restAt_);
    return;
  }
  const float t = kShakeSeconds - shakeLeft_;
  // The swing fades with the time left: halfway through, at 0.225 s, it reaches 7 units at most
  // instead of 14.
  const float x = 14.f * std::sin(t * 42.f) * (shakeLeft_ / kShakeSeconds);
  transform().setLocalPosition({restAt_.x + x, restAt_.y, restAt_.z});
}

}  // namespace content
