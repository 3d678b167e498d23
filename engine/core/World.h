#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Host.h"
#include "engine/core/Routine.h"

namespace engine {

// A template (prefab): a builder that fills a fresh root object. Copies are named after
// the template with "(Clone)" appended; the creation moments run after the builder.
struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
};
using PrefabRef = std::shared_ptr<const Prefab>;
PrefabRef MakePrefab(std::string name, std::function<void(GameObject& root)> build);

// The scene, its frame loop and its host. The static accessors of the game (input, random
// numbers, services, single instances) reach World::Current(): the world whose frame, event
// or creation step is running, else the newest one that still lives. So two worlds in one
// process keep apart.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();
  static bool HasCurrent();
  // The current world's host; before any world exists, a waiting host that the next world
  // takes over (what the program hands in before it builds the scene).
  static Host& CurrentHost();
  Host& host() const { return host_; }

  // Makes this world current while it lives (a frame, an event, a creation step).
  class Scope {
   public:
    explicit Scope(World& w);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // ---- scene graph
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  // Copies a template under `parent`, running the creation moments during the copy.
  GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr);
  GameObject* Instantiate(const PrefabRef& prefab, GameObject* parent = nullptr) {
    return prefab ? Instantiate(*prefab, parent) : nullptr;
  }
  template <class T>
  T* Instantiate(const PrefabRef& prefab, GameObject* parent = nullptr) {
    GameObject* g = Instantiate(prefab, parent);
    return g ? g->GetComponent<T>() : nullptr;
  }
  // Destroyed at the end of this frame (or of the frame in which `delay` has passed).
  void Destroy(GameObject* object, float delay = 0);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject& object);
  // Destroys every top-level object not marked to survive, then builds the new scene.
  void LoadScene(const std::function<void(World&)>& build);
  // First live, enabled component of type T on a shown object, in hierarchy order.
  template <class T>
  T* FindObjectOfType() const {
    for (auto& r : roots_)
      if (r->activeInHierarchy() && !r->markedForDestroy())
        if (T* t = FindIn<T>(*r)) return t;
    return nullptr;
  }
  // First shown object with this name, or path "A/B" (B somewhere under A).
  GameObject* FindObject(const std::string& nameOrPath) const;

  // ---- frame loop
  // One frame: time, starts, updates, routines, draw, destruction.
  void Tick(float dt);
  // Tells every component that the application quits, then runs the quit hooks.
  void Quit();
  bool quitting() const { return quitting_; }
  std::function<void()> onDraw;                   // the platform's draw step
  std::vector<std::function<void()>> onQuit;      // e.g. flush preferences

  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  float deltaTime() const { return deltaTime_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  unsigned long long frameCount() const { return frame_; }

  // ---- routines (used by Component and the awaitables)
  void StartRoutine(Component& owner, Routine routine);
  void StopRoutinesOf(const Component& owner);
  size_t routineCount() const { return tasks_.size(); }

 private:
  friend class GameObject;
  friend class Component;
  friend struct WaitSeconds;
  friend struct NextFrame;
  friend void AwaitOperation(Routine::Handle, std::shared_ptr<AsyncStateBase>) noexcept;

  template <class T>
  static T* FindIn(const GameObject& g) {
    for (auto& c : g.components()) {
      if (c->markedForDestroy()) continue;
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled()) return t;
    }
    for (auto& ch : g.children())
      if (ch->activeSelf() && !ch->markedForDestroy())
        if (T* t = FindIn<T>(*ch)) return t;
    return nullptr;
  }

  void ComponentAttached(Component& c);
  void Awaken(GameObject& g);               // creation moments for a shown subtree
  void EnableMoments(GameObject& g);        // OnEnable + start queue for a shown subtree
  void DisableMoments(GameObject& g);       // OnDisable + routines stop for a subtree
  void CallEnable(Component& c);
  void CallDisable(Component& c);
  void RunPendingStarts();
  void RunUpdates();
  void RunRoutines();
  void ResumeTask(RoutineTask& task);
  void DestroyMarked();
  void DestroyNow(GameObject* g);
  void DestroyComponentNow(Component* c);
  void MarkSubtree(GameObject& g);
  std::unique_ptr<GameObject> Detach(GameObject& g);
  void Adopt(std::unique_ptr<GameObject> g, GameObject* parent);
  RoutineTask* currentTask(Routine::Handle h) const { return h.promise().task; }

  mutable Host host_;  // first member: it outlives the scene; beside it, not part of it
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Ref<Component>> starts_;        // waiting for their Start
  std::vector<Ref<Component>> updatables_;    // every live component, creation order
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  std::vector<std::unique_ptr<RoutineTask>> spareTasks_;
  struct Pending {
    Ref<GameObject> object;
    Ref<Component> component;
    double at;
  };
  std::vector<Pending> pendingDestroy_;
  int awakeSuppressed_ = 0;
  double time_ = 0, unscaledTime_ = 0;
  float deltaTime_ = 0, timeScale_ = 1;
  unsigned long long frame_ = 0;
  bool quitting_ = false;
  bool tearingDown_ = false;
};

// Scaled time of the current world.
struct Time {
  static float deltaTime() { return World::Current().deltaTime(); }
  static float time() { return static_cast<float>(World::Current().time()); }
  static float timeScale() { return World::Current().timeScale(); }
  static unsigned long long frameCount() { return World::Current().frameCount(); }
};

// Free helpers on the current world.
inline void Destroy(GameObject* g, float delay = 0) { World::Current().Destroy(g, delay); }
template <class T>
T* FindObjectOfType() {
  return World::Current().FindObjectOfType<T>();
}

}  // namespace engine
