/*
 * Compares the rectangle's width with its parent's and puts one scale, from 0.01 to 1, on both x
 * and y.
 */
#include "engine/ui/ScaleToFit.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ScaleToFit::Fit() {
  const RectTransform* rt = gameObject().GetComponent<RectTransform>();
  const GameObject* parent = gameObject().parent();
  const RectTransform* room = parent ? parent->GetComponent<RectTransform>() : nullptr;
  if (!rt || !room || rt->size().x <= 0) return;
  // Room 1000, margin 20 and width 1200 give 960 / 1200 = 0.8.
  const float s = std::clamp((room->size().x - 2 * margin) / rt->size().x, 0.01f, 1.f);
  Transform& t = gameObject().transform();
  if (std::abs(t.localScale().x - s) > 1e-4f) t.setLocalScale({s, s, 1});
}

}  // namespace engine
