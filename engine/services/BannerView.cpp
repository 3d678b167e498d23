/*
 * Supplies what is particular to banners: their size, their box look, their config section and a
 * simulated click-through. A click on the drawn box reaches Click through the base class, and the
 * opened and closed events follow as two scheduled steps.
 */
#include "engine/services/BannerView.h"

#include "engine/services/AdService.h"

namespace engine {

Vec2 BannerView::layoutSize() const {
  // Smart and adaptive banners take the full width of the screen.
  const float fullWidth = 1920.f / AdService::kLayoutUnit;
  // With 1920 canvas units at 1.5 per layout unit, the full width is 1280, so a Smart banner
  // measures 1280 by 50.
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
         std::to_string(static_cast<int>(s.y)) + " at " + engine::ToString(position()) + ", " + StateText();
}

const AdFormatBehaviour& BannerView::behaviour() const { return AdService::config().banner; }

void BannerView::Click() {
  if (!isVisible()) return;
  std::weak_ptr<BannerView> self = std::static_pointer_cast<BannerView>(weak_from_this().lock());
  // A new load or Destroy changes the token, so a click made before it raises no event.
  const unsigned token = token_;
  // A click-through that comes straight back: opened, then closed in the following frame.
  AdService::Schedule(0, [self, token] {
    auto v = self.lock();
    if (!v || v->destroyed_ || v->token_ != token) return;
    v->onAdOpened.Invoke();
    // Only destruction is checked here: a reload after the opened event does not suppress the
    // matching closed event.
    AdService::Schedule(0, [self] {
      if (auto w = self.lock(); w && !w->destroyed_) w->onAdClosed.Invoke();
    });
  });
}

AdView::BoxLook BannerView::Look() const {
  Vec2 s = layoutSize();
  return {{0, 0},
          s,
          {0.98f, 0.83f, 0.22f, 1},
          {0.1f, 0.1f, 0.1f, 1},
          std::string("Test banner ad - ") + BannerSizeName(size_) + " " + std::to_string(static_cast<int>(s.x)) +
              "x" + std::to_string(static_cast<int>(s.y)) + "\n" + AdService::FlagsText(),
          "AdBanner",
          true};
}

}  // namespace engine
