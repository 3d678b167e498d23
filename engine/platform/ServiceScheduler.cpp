/*
 * Holds delayed steps and runs those that are due. The host's pump must call BeginPump before
 * RunDue, because RunDue picks steps by the clock and frame stored there. Adopt moves waiting
 * steps onto a new host's clock.
 */
#include "engine/platform/ServiceScheduler.h"

namespace engine {

void ServiceScheduler::Adopt(World& w, GameObject& g) {
  const double oldNow = lastNow_;
  w.DontDestroyOnLoad(g);
  host_ = &g;
  const double now = w.unscaledTime();
  for (Step& st : steps_) {
    // With an old clock of 10 and a new one of 1, a step due at 12.5 becomes due at 3.5, and an
    // overdue one at 1.
    st.due = now + (st.due > oldNow ? st.due - oldNow : 0);
    st.frame = w.frameCount();
  }
  lastNow_ = now;
}

void ServiceScheduler::DestroyHost() {
  if (GameObject* g = host_.get(); g && !g->markedForDestroy()) g->world().Destroy(g);
}

void ServiceScheduler::Queue(double due, std::function<void()> run) {
  const GameObject* h = host_.get();
  const unsigned long long frame = h ? h->world().frameCount() : 0;
  steps_.push_back(Step{due, frame, seq_++, std::move(run)});
}

bool ServiceScheduler::BeginPump(const GameObject& host) {
  if (host_.get() != &host) return false;
  const World& w = host.world();
  lastNow_ = pumpNow_ = w.unscaledTime();
  pumpFrame_ = w.frameCount();
  return true;
}

int ServiceScheduler::RunDue() {
  int ran = 0;
  for (;;) {
    size_t best = steps_.size();
    for (size_t i = 0; i < steps_.size(); ++i) {
      const Step& st = steps_[i];
      if (st.frame >= pumpFrame_ || st.due > pumpNow_) continue;
      if (order_ == Order::AsQueued) {
        best = i;
        break;
      }
      if (best == steps_.size() || st.due < steps_[best].due ||
          (st.due == steps_[best].due && st.seq < steps_[best].seq))
        best = i;
    }
    if (best == steps_.size()) return ran;
    // Taken out and erased before it runs, since the step may call Queue and so reallocate steps_.
    std::function<void()> run = std::move(steps_[best].run);
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(best));
    run();
    ++ran;
  }
}

}  // namespace engine
