/*
 * Runs the load cycle that ad views share. Load schedules a delayed step with the service, the
 * step ends in FinishLoad, and Refresh redraws the box after each change of load or hide state. A
 * token numbers the loads, and Destroy advances it too, so an outdated result is dropped.
 */
#include "engine/services/AdView.h"

#include "engine/core/World.h"
#include "engine/services/AdService.h"

namespace engine {

AdView::~AdView() {
  if (GameObject* g = box_.get(); g && !g->markedForDestroy()) g->world().Destroy(g);
}

const char* AdView::StateText() const {
  return destroyed_ ? "destroyed" : !loaded_ ? (loading_ ? "loading" : "not loaded") : wanted_ ? "loaded" : "hidden";
}

void AdView::Load() {
  if (destroyed_) return;
  wanted_ = true;
  Refresh();
  // A call during a running load only makes the view wanted again; the pending result serves both
  // calls.
  if (loading_) return;
  loading_ = true;
  const unsigned token = ++token_;
  ++loadRequests_;
  // Held weakly, so a waiting step does not keep a dropped view alive.
  std::weak_ptr<AdView> self = weak_from_this();
  AdService::Schedule(behaviour().loadDelaySeconds, [self, token] {
    if (auto v = self.lock()) v->FinishLoad(token);
  });
}

void AdView::FinishLoad(unsigned token) {
  if (destroyed_ || token != token_) return;
  loading_ = false;
  AdError error;
  if (!AdService::isInitialized())
    error = {AdError::NotInitialized, "The service is not initialized"};
  else if (!AdService::config().testAds || !behaviour().fills)
    error = {AdError::NoFill, "No fill"};
  loaded_ = error.code == AdError::None;
  // Redrawn before the event, so handlers find state and box already up to date.
  Refresh();
  if (loaded_) onAdLoaded.Invoke();
  else onAdLoadFailed.Invoke(error);
}

void AdView::Hide() {
  if (destroyed_) return;
  wanted_ = false;
  Refresh();
}

void AdView::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  ++token_;
  if (GameObject* g = box_.get()) g->world().Destroy(g);
  box_ = nullptr;
  AdService::MarkDirty();
}

void AdView::Refresh() {
  if (destroyed_) return;
  BoxLook look = Look();
  std::function<void()> onClick;
  if (look.clickable) {
    std::weak_ptr<AdView> self = weak_from_this();
    onClick = [self] {
      if (auto v = self.lock()) v->Click();
    };
  }
  AdService::RefreshBox(box_, isVisible(), position_, look.offset, look.layoutSize, look.background, look.text,
                        look.label, look.name, std::move(onClick));
  AdService::MarkDirty();
}

}  // namespace engine
