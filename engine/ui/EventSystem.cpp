#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

struct State {
  PointerEventData data;
  std::vector<Ref<GameObject>> hovered;  // the hovered element and its ancestors, leaf first
  std::vector<Ref<GameObject>> scratch;
  Ref<GameObject> clickCandidate;        // nearest click handler at the press
  bool down = false;
  bool eligibleForClick = false;
  std::vector<Graphic*> graphics;  // reused: no allocation once warm
};

State& state() { return World::CurrentHost().Get<State>(); }

bool Shown(const GameObject* g) { return g && !g->markedForDestroy() && g->activeInHierarchy(); }
bool Usable(const Component& c) { return !c.markedForDestroy() && c.isActiveAndEnabled(); }

template <class I>
bool HasHandler(const GameObject& g) {
  for (auto& c : g.components())
    if (Usable(*c) && dynamic_cast<I*>(c.get())) return true;
  return false;
}

// Nearest object from `g` up the hierarchy with a live handler of kind I.
template <class... I>
GameObject* FindHandler(GameObject* g) {
  for (; g; g = g->parent())
    if (Shown(g) && (HasHandler<I>(*g) || ...)) return g;
  return nullptr;
}

// Calls every live handler of kind I on one object. Handlers may hide or destroy things
// (even whole scenes), so liveness is checked before each call.
template <class I, class F>
void Execute(GameObject* target, F call) {
  Ref<GameObject> alive(target);
  for (size_t i = 0;; ++i) {
    GameObject* g = alive.get();
    if (!Shown(g) || i >= g->components().size()) return;
    Component* c = g->components()[i].get();
    if (!Usable(*c)) continue;
    if (auto* h = dynamic_cast<I*>(c)) call(*h);
  }
}

bool Contains(const std::vector<Ref<GameObject>>& list, const GameObject* g) {
  return std::any_of(list.begin(), list.end(), [g](const Ref<GameObject>& r) { return r.get() == g; });
}

// Exit on the old hovered chain where it leaves the new one, then enter where the new one
// begins: shared ancestors hear nothing.
void UpdateHover(GameObject* hit) {
  State& s = state();
  s.scratch.clear();
  for (GameObject* g = hit; g; g = g->parent()) s.scratch.push_back(g);
  s.data.pointerEnter = hit;
  for (auto& r : s.hovered) {
    GameObject* g = r.get();
    if (g && !Contains(s.scratch, g))
      Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(s.data); });
  }
  for (auto& r : s.scratch) {
    GameObject* g = r.get();
    if (g && !Contains(s.hovered, g))
      Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(s.data); });
  }
  s.hovered.swap(s.scratch);
}

void Move(World& world, Vec2 position) {
  State& s = state();
  PointerEventData& d = s.data;
  Input::SetMousePosition(position);
  d.delta = position - d.position;
  d.position = position;
  UpdateHover(EventSystem::Raycast(world, position));
  // Drags react to movement only (a release where the pointer already is adds no drag step).
  if (!s.down || d.delta == Vec2{}) return;

  GameObject* drag = d.pointerDrag.get();
  if (!drag) return;
  if (!d.dragging && (position - d.pressPosition).Length() >= EventSystem::kDragThreshold) {
    // A drag taken by another element than the pressed one cancels the press (no click).
    if (GameObject* press = d.pointerPress.get(); press && press != drag) {
      Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      d.pointerPress = nullptr;
      s.eligibleForClick = false;
    }
    d.dragging = true;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
  }
  if (d.dragging) {
    if (GameObject* g = d.pointerDrag.get())
      Execute<IDragHandler>(g, [&](IDragHandler& h) { h.OnDrag(d); });
  }
}

}  // namespace

GameObject* EventSystem::Raycast(const World& world, Vec2 position) {
  std::vector<Graphic*>& graphics = world.host().Get<State>().graphics;
  Canvas::CollectGraphics(world, graphics);
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget) continue;
    const RectTransform* rt = g->rectTransform();
    if (rt && rt->GetWorldRect().Contains(position)) return &g->gameObject();
  }
  return nullptr;
}

// Each entry makes its world current: the handlers it calls reach that world's host.
void EventSystem::PointerMove(World& world, Vec2 position) {
  World::Scope scope(world);
  Move(world, position);
}

void EventSystem::PointerDown(World& world, Vec2 position) {
  World::Scope scope(world);
  State& s = state();
  if (s.down) PointerUp(world, s.data.position);  // a lost release: finish the old press first
  Move(world, position);
  Input::SetMouseButton(0, true);
  PointerEventData& d = s.data;
  d.pressPosition = position;
  d.dragging = false;
  GameObject* hit = d.pointerEnter.get();
  GameObject* down = FindHandler<IPointerDownHandler>(hit);
  GameObject* click = FindHandler<IPointerClickHandler>(hit);
  d.pointerPress = down ? down : click;
  d.pointerDrag = FindHandler<IBeginDragHandler, IDragHandler>(hit);
  s.clickCandidate = click;
  s.eligibleForClick = true;
  s.down = true;
  if (down) Execute<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void EventSystem::PointerUp(World& world, Vec2 position) {
  World::Scope scope(world);
  State& s = state();
  Move(world, position);
  Input::SetMouseButton(0, false);
  if (!s.down) return;
  PointerEventData& d = s.data;
  s.down = false;
  if (GameObject* press = d.pointerPress.get())
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  GameObject* click = FindHandler<IPointerClickHandler>(d.pointerEnter.get());
  if (s.eligibleForClick && click && s.clickCandidate.get() == click)
    Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  if (d.dragging) {
    if (GameObject* drag = d.pointerDrag.get())
      Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  }
  d.dragging = false;
  d.pointerPress = nullptr;
  d.pointerDrag = nullptr;
  s.clickCandidate = nullptr;
  s.eligibleForClick = false;
}

void EventSystem::Reset() {
  State& s = state();
  s.data = PointerEventData{};
  s.hovered.clear();
  s.scratch.clear();
  s.clickCandidate = nullptr;
  s.down = false;
  s.eligibleForClick = false;
}

const PointerEventData& EventSystem::pointer() { return state().data; }

}  // namespace engine
