#pragma once
// The rectangle builders that scene set-up code and the services' own overlays share: a rect
// transform set in one call, a child placed at an anchor of its parent, a child filling it.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A rect transform on `g` with these anchors, pivot, size and anchored position.
RectTransform& AddRect(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size, Vec2 position);
// A child with a rectangle of `size` whose centre sits at `position` from `anchor` of the parent.
RectTransform& PlaceChild(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size);
// A child whose rectangle fills the parent.
RectTransform& FillChild(GameObject& parent, const std::string& name);

}  // namespace engine
