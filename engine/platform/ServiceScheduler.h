#pragma once
#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"

namespace engine {

// The step queue of a simulated service. Steps run during a frame's update pass, in a later
// frame than the one that queued them, once their due time (unscaled) has come. A component
// on the service's own top-level object (a canvas kept across scene loads) pumps them. When
// that object is made again in another world, pending steps keep what was left of their
// delays under the new world's clock.
class ServiceScheduler {
 public:
  enum class Order {
    ByDueTime,  // earliest due first, then as queued
    AsQueued,   // due steps in the order they were queued
  };

  explicit ServiceScheduler(Order order) : order_(order) {}

  // The service object, also while it is marked for destruction; null once it is gone.
  GameObject* host() const { return host_.get(); }
  // The service object, made in the current world if missing or on its way out (with a
  // canvas of `sortingOrder` and a `Pump` component); null without a world. `made` tells
  // the caller to draw its overlays anew.
  template <class Pump>
  GameObject* EnsureHost(const char* name, int sortingOrder, bool& made) {
    made = false;
    if (GameObject* g = host_.get(); g && !g->markedForDestroy()) return g;
    if (!World::HasCurrent()) return nullptr;
    World& w = World::Current();
    GameObject& g = Canvas::Create(w, name, sortingOrder).gameObject();
    g.AddComponent<Pump>();
    Adopt(w, g);
    made = true;
    return &g;
  }
  // Destroys the service object, if it is still there.
  void DestroyHost();

  // The clock last seen (pump, host creation, or what the service remembered).
  double lastNow() const { return lastNow_; }
  double Remember(double now) { return lastNow_ = now; }

  // Queues `run` for `due`; it waits at least for the host's next frame.
  void Queue(double due, std::function<void()> run);
  // Called by the pump of `host` each frame: takes the clock and frame of its world. False
  // for an old service object on its way out.
  bool BeginPump(const GameObject& host);
  // Runs the steps that are due; steps they queue wait a frame. Returns how many ran.
  int RunDue();

 private:
  struct Step {
    double due;
    unsigned long long frame;  // queued in this frame; runs in a later one
    unsigned long long seq;
    std::function<void()> run;
  };

  void Adopt(World& w, GameObject& g);

  Order order_;
  std::vector<Step> steps_;
  unsigned long long seq_ = 0;
  Ref<GameObject> host_;
  double lastNow_ = 0;
  double pumpNow_ = 0;  // the clock and frame of the pump under way
  unsigned long long pumpFrame_ = 0;
};

}  // namespace engine
