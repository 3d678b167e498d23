/*
 * Turns the canvas's safe rectangle into four edge insets and fits the object's own rectangle to
 * them, skipping the work while the insets match those last applied.
 */
#include "engine/ui/SafeArea.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void SafeArea::Follow() {
  RectTransform* rt = gameObject().GetComponent<RectTransform>();
  if (!rt) return;
  const World& world = gameObject().world();
  const Rect safe = Canvas::SafeRect(world);
  const Vec2 size = Canvas::Size(world);
  // x and y hold the left and bottom insets, width and height the right and top ones.
  const Rect insets{safe.x, safe.y, size.x - safe.x - safe.width, size.y - safe.y - safe.height};
  if (insets.x == applied_.x && insets.y == applied_.y && insets.width == applied_.width &&
      insets.height == applied_.height)
    return;
  applied_ = insets;
  const float left = insets.x, bottom = insets.y, right = insets.width, top = insets.height;
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 0.5f};
  ResizeKeepingAnchors(*rt, {-(left + right), -(top + bottom)});
  // With a centred pivot, left 40 and right 0 narrow it by 40 and move the centre by +20.
  rt->setAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

}  // namespace engine
