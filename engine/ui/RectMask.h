#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Graphics on this object and under it are drawn only inside its rectangle (a log that
// outgrows its panel, a scrolling list).
class RectMask : public Component {
 public:
  // The clip rectangle for a graphic's object: the nearest enabled mask's world rectangle,
  // intersected with any masks above it; false when nothing masks it.
  static bool ClipFor(const GameObject& object, Rect& clip) {
    bool masked = false;
    for (const GameObject* g = &object; g; g = g->parent()) {
      const RectMask* mask = g->GetComponent<RectMask>();
      if (!mask || !mask->enabled()) continue;
      const RectTransform* rt = g->GetComponent<RectTransform>();
      if (!rt) continue;
      Rect r = rt->GetWorldRect();
      clip = masked ? Intersect(clip, r) : r;
      masked = true;
    }
    return masked;
  }

 private:
  static Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    float x1 = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    float y1 = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  }
};

}  // namespace engine
