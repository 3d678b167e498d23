#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Canvas& Canvas::Create(World& world, const char* name, int sortingOrder) {
  GameObject& g = world.CreateObject(name);
  auto& rt = g.AddComponent<RectTransform>();
  rt.sizeDelta = kReferenceSize;
  g.transform().setLocalPosition(Vec3(kReferenceSize * 0.5f, 0));
  auto& canvas = g.AddComponent<Canvas>();
  canvas.sortingOrder = sortingOrder;
  return canvas;
}

Canvas::Fit Canvas::FitInto(Vec2 windowSize) {
  if (windowSize.x <= 0 || windowSize.y <= 0) return {0, {0, 0}, windowSize};
  float scale = std::min(windowSize.x / kReferenceSize.x, windowSize.y / kReferenceSize.y);
  Vec2 used = kReferenceSize * scale;
  return {scale, (windowSize - used) * 0.5f, windowSize};
}

Canvas::Fit::Pixels Canvas::Fit::RectPixels(const Rect& r) const {
  const int x0 = static_cast<int>(std::lround(offset.x + r.x * scale));
  const int y0 = static_cast<int>(std::lround(offset.y + r.y * scale));
  const int x1 = static_cast<int>(std::lround(offset.x + (r.x + r.width) * scale));
  const int y1 = static_cast<int>(std::lround(offset.y + (r.y + r.height) * scale));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Canvas::Fit::Pixels Canvas::Fit::CanvasPixels() const {
  return RectPixels({0, 0, kReferenceSize.x, kReferenceSize.y});
}

namespace {
struct Entry {
  int order;
  int seq;
  Graphic* graphic;
};

void Walk(const GameObject& g, bool underCanvas, int order, std::vector<Entry>& out) {
  if (!g.activeSelf() || g.markedForDestroy()) return;
  if (!underCanvas) {
    if (const Canvas* c = g.GetComponent<Canvas>(); c && !c->markedForDestroy()) {
      if (!c->enabled()) return;  // a switched-off canvas draws nothing
      underCanvas = true;
      order = c->sortingOrder;
    }
  } else if (const Canvas* c = g.GetComponent<Canvas>(); c && !c->enabled()) {
    return;
  }
  for (auto& comp : g.components()) {
    if (comp->markedForDestroy() || !comp->enabled()) continue;
    if (auto* gr = dynamic_cast<Graphic*>(comp.get()))
      out.push_back({order, static_cast<int>(out.size()), gr});
  }
  for (auto& ch : g.children()) Walk(*ch, underCanvas, order, out);
}

struct CollectScratch {
  std::vector<Entry> entries;  // reused: no allocation once warm
};
}  // namespace

void Canvas::CollectGraphics(const World& world, std::vector<Graphic*>& out) {
  std::vector<Entry>& entries = world.host().Get<CollectScratch>().entries;
  entries.clear();
  for (auto& r : world.roots()) Walk(*r, false, 0, entries);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  out.clear();
  for (const Entry& e : entries) out.push_back(e.graphic);
}

}  // namespace engine
