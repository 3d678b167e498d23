/*
 * Computes a rectangle's size and place from its anchors, pivot and parent rectangle. Only the
 * local position is stored, in the object's transform; the anchored position is derived from it on
 * each read, so changing anchors, pivot or a parent's size changes that value without moving the
 * object. Code that must keep the anchored position therefore reads it before the change and
 * writes it back after.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"

namespace engine {

namespace {
const RectTransform* ParentRect(const Component& c) {
  GameObject* p = c.gameObject().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

Vec2 RectTransform::anchorReference() const {
  const RectTransform* parent = ParentRect(*this);
  // With no parent rectangle the reference is zero, and the anchored position equals the local
  // one.
  if (!parent) return {};
  Vec2 s = parent->size();
  // The pivot picks the point between the two anchors. For a parent 200 wide with pivot 0.5, both
  // anchors at x = 1 put the reference at (1 - 0.5) * 200 = 100.
  Vec2 anchor{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x, anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
  return Mul(anchor - parent->pivot, s);
}

Vec2 RectTransform::anchoredPosition() const {
  return gameObject().transform().localPosition().xy() - anchorReference();
}

void RectTransform::setAnchoredPosition(Vec2 p) {
  Transform& t = gameObject().transform();
  t.setLocalPosition(Vec3(anchorReference() + p, t.localPosition().z));
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  // Must be read before the anchors change, since it is measured from them.
  Vec2 ap = anchoredPosition();
  anchorMin = min;
  anchorMax = max;
  setAnchoredPosition(ap);
}

Vec2 RectTransform::size() const {
  const RectTransform* parent = ParentRect(*this);
  if (!parent) return sizeDelta;
  // Stretched anchors add their share of the parent: a sizeDelta of 10 with anchors 0.25 to 0.75
  // in a parent 200 wide gives 110. The parent's size is worked out the same way, up the
  // hierarchy.
  return sizeDelta + Mul(parent->size(), anchorMax - anchorMin);
}

Rect RectTransform::rect() const {
  Vec2 s = size();
  // The origin is the pivot: a size of 100 by 40 with a centred pivot starts at (-50, -20).
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::GetWorldRect() const {
  Rect r = rect();
  const Transform& t = gameObject().transform();
  Vec3 a = t.TransformPoint(Vec3(r.x, r.y, 0));
  Vec3 b = t.TransformPoint(Vec3(r.x + r.width, r.y + r.height, 0));
  // a negative scale mirrors the corners
  float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec3 RectTransform::position() const { return gameObject().transform().position(); }
void RectTransform::setPosition(Vec3 world) { gameObject().transform().setPosition(world); }
Vec3 RectTransform::TransformPoint(Vec3 local) const { return gameObject().transform().TransformPoint(local); }
Vec3 RectTransform::InverseTransformPoint(Vec3 world) const {
  return gameObject().transform().InverseTransformPoint(world);
}

namespace {
void CollectAnchored(GameObject& g, std::vector<std::pair<RectTransform*, Vec2>>& out) {
  for (auto& ch : g.children()) {
    if (auto* rt = ch->GetComponent<RectTransform>()) out.emplace_back(rt, rt->anchoredPosition());
    // Descends through objects without a RectTransform too, so rectangles below them are also
    // kept.
    CollectAnchored(*ch, out);
  }
}
}  // namespace

void ResizeKeepingAnchors(RectTransform& rect, Vec2 sizeDelta) {
  if (rect.sizeDelta == sizeDelta) return;
  std::vector<std::pair<RectTransform*, Vec2>> kept;
  // Positions are taken while the old size still holds; after the change they would come out
  // relative to the new one.
  CollectAnchored(rect.gameObject(), kept);
  rect.sizeDelta = sizeDelta;
  for (auto& [rt, position] : kept) rt->setAnchoredPosition(position);
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {0, 0};
  // Comes last because the position is computed from the anchors and pivot set above.
  setAnchoredPosition({0, 0});
}

bool RectUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                               const Camera* camera, Vec2& localPoint) {
  Vec3 scale = rect.gameObject().transform().lossyScale();
  if (scale.x == 0 || scale.y == 0) return false;  // collapsed: no local point maps there
  Vec3 world = camera ? camera->ScreenToWorldPoint(Vec3(screenPoint, 0)) : Vec3(screenPoint, 0);
  localPoint = rect.InverseTransformPoint(world).xy();
  return true;
}

bool RectUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                                         const Camera* camera) {
  Vec2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  // The test is made in local space, so the rectangle's own rotation and scale are taken into
  // account.
  return rect.rect().Contains(local);
}

}  // namespace engine
