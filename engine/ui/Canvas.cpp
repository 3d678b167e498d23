/*
 * Keeps the canvas size and safe-area insets in the world's host, sizes top-level canvases, and
 * lists graphics in draw order. SetSize() lays existing canvases out again, while Create() reads
 * the current size for a new one. CollectGraphics() walks the object tree first and then sorts
 * what it found.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

struct CanvasState {
  Vec2 size = Canvas::kReferenceSize;
  float left = 0, right = 0, top = 0, bottom = 0;  // safe-area insets, canvas units
};

// The canvases that sit on no other rectangle: the screen-sized ones.
void ResizeTopCanvases(GameObject& g, Vec2 size) {
  // Stops at the first canvas that has a RectTransform, so canvases nested in it are not set to
  // the screen size here. A canvas without one is passed through to its children.
  if (g.GetComponent<Canvas>()) {
    if (auto* rt = g.GetComponent<RectTransform>()) {
      ResizeKeepingAnchors(*rt, size);
      g.transform().setLocalPosition(Vec3(size * 0.5f, g.transform().localPosition().z));
      return;
    }
  }
  for (auto& ch : g.children()) ResizeTopCanvases(*ch, size);
}

}  // namespace

Canvas& Canvas::Create(World& world, const char* name, int sortingOrder) {
  GameObject& g = world.CreateObject(name);
  auto& rt = g.AddComponent<RectTransform>();
  const Vec2 size = Size(world);
  rt.sizeDelta = size;
  g.transform().setLocalPosition(Vec3(size * 0.5f, 0));
  auto& canvas = g.AddComponent<Canvas>();
  canvas.sortingOrder = sortingOrder;
  return canvas;
}

Vec2 Canvas::Size(const World& world) { return world.host().Get<CanvasState>().size; }

void Canvas::SetSize(World& world, Vec2 size) {
  CanvasState& state = world.host().Get<CanvasState>();
  // A zero or negative size is ignored, so the last usable size stays.
  if (size == state.size || size.x <= 0 || size.y <= 0) return;
  state.size = size;
  for (auto& r : world.roots()) ResizeTopCanvases(*r, size);
}

Rect Canvas::SafeRect(const World& world) {
  const CanvasState& s = world.host().Get<CanvasState>();
  // With a 1920 x 1080 canvas and insets of left 100, right 50, top 0 and bottom 40, this gives x
  // 100, y 40, width 1770 and height 1040. Insets that add up to more than the canvas give 0, not
  // a negative size.
  return {s.left, s.bottom, std::max(0.f, s.size.x - s.left - s.right), std::max(0.f, s.size.y - s.top - s.bottom)};
}

void Canvas::SetSafeInsets(World& world, float left, float right, float top, float bottom) {
  CanvasState& s = world.host().Get<CanvasState>();
  s.left = std::max(0.f, left);
  s.right = std::max(0.f, right);
  s.top = std::max(0.f, top);
  s.bottom = std::max(0.f, bottom);
}

namespace {
struct Entry {
  int order;
  int seq;
  Graphic* graphic;
};

// The outermost canvas sets the order for its whole subtree: the sortingOrder of a nested canvas
// is not read, but disabling that canvas still hides its branch.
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
  // std::sort is not stable, so seq, the position in the walk, settles ties: entries with orders
  // 1, 0, 1 come out as seq 1, 0, 2.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  out.clear();
  for (const Entry& e : entries) out.push_back(e.graphic);
}

}  // namespace engine
