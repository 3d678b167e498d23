#pragma once
#include <memory>
#include <string>

#include "engine/core/CallbackList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/services/AdTypes.h"

namespace engine {

// A banner drawn by the service at a screen place once it has loaded. Made by
// AdService::CreateBannerView; the maker owns it and ends it with Destroy().
class BannerView : public std::enable_shared_from_this<BannerView> {
  struct Key {};

 public:
  CallbackList<> onAdLoaded;
  CallbackList<const AdError&> onAdLoadFailed;
  CallbackList<> onAdOpened;  // the player clicked the banner
  CallbackList<const AdError&> onAdFailedToOpen;
  CallbackList<> onAdClosed;  // back from the click-through

  BannerView(Key, BannerSize size, AdPosition position) : size_(size), position_(position) {}
  // A view dropped without Destroy() still takes its box off the screen.
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Requests an ad (again); the view appears at its place when it has loaded.
  void Load();
  void Hide();
  // Removes the view for good; its pending events are dropped.
  void Destroy();

  BannerSize size() const { return size_; }
  AdPosition position() const { return position_; }
  Vec2 layoutSize() const;  // in layout units
  bool isLoaded() const { return loaded_; }
  bool isVisible() const { return loaded_ && wanted_ && !destroyed_; }
  bool isDestroyed() const { return destroyed_; }
  int loadRequests() const { return loadRequests_; }
  // "BannerView Standard 320x50 at top center, loaded"
  std::string ToString() const;

 private:
  friend class AdService;
  void FinishLoad(unsigned token);
  void Click();
  void Refresh();  // brings the drawn box in line with the state

  BannerSize size_;
  AdPosition position_;
  bool loading_ = false, loaded_ = false, wanted_ = false, destroyed_ = false;
  unsigned token_ = 0;
  int loadRequests_ = 0;
  Ref<GameObject> box_;
};

}  // namespace engine
