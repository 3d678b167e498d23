#pragma once
#include <string>

#include "engine/core/CallbackList.h"
#include "engine/core/Math.h"
#include "engine/services/AdTypes.h"
#include "engine/services/AdView.h"

namespace engine {

// A banner drawn by the service at a screen place once it has loaded. Made by
// AdService::CreateBannerView; the maker owns it and ends it with Destroy().
class BannerView : public AdView {
  struct Key {};

 public:
  CallbackList<> onAdOpened;  // the player clicked the banner
  CallbackList<const AdError&> onAdFailedToOpen;
  CallbackList<> onAdClosed;  // back from the click-through

  BannerView(Key, BannerSize size, AdPosition position) : AdView(position), size_(size) {}

  BannerSize size() const { return size_; }
  Vec2 layoutSize() const;  // in layout units
  // "BannerView Standard 320x50 at top center, loaded"
  std::string ToString() const override;

 private:
  friend class AdService;
  BoxLook Look() const override;
  const AdFormatBehaviour& behaviour() const override;
  void Click() override;

  BannerSize size_;
};

}  // namespace engine
