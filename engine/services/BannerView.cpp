#include "engine/services/BannerView.h"

#include "engine/core/World.h"
#include "engine/services/AdService.h"

namespace engine {

Vec2 BannerView::layoutSize() const {
  // Smart and adaptive banners take the full width of the screen.
  const float fullWidth = 1920.f / AdService::kLayoutUnit;
  switch (size_) {
    case BannerSize::Standard: return {320, 50};
    case BannerSize::Large: return {320, 100};
    case BannerSize::IABMediumRectangle: return {300, 250};
    case BannerSize::Smart: return {fullWidth, 50};
    case BannerSize::Adaptive: return {fullWidth, 60};
  }
  return {320, 50};
}

std::string BannerView::ToString() const {
  Vec2 s = layoutSize();
  return std::string("BannerView ") + BannerSizeName(size_) + " " + std::to_string(static_cast<int>(s.x)) + "x" +
         std::to_string(static_cast<int>(s.y)) + " at " + engine::ToString(position_) + ", " +
         (destroyed_ ? "destroyed" : !loaded_ ? (loading_ ? "loading" : "not loaded") : wanted_ ? "loaded" : "hidden");
}

BannerView::~BannerView() {
  if (GameObject* g = box_.get(); g && !g->markedForDestroy()) g->world().Destroy(g);
}

void BannerView::Load() {
  if (destroyed_) return;
  wanted_ = true;
  Refresh();
  if (loading_) return;
  loading_ = true;
  const unsigned token = ++token_;
  ++loadRequests_;
  std::weak_ptr<BannerView> self = weak_from_this();
  AdService::Schedule(AdService::config().banner.loadDelaySeconds, [self, token] {
    if (auto v = self.lock()) v->FinishLoad(token);
  });
}

void BannerView::FinishLoad(unsigned token) {
  if (destroyed_ || token != token_) return;
  loading_ = false;
  AdError error;
  if (!AdService::isInitialized())
    error = {AdError::NotInitialized, "The service is not initialized"};
  else if (!AdService::config().banner.fills)
    error = {AdError::NoFill, "No fill"};
  loaded_ = error.code == AdError::None;
  Refresh();
  if (loaded_) onAdLoaded.Invoke();
  else onAdLoadFailed.Invoke(error);
}

void BannerView::Hide() {
  if (destroyed_) return;
  wanted_ = false;
  Refresh();
}

void BannerView::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  ++token_;
  if (GameObject* g = box_.get()) g->world().Destroy(g);
  box_ = nullptr;
  AdService::MarkDirty();
}

void BannerView::Click() {
  if (!isVisible()) return;
  std::weak_ptr<BannerView> self = weak_from_this();
  const unsigned token = token_;
  // A click-through that comes straight back: opened, then closed in the following frame.
  AdService::Schedule(0, [self, token] {
    auto v = self.lock();
    if (!v || v->destroyed_ || v->token_ != token) return;
    v->onAdOpened.Invoke();
    AdService::Schedule(0, [self] {
      if (auto w = self.lock(); w && !w->destroyed_) w->onAdClosed.Invoke();
    });
  });
}

void BannerView::Refresh() {
  if (destroyed_) return;
  Vec2 s = layoutSize();
  std::weak_ptr<BannerView> self = weak_from_this();
  AdService::RefreshBox(box_, isVisible(), position_, {0, 0}, s, {0.98f, 0.83f, 0.22f, 1}, {0.1f, 0.1f, 0.1f, 1},
                        std::string("Test banner ad - ") + BannerSizeName(size_) + " " +
                            std::to_string(static_cast<int>(s.x)) + "x" + std::to_string(static_cast<int>(s.y)) +
                            "\n" + AdService::FlagsText(),
                        "AdBanner", [self] {
                          if (auto v = self.lock()) v->Click();
                        });
  AdService::MarkDirty();
}

}  // namespace engine
