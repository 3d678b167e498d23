/*
 * Keeps a tree of named objects with their components and their active state. A parent owns its
 * children, and the world owns the objects without a parent. Each object stores its own switch and
 * a cached answer for the whole chain above it, and changes to either the tree or the active state
 * are passed on to the world.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Children and components go first, while this object is still whole.
  children_.clear();
  // Emptied before the components are destroyed, so no lookup outlives what it was made from.
  lookups_.clear();
  components_.clear();
}

// An object is active in the hierarchy only if its own switch and its parent's cached state are
// both on. The parent must therefore be up to date first, which the top-down recursion sees to.
void GameObject::RefreshHierarchyState() {
  const bool shown = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (shown == activeInHierarchy_) return;  // the subtree below already agrees
  activeInHierarchy_ = shown;
  for (auto& ch : children_) ch->RefreshHierarchyState();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool parentActive = !parent_ || parent_->activeInHierarchy();
  activeSelf_ = active;
  RefreshHierarchyState();
  // Under an inactive parent only the switch changes; nothing in the subtree became active or
  // inactive, so the world is not told. Otherwise it is told after the cached flags are updated.
  if (!parentActive) return;
  PropagateActive(active);
}

void GameObject::PropagateActive(bool becameActive) {
  World::Scope scope(world_);
  if (becameActive)
    world_.Awaken(*this);
  else
    world_.DisableMoments(*this);
}

void GameObject::SetParent(GameObject* newParent) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Ownership passes through self: the object is held by nobody else between Detach and Adopt.
  auto self = world_.Detach(*this);
  world_.Adopt(std::move(self), newParent);
}

GameObject& GameObject::CreateChild(std::string name) { return world_.CreateObject(std::move(name), this); }

// A path part matches at any depth below the one before, not only a direct child: "a/b" finds
// a/x/b. The first live object named by the head is the only one whose children are searched for
// the rest.
GameObject* GameObject::Find(const std::string& nameOrPath) {
  auto slash = nameOrPath.find('/');
  std::string head = nameOrPath.substr(0, slash);
  // depth-first search among descendants, including this object
  GameObject* found = nullptr;
  std::vector<GameObject*> stack{this};
  while (!stack.empty() && !found) {
    GameObject* g = stack.back();
    stack.pop_back();
    if (g->name_ == head && !g->markedForDestroy()) {
      found = g;
      break;
    }
    // Pushed in reverse so that the first child is popped first. Children of an object marked for
    // destruction are still visited.
    for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(it->get());
  }
  if (!found || slash == std::string::npos) return found;
  std::string rest = nameOrPath.substr(slash + 1);
  for (auto& ch : found->children_)
    if (GameObject* g = ch->Find(rest)) return g;
  return nullptr;
}

int GameObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_.roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void GameObject::SetAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : world_.roots_;
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  // The pointer is moved out before the erase, which would otherwise destroy this very object.
  auto self = std::move(*it);
  list.erase(it);
  list.push_back(std::move(self));
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // Taken before the move, which leaves c empty. The world hears of the component last, once it
  // has its owner and its place in the list.
  Component& ref = *c;
  c->gameObject_ = this;
  components_.push_back(std::move(c));
  lookups_.clear();
  world_.ComponentAttached(ref);
}

}  // namespace engine
