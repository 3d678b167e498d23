#include "engine/services/NativeView.h"

#include "engine/core/Format.h"
#include "engine/core/World.h"
#include "engine/services/AdService.h"

namespace engine {

std::string NativeView::ToString() const {
  return "NativeView " + std::to_string(static_cast<int>(size_.x)) + "x" + std::to_string(static_cast<int>(size_.y)) +
         " at " + engine::ToString(position_) + " +(" + engine::ToText(offset_.x) + ", " + engine::ToText(offset_.y) +
         "), placement " + (placement_.empty() ? std::string("none") : placement_) + ", " +
         (destroyed_ ? "destroyed" : !loaded_ ? (loading_ ? "loading" : "not loaded") : wanted_ ? "loaded" : "hidden");
}

void NativeView::SetBackgroundColor(Color color) {
  background_ = color;
  Refresh();
}

void NativeView::SetPlacementName(const std::string& placement) {
  placement_ = placement;
  Refresh();
}

NativeView::~NativeView() {
  if (GameObject* g = box_.get(); g && !g->markedForDestroy()) g->world().Destroy(g);
}

void NativeView::Load() {
  if (destroyed_) return;
  wanted_ = true;
  Refresh();
  if (loading_) return;
  loading_ = true;
  const unsigned token = ++token_;
  ++loadRequests_;
  std::weak_ptr<NativeView> self = weak_from_this();
  AdService::Schedule(AdService::config().native.loadDelaySeconds, [self, token] {
    if (auto v = self.lock()) v->FinishLoad(token);
  });
}

void NativeView::FinishLoad(unsigned token) {
  if (destroyed_ || token != token_) return;
  loading_ = false;
  AdError error;
  if (!AdService::isInitialized())
    error = {AdError::NotInitialized, "The service is not initialized"};
  else if (!AdService::config().native.fills)
    error = {AdError::NoFill, "No fill"};
  loaded_ = error.code == AdError::None;
  Refresh();
  if (loaded_) onAdLoaded.Invoke();
  else onAdLoadFailed.Invoke(error);
}

void NativeView::Hide() {
  if (destroyed_) return;
  wanted_ = false;
  Refresh();
}

void NativeView::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  ++token_;
  if (GameObject* g = box_.get()) g->world().Destroy(g);
  box_ = nullptr;
  AdService::MarkDirty();
}

void NativeView::Refresh() {
  if (destroyed_) return;
  // Dark text on light backgrounds, light text on dark ones.
  const float lum = 0.3f * background_.r + 0.59f * background_.g + 0.11f * background_.b;
  const Color text = lum > 0.55f ? Color{0.08f, 0.08f, 0.08f, 1} : Color{0.97f, 0.97f, 0.97f, 1};
  AdService::RefreshBox(box_, isVisible(), position_, offset_, size_, background_, text,
                        "Test native ad\nplacement: " + (placement_.empty() ? std::string("none") : placement_) +
                            "\n" + AdService::FlagsText(),
                        "AdNative", nullptr);
  AdService::MarkDirty();
}

}  // namespace engine
