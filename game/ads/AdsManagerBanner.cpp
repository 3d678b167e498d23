// AdsManager: the banner made at start-up, the size banner slots and the two native views.
#include "game/ads/AdsManager.h"

#include "engine/core/Log.h"

using engine::AdHorizontal;
using engine::AdService;
using engine::AdVertical;
using engine::BannerSize;

namespace {
// Internal linkage keeps this constant apart from those of the same name in the interstitial and
// rewarded files.
const std::string kPrefix = AdService::kLogPrefix;
}

// Builds the start-up banner and loads it at once. A second call destroys the earlier view first,
// so at most one view sits behind bannerAdView.
void AdsManager::InitializeBannerAds() {
  if (bannerAdView) {
    bannerAdView->Destroy();
    bannerAdView = nullptr;
  }
  bannerAdView = AdService::CreateBannerView(BannerSize::Standard, {AdVertical::Top, AdHorizontal::Center});
  bannerAdView->onAdLoaded.AddListener(this, &AdsManager::OnBannerAdLoadedEvent);
  bannerAdView->onAdLoadFailed.AddListener(this, &AdsManager::OnBannerAdFailedToLoadEvent);
  bannerAdView->onAdOpened.AddListener(this, &AdsManager::OnBannerAdOpenedEvent);
  bannerAdView->onAdFailedToOpen.AddListener(this, &AdsManager::OnBannerAdFailedToOpenEvent);
  bannerAdView->onAdClosed.AddListener(this, &AdsManager::OnBannerAdClosedEvent);
  // Loading comes last so that its result finds the listeners already attached.
  bannerAdView->Load();
}

// Works on the slot that belongs to the requested size. The start-up view in bannerAdView is
// separate and is not touched here.
void AdsManager::ShowBannerAds(BannerSize type) {
  std::shared_ptr<engine::BannerView>* slot = nullptr;
  switch (type) {
    case BannerSize::Standard: slot = &standardBannerAdView; break;
    case BannerSize::Large: slot = &largeBannerAdView; break;
    case BannerSize::IABMediumRectangle: slot = &IABBannerAdView; break;
    case BannerSize::Smart: slot = &smartBannerAdView; break;
    case BannerSize::Adaptive: slot = &adaptiveBannerAdView; break;
  }
  // The first test covers a value that matches no case, the second a slot that holds no view; both
  // end without a load.
  if (slot && *slot) (*slot)->Load();
}

void AdsManager::HideAllBannerAds() {
  if (bannerAdView) bannerAdView->Hide();
}

void AdsManager::OnBannerAdLoadedEvent() {
  if (bannerAdView) Info(kPrefix + "Banner ad loaded, " + bannerAdView->ToString());
}

void AdsManager::OnBannerAdFailedToLoadEvent(const engine::AdError&) {}
void AdsManager::OnBannerAdOpenedEvent() {}
void AdsManager::OnBannerAdFailedToOpenEvent(const engine::AdError&) {}
void AdsManager::OnBannerAdClosedEvent() {}

// ---- native

void AdsManager::InitializeNativeAds() {
  // Both native views share the size, the colour and the two handlers, and differ only in their
  // corner. Neither is loaded here: that waits for ShowNativeAd to name a placement.
  const engine::Color grey{0.5f, 0.5f, 0.5f, 1.0f};
  if (nativeAdView) {
    nativeAdView->Destroy();
    nativeAdView = nullptr;
  }
  nativeAdView = AdService::CreateNativeView({AdVertical::Top, AdHorizontal::Left}, 0, 0, 360, 300);
  nativeAdView->SetBackgroundColor(grey);
  nativeAdView->onAdLoaded.AddListener(this, &AdsManager::OnNativeAdLoadedEvent);
  nativeAdView->onAdLoadFailed.AddListener(this, &AdsManager::OnNativeAdFailedToLoadEvent);

  if (nativeAdView2) {
    nativeAdView2->Destroy();
    nativeAdView2 = nullptr;
  }
  nativeAdView2 = AdService::CreateNativeView({AdVertical::Top, AdHorizontal::Right}, 0, 0, 360, 300);
  nativeAdView2->SetBackgroundColor(grey);
  nativeAdView2->onAdLoaded.AddListener(this, &AdsManager::OnNativeAdLoadedEvent);
  nativeAdView2->onAdLoadFailed.AddListener(this, &AdsManager::OnNativeAdFailedToLoadEvent);
}

// The placement name selects the view by exact match: the left name loads nativeAdView, the right
// name nativeAdView2. With another name, or before InitializeNativeAds has made the views, nothing
// happens.
void AdsManager::ShowNativeAd(const std::string& adPlacement) {
  if (nativeAdView && adPlacement == "test_native_placement_left") {
    nativeAdView->SetPlacementName(adPlacement);
    nativeAdView->Load();
  }
  if (nativeAdView2 && adPlacement == "test_native_placement_right") {
    nativeAdView2->SetPlacementName(adPlacement);
    nativeAdView2->Load();
  }
}

// The views are hidden but kept, so a later ShowNativeAd can load them again.
void AdsManager::HideAllNativeAds() {
  if (nativeAdView) nativeAdView->Hide();
  if (nativeAdView2) nativeAdView2->Hide();
}

// Written whatever `debug` says.
void AdsManager::OnNativeAdLoadedEvent() { engine::Log(kPrefix + "Native ad loaded"); }

// Serves both views, so the line does not tell which one failed. It goes straight to the engine
// log and does not depend on `debug`.
void AdsManager::OnNativeAdFailedToLoadEvent(const engine::AdError& error) {
  engine::Log(kPrefix + "Native ad failed to load with error code: " + error.ToString());
}
