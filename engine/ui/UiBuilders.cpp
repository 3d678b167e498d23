/*
 * Adds rect transforms to objects or to newly made children and returns each by reference for
 * further changes.
 */
#include "engine/ui/UiBuilders.h"

namespace engine {

RectTransform& AddRect(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size, Vec2 position) {
  auto& rt = g.AddComponent<RectTransform>();
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.pivot = pivot;
  rt.sizeDelta = size;
  // Comes after the anchors, because an anchored position is measured from them.
  rt.setAnchoredPosition(position);
  return rt;
}

RectTransform& PlaceChild(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                          Vec2 size) {
  // Both anchors share one point, so the size does not depend on the parent's.
  return AddRect(parent.CreateChild(name), anchor, anchor, {0.5f, 0.5f}, size, position);
}

RectTransform& FillChild(GameObject& parent, const std::string& name) {
  auto& rt = parent.CreateChild(name).AddComponent<RectTransform>();
  rt.Stretch();
  return rt;
}

}  // namespace engine
