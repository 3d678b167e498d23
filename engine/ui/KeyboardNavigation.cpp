#include "engine/ui/KeyboardNavigation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/HostValue.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

namespace engine {

namespace {

bool Shown(const GameObject* g) { return g && !g->markedForDestroy() && g->activeInHierarchy(); }

struct Scope {
  Ref<GameObject> root, closeButton, returnTo;
  bool entered = false;  // its first control has had the focus
  bool closed = false;
};
struct Scopes {
  std::vector<Scope> stack;
  Vec2 keyboardPointer{-1, -1};  // where the keys last pressed the pointer (not the mouse)
  Ref<KeyboardNavigation> current;
};
constexpr HostValue<Scopes> kScopes;

bool Under(const GameObject* g, const GameObject* root) {
  for (; g; g = g->parent())
    if (g == root) return true;
  return false;
}

// The innermost scope still open and shown.
Scope* InnermostScope() {
  auto& stack = kScopes.get().stack;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (!it->closed && Shown(it->root.get())) return &*it;
  return nullptr;
}

template <class I>
bool Has(const GameObject& g) {
  for (auto& c : g.components())
    if (!c->markedForDestroy() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
  return false;
}

bool Tappable(const GameObject& g) {
  if (const Button* b = g.GetComponent<Button>(); b && !b->interactable) return false;
  return Has<IPointerClickHandler>(g) || Has<IBeginDragHandler>(g);
}
bool DropTarget(const GameObject& g) { return Has<IPointerEnterHandler>(g) && !Has<IPointerClickHandler>(g); }

// The element a pointer event at this object would go to: the nearest tappable (or, while
// carrying, drop target) object from it upwards.
const GameObject* ElementOf(const GameObject* g, bool carrying) {
  for (; g; g = g->parent())
    if (Shown(g) && (carrying ? DropTarget(*g) : Tappable(*g))) return g;
  return nullptr;
}

Rect WorldRectOf(const GameObject& g);

// Screen-wide catchers (swipe areas, backdrops) take taps anywhere; they are no place to focus.
bool ScreenWide(const GameObject& g) {
  const Rect r = WorldRectOf(g);
  return r.width * r.height >= 0.5f * Canvas::kReferenceSize.x * Canvas::kReferenceSize.y;
}

bool ReachableAs(const World& world, const GameObject& element, bool carrying) {
  if (ScreenWide(element)) return false;
  const GameObject* hit = EventSystem::Raycast(world, KeyboardNavigation::CentreOf(element));
  return ElementOf(hit, carrying) == &element;
}

Rect WorldRectOf(const GameObject& g) {
  if (const auto* rt = g.GetComponent<RectTransform>()) return rt->GetWorldRect();
  const Vec3 p = g.transform().position();
  return {p.x, p.y, 0, 0};
}

// Reading order: rows from the top (centres within this height of a row's first one share
// it), then left to right.
constexpr float kRowHeight = 45;

void SortReadingOrder(std::vector<GameObject*>& items) {
  auto y = [](const GameObject* g) { return KeyboardNavigation::CentreOf(*g).y; };
  auto x = [](const GameObject* g) { return KeyboardNavigation::CentreOf(*g).x; };
  std::stable_sort(items.begin(), items.end(), [&](GameObject* a, GameObject* b) { return y(a) > y(b); });
  for (size_t row = 0; row < items.size();) {
    size_t end = row + 1;
    while (end < items.size() && y(items[row]) - y(items[end]) <= kRowHeight) ++end;
    std::stable_sort(items.begin() + static_cast<long>(row), items.begin() + static_cast<long>(end),
                     [&](GameObject* a, GameObject* b) { return x(a) < x(b); });
    row = end;
  }
}

}  // namespace

Vec2 KeyboardNavigation::CentreOf(const GameObject& element) { return WorldRectOf(element).Center(); }

GameObject* KeyboardNavigation::TapTargetAt(const World& world, const GameObject* hit) {
  (void)world;
  const GameObject* e = ElementOf(hit, false);
  if (!e || !e->GetComponent<RectTransform>() || ScreenWide(*e)) return nullptr;
  return const_cast<GameObject*>(e);
}

bool KeyboardNavigation::Reachable(const World& world, const GameObject& element) {
  return Shown(&element) && ReachableAs(world, element, false);
}

void KeyboardNavigation::Click(World& world, const GameObject& element) {
  const Vec2 c = CentreOf(element);
  kScopes.get().keyboardPointer = c;
  EventSystem::PointerDown(world, c);
  EventSystem::PointerUp(world, c);
}

void KeyboardNavigation::Awake() { kScopes.get().current = this; }
KeyboardNavigation* KeyboardNavigation::Current() { return kScopes.get().current.get(); }

void KeyboardNavigation::OpenScope(GameObject& root, GameObject* closeButton) {
  auto& stack = kScopes.get().stack;
  std::erase_if(stack, [&](const Scope& s) { return s.root.get() == &root || !s.root; });
  Scope s;
  s.root = &root;
  s.closeButton = closeButton;
  // Where the focus goes back to: taken now, before the focus outside drops out of reach.
  if (KeyboardNavigation* nav = Current())
    if (GameObject* f = nav->focus_.get(); f && !Under(f, &root)) s.returnTo = f;
  stack.push_back(std::move(s));
}

void KeyboardNavigation::CloseScope(const GameObject& root) {
  // Only marked: the navigation gives the focus back on its next update.
  for (Scope& sc : kScopes.get().stack)
    if (sc.root.get() == &root) sc.closed = true;
}

GameObject* KeyboardNavigation::TopScope() {
  Scope* s = InnermostScope();
  return s ? s->root.get() : nullptr;
}

GameObject* KeyboardNavigation::TopScopeCloseButton() {
  Scope* s = InnermostScope();
  GameObject* b = s ? s->closeButton.get() : nullptr;
  return Shown(b) ? b : nullptr;
}

void KeyboardNavigation::FollowScopes() {
  auto& stack = kScopes.get().stack;
  // Closed scopes give the focus back, innermost first; a panel shown again opens anew.
  for (size_t i = stack.size(); i-- > 0;) {
    Scope& sc = stack[i];
    if (!sc.closed && Shown(sc.root.get())) continue;
    GameObject* f = focus_.get();
    const bool focusWasInside = !f || Under(f, sc.root.get()) || !Shown(f);
    GameObject* back = sc.returnTo.get();
    const bool entered = sc.entered;
    stack.erase(stack.begin() + static_cast<long>(i));
    if (entered && focusWasInside && !carrying_) focus_ = back && Keeps(back) ? back : nullptr;
  }
  Scope* top = InnermostScope();
  if (!top || top->entered || carrying_) return;
  Collect(candidates_);
  if (candidates_.empty()) return;  // nothing reachable yet (still coming in): next frame
  if (GameObject* f = focus_.get(); !top->returnTo && f && !Under(f, top->root.get())) top->returnTo = f;
  top->entered = true;
  // The first control that does something other than closing the panel.
  GameObject* first = candidates_.front();
  for (GameObject* c : candidates_)
    if (c != top->closeButton.get()) {
      first = c;
      break;
    }
  focus_ = first;
}

bool KeyboardNavigation::IsCandidate(const GameObject* element) const {
  if (Scope* s = InnermostScope(); s && !carrying_ && !Under(element, s->root.get())) return false;
  return Shown(element) && (carrying_ ? DropTarget(*element) : Tappable(*element)) &&
         ReachableAs(gameObject().world(), *element, carrying_);
}

bool KeyboardNavigation::Keeps(const GameObject* element) const {
  return (carrying_ && element == carried_.get()) || IsCandidate(element);
}

void KeyboardNavigation::Collect(std::vector<GameObject*>& out) const {
  out.clear();
  const Scope* inner = carrying_ ? nullptr : InnermostScope();
  const GameObject* scope = inner ? inner->root.get() : nullptr;
  Canvas::CollectGraphics(gameObject().world(), graphics_);
  for (Graphic* g : graphics_) {
    if (!g->raycastTarget) continue;
    auto* element = const_cast<GameObject*>(ElementOf(&g->gameObject(), carrying_));
    if (!element || std::find(out.begin(), out.end(), element) != out.end()) continue;
    if (scope && !Under(element, scope)) continue;
    if (ReachableAs(gameObject().world(), *element, carrying_)) out.push_back(element);
  }
  SortReadingOrder(out);
  std::stable_partition(out.begin(), out.end(), [](const GameObject* g) { return !g->GetComponent<KeyboardTabLast>(); });
}

void KeyboardNavigation::Focus(GameObject* element) {
  focus_ = element;
  if (carrying_ && element) EventSystem::PointerMove(gameObject().world(), CentreOf(*element));
  PlaceRing();
}

void KeyboardNavigation::Step(int step) {
  Collect(candidates_);
  if (candidates_.empty()) return Focus(nullptr);
  const auto n = static_cast<long>(candidates_.size());
  auto at = std::find(candidates_.begin(), candidates_.end(), focus_.get());
  long i = at == candidates_.end() ? (step > 0 ? -1 : 0) : at - candidates_.begin();
  i = ((i + step) % n + n) % n;
  Focus(candidates_[static_cast<size_t>(i)]);
}

void KeyboardNavigation::Move(Vec2 direction) {
  GameObject* from = focus_.get();
  if (!from || !Keeps(from)) return Step(1);
  Collect(candidates_);
  const Vec2 p = CentreOf(*from);
  GameObject* best = nullptr;
  float bestScore = 0;
  for (GameObject* c : candidates_) {
    if (c == from) continue;
    const Vec2 d = CentreOf(*c) - p;
    const float along = d.x * direction.x + d.y * direction.y;
    if (along <= 1) continue;
    const float across = std::fabs(d.x * direction.y - d.y * direction.x);
    // Sideways distance counts double, so the next one in line wins over a nearer diagonal.
    const float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = c;
      bestScore = score;
    }
  }
  if (best) Focus(best);
}

void KeyboardNavigation::Submit() {
  World& world = gameObject().world();
  GameObject* target = focus_.get();
  if (carrying_) {
    carrying_ = false;
    EventSystem::PointerUp(world, target ? CentreOf(*target) : takenAt_);
    Focus(Shown(carried_.get()) ? carried_.get() : nullptr);
    carried_ = nullptr;
    return;
  }
  if (!target || !IsCandidate(target) || target->GetComponent<Slider>()) return;  // arrows move sliders
  const Vec2 c = CentreOf(*target);
  if (Has<IBeginDragHandler>(*target) && !Has<IPointerClickHandler>(*target)) {
    for (auto& comp : target->components())
      if (auto* a = dynamic_cast<IDragAvailability*>(comp.get()); a && !a->CanBeDragged()) return;
    // Pressed and moved past the drag threshold: the element is now carried by the pointer.
    EventSystem::PointerDown(world, c);
    EventSystem::PointerMove(world, {c.x, c.y + EventSystem::kDragThreshold + 2});
    carrying_ = EventSystem::pointer().dragging;
    if (carrying_) {
      carried_ = target;
      takenAt_ = c;
      // Straight onto the first place it can go, as a pointer would carry it there.
      Collect(candidates_);
      if (!candidates_.empty()) return Focus(candidates_.front());
    } else {
      EventSystem::PointerUp(world, c);
    }
    PlaceRing();
    return;
  }
  Click(world, *target);
}

void KeyboardNavigation::CancelCarry() {
  if (!carrying_) return;
  carrying_ = false;
  EventSystem::PointerUp(gameObject().world(), takenAt_);
  Focus(Shown(carried_.get()) ? carried_.get() : nullptr);
  carried_ = nullptr;
}

void KeyboardNavigation::PlaceRing() {
  RectTransform* r = ring.get();
  if (!r) return;
  GameObject* f = focus_.get();
  if (!f || !ringShown_) {
    if (r->gameObject().activeSelf()) r->gameObject().SetActive(false);
    return;
  }
  const Rect w = WorldRectOf(*f);
  r->pivot = {0.5f, 0.5f};
  r->sizeDelta = {w.width + 2 * ringPadding, w.height + 2 * ringPadding};
  r->setPosition(Vec3(w.Center(), 0));
  if (!r->gameObject().activeSelf()) r->gameObject().SetActive(true);
}

bool KeyboardNavigation::PointerMovedByHand() {
  const Vec2 p = EventSystem::pointer().position;
  const Vec2 k = kScopes.get().keyboardPointer;
  const bool moved = pointerSeen_ && (p.x != lastPointer_.x || p.y != lastPointer_.y) && (p.x != k.x || p.y != k.y);
  pointerSeen_ = true;
  lastPointer_ = p;
  return moved;
}

void KeyboardNavigation::Update() {
  // The ring shows while the keys are in use; the mouse hides it (the focus stays).
  if (PointerMovedByHand()) ringShown_ = false;
  for (const char* k : {"Tab", "Shift+Tab", "Left", "Right", "Up", "Down", "Return", "Keypad Enter", "Escape"})
    if (Input::GetKeyDown(k)) ringShown_ = true;
  if (carrying_ && !Shown(carried_.get())) {
    // The carried element went away (the stage ended): let go of the pointer.
    carrying_ = false;
    carried_ = nullptr;
    EventSystem::PointerUp(gameObject().world(), EventSystem::pointer().position);
  }
  FollowScopes();
  if (Input::GetKeyDown("Tab")) Step(1);
  if (Input::GetKeyDown("Shift+Tab")) Step(-1);
  // On a slider the sideways arrows move its value, as a small drag would.
  Slider* slider = !carrying_ && focus_ ? focus_->GetComponent<Slider>() : nullptr;
  if (slider && (Input::GetKeyDown("Right") || Input::GetKeyDown("Left"))) {
    const float step = slider->wholeNumbers ? 1.f : (slider->maxValue - slider->minValue) / 20;
    slider->setValue(slider->value() + (Input::GetKeyDown("Right") ? step : -step));
  } else {
    if (Input::GetKeyDown("Right")) Move({1, 0});
    if (Input::GetKeyDown("Left")) Move({-1, 0});
  }
  if (Input::GetKeyDown("Up")) Move({0, 1});
  if (Input::GetKeyDown("Down")) Move({0, -1});
  if (Input::GetKeyDown("Return") || Input::GetKeyDown("Keypad Enter")) Submit();
  // A focus that got covered or hidden is dropped; the next key starts again.
  if (GameObject* f = focus_.get(); f && !Keeps(f)) focus_ = nullptr;
  lastPointer_ = EventSystem::pointer().position;  // the keys' own moves are no hand's
  PlaceRing();
}

}  // namespace engine
