/*
 * Owns a tree of game objects, calls their components' life-cycle methods in a fixed order and
 * drives their coroutines. Tick advances time, then runs queued starts, updates, routines, drawing
 * and due destruction. Destroy only queues; the queue is worked off at the end of a Tick, while
 * LoadScene frees the old objects at once. Scopes make this world the current one while game code
 * runs. Each routine has a RoutineTask whose leaf is its innermost coroutine: awaiters record on
 * the task what to wait for, and RunRoutines resumes the leaf once that is met.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace engine {

namespace {
// Which worlds live and which one acts: the one mutable static of the host, since the game's
// static accessors must find their world.
struct Worlds {
  std::vector<World*> living;  // in order of creation
  std::vector<World*> acting;  // innermost last
  Host waiting;                // handed in before any world exists
};
Worlds& Registry() {
  static Worlds w;
  return w;
}
// Game time accumulates in steps; a wait that is due up to this much early still counts.
constexpr double kTimeEpsilon = 1e-5;
constexpr size_t kSpareTasks = 64;
}  // namespace

PrefabRef MakePrefab(std::string name, std::function<void(GameObject&)> build) {
  return std::make_shared<const Prefab>(Prefab{std::move(name), std::move(build)});
}

World::World() {
  Registry().living.push_back(this);
  // Only a world created while no other lives takes over the waiting host's pieces.
  if (Registry().living.size() == 1) host_.Adopt(Registry().waiting);
}

// Scopes must end in reverse order of creation, since the destructor pops whichever world is last.
World::Scope::Scope(World& w) { Registry().acting.push_back(&w); }
World::Scope::~Scope() { Registry().acting.pop_back(); }

World::~World() {
  Scope scope(*this);
  tearingDown_ = true;
  // Routine frames go first, while the objects their locals may refer to still exist. The same is
  // done again further down for routines started by OnDisable or OnDestroy.
  for (auto& t : tasks_) {
    t->cancelled = true;
    if (t->root) t->root.destroy();
    t->root = {};
  }
  tasks_.clear();
  // Objects first get their disable and destroy moments while everything still exists.
  for (size_t i = 0; i < roots_.size(); ++i) {
    GameObject& r = *roots_[i];
    if (r.activeInHierarchy()) DisableMoments(r);
  }
  std::vector<Component*> all;
  for (auto& r : roots_) r->GetComponentsInChildren(all, true);
  for (Component* c : all)
    if (c->awoken_) c->OnDestroy();
  for (auto& t : tasks_)
    if (t->root) t->root.destroy();
  tasks_.clear();
  roots_.clear();
  host_.Clear();  // while this world is still current for what the pieces do on their way
  std::erase(Registry().living, this);
}

// The innermost Scope decides; outside any Scope it is the youngest living world.
World& World::Current() {
  Worlds& r = Registry();
  assert(!r.living.empty() && "no World exists");
  return r.acting.empty() ? *r.living.back() : *r.acting.back();
}
bool World::HasCurrent() { return !Registry().living.empty(); }
Host& World::CurrentHost() { return HasCurrent() ? Current().host_ : Registry().waiting; }

GameObject& World::CreateObject(std::string name, GameObject* parent) {
  auto g = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *g;
  Adopt(std::move(g), parent);
  return ref;
}

GameObject* World::Instantiate(const Prefab& prefab, GameObject* parent) {
  Scope scope(*this);
  GameObject& root = CreateObject(prefab.name + "(Clone)", parent);
  // While the counter is above zero, attached components get no Awake, so build can finish the
  // whole tree first. In nested calls only the outermost one reaches zero and awakens its root
  // together with everything below it.
  ++awakeSuppressed_;
  if (prefab.build) prefab.build(root);
  --awakeSuppressed_;
  if (awakeSuppressed_ == 0 && root.activeInHierarchy()) Awaken(root);
  return &root;
}

void World::ComponentAttached(Component& c) {
  Scope scope(*this);
  // Registered even when Awake has to wait; RunUpdates passes over it until it has started.
  updatables_.emplace_back(&c);
  if (awakeSuppressed_ > 0 || !c.gameObject().activeInHierarchy()) return;
  // Set before the call so that nothing reached from Awake can trigger a second one.
  c.awoken_ = true;
  c.Awake();
  // Checked afresh, because Awake may have disabled the component or deactivated its object.
  if (c.enabled_ && c.gameObject().activeInHierarchy()) CallEnable(c);
}

void World::Awaken(GameObject& g) {
  if (!g.activeInHierarchy() || g.markedForDestroy()) return;
  // Walks by index and rereads the size, since Awake and OnEnable may add components and so move
  // the vector's storage.
  for (size_t i = 0; i < g.components_.size(); ++i) {
    Component& c = *g.components_[i];
    if (!c.awoken_) {
      c.awoken_ = true;
      c.Awake();
    }
    if (c.enabled_ && g.activeInHierarchy()) CallEnable(c);
  }
  for (size_t i = 0; i < g.children_.size(); ++i) {
    GameObject* child = g.children_[i].get();
    Awaken(*child);
    // A child that left for another parent during its creation step (a singleton going to
    // the top level) put its next sibling at this index: visit the index again.
    if (i < g.children_.size() && g.children_[i].get() != child) --i;
  }
}

// Runs from parent to children. Routines are stopped even for components that were not enabled;
// children inactive in themselves are skipped along with everything below them.
void World::DisableMoments(GameObject& g) {
  for (size_t i = 0; i < g.components_.size(); ++i) {
    Component& c = *g.components_[i];
    CallDisable(c);
    StopRoutinesOf(c);
  }
  for (size_t i = 0; i < g.children_.size(); ++i)
    if (g.children_[i]->activeSelf_) DisableMoments(*g.children_[i]);
}

// enabledCalled_ pairs each OnEnable with one OnDisable, so repeated calls do nothing. Start is
// not run here but queued, at most once at a time, for RunPendingStarts.
void World::CallEnable(Component& c) {
  if (!c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.OnEnable();
  }
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    starts_.emplace_back(&c);
  }
}

void World::CallDisable(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.OnDisable();
}

// Without a delay the subtree is marked at once, so FindObject and Awaken pass over it although it
// still exists. With a delay it stays unmarked until DestroyNow. The delay counts game time, so it
// stretches with a smaller timeScale_ and stands still at 0.
void World::Destroy(GameObject* object, float delay) {
  if (!object) return;
  if (delay <= 0) MarkSubtree(*object);
  pendingDestroy_.push_back({object, nullptr, time_ + std::max(0.f, delay)});
}

void World::Destroy(Component* component) {
  if (!component) return;
  component->marked_ = true;
  pendingDestroy_.push_back({nullptr, component, time_});
}

void World::MarkSubtree(GameObject& g) {
  g.marked_ = true;
  for (auto& c : g.components_) c->marked_ = true;
  for (auto& ch : g.children_) MarkSubtree(*ch);
}

void World::DontDestroyOnLoad(GameObject& object) {
  if (object.parent_) object.SetParent(nullptr);  // only top-level objects survive loads
  object.dontDestroyOnLoad_ = true;
}

void World::LoadScene(const std::function<void(World&)>& build) {
  Scope scope(*this);
  std::vector<GameObject*> doomed;
  for (auto& r : roots_)
    if (!r->dontDestroyOnLoad_) doomed.push_back(r.get());
  // All are marked before the first is destroyed, so an OnDestroy that searches by name cannot
  // find another object on its way out.
  for (GameObject* g : doomed) MarkSubtree(*g);
  for (GameObject* g : doomed) DestroyNow(g);
  if (build) build(*this);
}

GameObject* World::FindObject(const std::string& nameOrPath) const {
  for (auto& r : roots_) {
    if (!r->activeSelf_ || r->markedForDestroy()) continue;
    // Find walks everything; keep the first shown match.
    std::vector<GameObject*> stack{r.get()};
    // For "Menu/Panel/Title" the head is "Menu" and each child of a matching object is asked for
    // "Panel/Title". If none answers, the search goes on, as another "Menu" may lie deeper.
    auto slash = nameOrPath.find('/');
    std::string head = nameOrPath.substr(0, slash);
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      if (!g->activeSelf_ || g->markedForDestroy()) continue;
      if (g->name_ == head) {
        if (slash == std::string::npos) return g;
        for (auto& ch : g->children_) {
          GameObject* hit = ch->Find(nameOrPath.substr(slash + 1));
          if (hit && hit->activeInHierarchy()) return hit;
        }
      }
      // Pushed in reverse so that the first child is popped first: the walk visits a parent, then
      // its children in order.
      for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it) stack.push_back(it->get());
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- frame loop

void World::Tick(float dt) {
  Scope scope(*this);
  if (dt < 0) dt = 0;
  ++frame_;
  unscaledTime_ += dt;
  deltaTime_ = dt * timeScale_;
  time_ += deltaTime_;
  // Starts come before updates so that a component's first Update follows its Start, and
  // destruction comes last so that objects destroyed during the frame remain valid until it has
  // been drawn.
  RunPendingStarts();
  RunUpdates();
  RunRoutines();
  if (onDraw) onDraw();
  DestroyMarked();
}

void World::RunPendingStarts() {
  std::vector<Ref<Component>> batch;
  while (!starts_.empty()) {
    // Start may queue further components; they land in the emptied starts_ and run in the next
    // round of this loop, still in the same frame.
    batch.swap(starts_);
    for (auto& ref : batch) {
      Component* c = ref.get();
      if (!c) continue;
      // Cleared before the checks, otherwise a component skipped for being inactive could never be
      // queued again.
      c->startQueued_ = false;
      if (c->started_ || c->marked_) continue;
      if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
      c->started_ = true;
      c->Start();
    }
    batch.clear();
  }
}

void World::RunUpdates() {
  // The count is fixed up front, so components attached during this pass get their first Update in
  // a later frame. Dead entries are removed only after the loop, which keeps the indices steady.
  const size_t n = updatables_.size();
  bool sawDead = false;
  for (size_t i = 0; i < n; ++i) {
    Component* c = updatables_[i].get();
    if (!c) {
      sawDead = true;
      continue;
    }
    if (c->started_ && c->isActiveAndEnabled()) c->Update();
  }
  if (sawDead) std::erase_if(updatables_, [](const Ref<Component>& r) { return !r; });
}

// Runs the routine at once up to its first wait, before returning to the caller. An invalid
// routine is ignored, and an inactive owner is refused with a logged error.
void World::StartRoutine(Component& owner, Routine routine) {
  Scope scope(*this);
  if (!routine.valid()) return;
  if (!owner.gameObject().activeInHierarchy()) {
    LogError(Format("Coroutine couldn't be started because the game object '{0}' is inactive!",
                    owner.name()));
    return;
  }
  std::unique_ptr<RoutineTask> task;
  if (spareTasks_.empty()) {
    task = std::make_unique<RoutineTask>();
  } else {
    task = std::move(spareTasks_.back());
    spareTasks_.pop_back();
    *task = RoutineTask{};
  }
  task->owner = &owner;
  task->world = this;
  task->root = routine.release();
  task->leaf = task->root;
  // The promise must know its task before the first resume, because the awaiters reach the world
  // and the wait fields through it.
  task->root.promise().task = task.get();
  RoutineTask& ref = *task;
  tasks_.push_back(std::move(task));
  ResumeTask(ref);
}

// Only flags the tasks. A routine may be stopping itself, and destroying a frame that is running
// is undefined behaviour, so the frames are freed later.
void World::StopRoutinesOf(const Component& owner) {
  for (auto& t : tasks_)
    if (t->owner.get() == &owner) t->cancelled = true;
}

void World::ResumeTask(RoutineTask& task) {
  // Reset before resuming, because the awaiter reached during the resume writes the new wait.
  task.wait = WaitKind::None;
  task.running = true;
  task.leaf.resume();
  task.running = false;
  if (task.root.done()) task.cancelled = true;
}

void World::RunRoutines() {
  // Routines started during this pass have already run their first stretch, so they are left out.
  // The tasks live on the heap, so t stays valid when tasks_ grows.
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.cancelled) continue;
    if (!t.owner) {
      t.cancelled = true;
      continue;
    }
    // No wait ends in the frame it began: one begun in frame 10 resumes in frame 11 at the
    // earliest, even for zero seconds.
    if (frame_ <= t.waitFrame) continue;
    bool ready = false;
    switch (t.wait) {
      case WaitKind::Frame: ready = true; break;
      // With a wait due at 1.0, a clock at 0.999995 is enough, so rounding in the summed steps
      // does not cost an extra frame.
      case WaitKind::Seconds: ready = time_ + kTimeEpsilon >= t.resumeAt; break;
      case WaitKind::Operation: ready = !t.operation || t.operation->isDone; break;
      case WaitKind::None: ready = false; break;
    }
    if (!ready) continue;
    t.operation.reset();
    ResumeTask(t);
  }
  // Drop finished and stopped routines (never while one of them runs).
  for (auto& t : tasks_)
    if (t->cancelled && !t->running && t->root) {
      t->root.destroy();
      t->root = {};
    }
  // Finished tasks are kept for the next routines (no allocation in steady play).
  size_t kept = 0;
  // Moves live tasks to the front in their old order: with A and C finished, A B C D becomes B D C
  // A, and the last two are taken off. Swapping keeps the finished ones intact for reuse.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    if (tasks_[i]->root) {
      if (kept != i) std::swap(tasks_[kept], tasks_[i]);
      ++kept;
    }
  }
  while (tasks_.size() > kept) {
    if (spareTasks_.size() < kSpareTasks) {
      tasks_.back()->operation.reset();
      spareTasks_.push_back(std::move(tasks_.back()));
    }
    tasks_.pop_back();
  }
}

void World::DestroyMarked() {
  for (size_t i = 0; i < pendingDestroy_.size();) {
    // Copied because the entry is erased before game code runs; OnDestroy may add entries and move
    // the vector. Entries added this way are handled in this same pass if already due.
    Pending p = pendingDestroy_[i];
    if (p.at > time_ + kTimeEpsilon) {
      ++i;
      continue;
    }
    pendingDestroy_.erase(pendingDestroy_.begin() + static_cast<long>(i));
    if (GameObject* g = p.object.get()) DestroyNow(g);
    if (Component* c = p.component.get()) DestroyComponentNow(c);
  }
}

void World::DestroyNow(GameObject* g) {
  // Marks again because an object destroyed with a delay was not marked when it was queued.
  MarkSubtree(*g);
  if (g->activeInHierarchy()) DisableMoments(*g);
  std::vector<Component*> comps;
  g->GetComponentsInChildren(comps, true);
  for (Component* c : comps) {
    StopRoutinesOf(*c);
    // Components that never got Awake get no OnDestroy either.
    if (c->awoken_) c->OnDestroy();
  }
  // OnDestroy may have destroyed this object's parent already; Ref tells.
  Ref<GameObject> alive(g);
  if (!alive) return;
  auto owned = Detach(*g);
  // Cancelled routines may hold frames that refer to these objects: drop them first.
  for (auto& t : tasks_)
    if (t->cancelled && !t->running && t->root) {
      t->root.destroy();
      t->root = {};
    }
  owned.reset();
}

void World::DestroyComponentNow(Component* c) {
  // Taken first, since the erase below frees the component and c must not be used after it.
  GameObject& g = c->gameObject();
  CallDisable(*c);
  StopRoutinesOf(*c);
  if (c->awoken_) c->OnDestroy();
  std::erase_if(g.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  g.lookups_.clear();
}

// Hands ownership to the caller: unless the result is kept or adopted again, the object is freed.
// The object must be in its parent's list, or in roots_ if it has no parent.
std::unique_ptr<GameObject> World::Detach(GameObject& g) {
  auto& list = g.parent_ ? g.parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&g](auto& p) { return p.get() == &g; });
  assert(it != list.end());
  auto owned = std::move(*it);
  list.erase(it);
  g.parent_ = nullptr;
  return owned;
}

void World::Adopt(std::unique_ptr<GameObject> g, GameObject* parent) {
  g->parent_ = parent;
  GameObject& ref = *g;
  (parent ? parent->children_ : roots_).push_back(std::move(g));
  // Comes last, when the parent pointer and the owning list already agree.
  ref.RefreshHierarchyState();
}

void World::Quit() {
  if (quitting_) return;
  Scope scope(*this);
  // Set before any handler runs, so a handler that calls Quit again returns at once.
  quitting_ = true;
  const size_t n = updatables_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = updatables_[i].get(); c && c->awoken_) c->OnApplicationQuit();
  for (auto& hook : onQuit) hook();
  // Values written without a flush are not lost on a normal exit.
  Preferences::Flush();
}

// ---------------------------------------------------------------- awaitables

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  RoutineTask* t = h.promise().task;
  const World& w = *t->world;  // the owner's world, whichever is current
  t->wait = WaitKind::Seconds;
  // Measured in game time, so the wait stretches or stands still with timeScale_.
  t->resumeAt = w.time_ + static_cast<double>(seconds);
  t->waitFrame = w.frame_;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  RoutineTask* t = h.promise().task;
  t->wait = WaitKind::Frame;
  t->waitFrame = t->world->frame_;
}

void AwaitOperation(Routine::Handle h, std::shared_ptr<AsyncStateBase> state) noexcept {
  RoutineTask* t = h.promise().task;
  t->wait = WaitKind::Operation;
  t->operation = std::move(state);
  t->waitFrame = t->world->frame_;
}

// A finished child makes its parent the leaf again and passes control straight to it. The
// outermost routine has no continuation, so control returns to ResumeTask, which then sees
// root.done().
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    if (p.task) p.task->leaf = Handle::from_address(p.continuation.address());
    return p.continuation;
  }
  return std::noop_coroutine();
}

// The child joins its parent's task and becomes the leaf, so a wait inside it suspends the whole
// chain and RunRoutines later resumes the child, not the parent. Returning its handle starts it
// immediately.
std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
  auto& cp = child.h_.promise();
  cp.continuation = parent;
  cp.task = parent.promise().task;
  if (cp.task) cp.task->leaf = child.h_;
  return child.h_;
}

}  // namespace engine
