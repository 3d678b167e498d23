// AdsManager: the rewarded ad, kept loaded for a reward screen, and the rewarded interstitial,
// which nothing sets up yet.
#include "engine/core/World.h"
#include "game/ads/AdsManager.h"
#include "game/foundation/Utils.h"

using engine::AdService;
using engine::FullScreenAd;

namespace {
const std::string kPrefix = AdService::kLogPrefix;
}

// Connects the service's rewarded ad to the handlers below without loading it; the first load is
// requested through LoadRewardAd. The earned and closed handlers work as a pair through
// canEarnAdsReward.
void AdsManager::InitializeRewardedAds() {
  FullScreenAd& ad = AdService::Rewarded();
  // Covers failed loads only. A failed opening is handled in OnRewardAdOpenFailedEvent, which
  // schedules its own load.
  ad.SetRetryOnFailedLoad(true);
  ad.onAdLoaded.AddListener(this, &AdsManager::OnRewardAdLoadedEvent);
  ad.onAdLoadFailed.AddListener(this, &AdsManager::OnRewardAdLoadFailedEvent);
  ad.onAdOpening.AddListener(this, &AdsManager::OnRewardAdOpeningEvent);
  ad.onAdOpened.AddListener(this, &AdsManager::OnRewardAdOpenedEvent);
  ad.onAdFailedToOpen.AddListener(this, &AdsManager::OnRewardAdOpenFailedEvent);
  ad.onAdClosed.AddListener(this, &AdsManager::OnRewardAdClosedEvent);
  ad.onAdEarnedReward.AddListener(this, &AdsManager::OnRewardAdEarnedEvent);
}

void AdsManager::LoadRewardAd() {
  Info(kPrefix + "LoadRewardAd()");
  AdService::Rewarded().Load();
}

// ShowRewardedAds does not ask this itself, so a screen that offers a reward can check here before
// it enables the offer.
bool AdsManager::IsRewardedAdsLoaded() { return AdService::Rewarded().IsLoaded(); }

// Holds only until the next ShowRewardedAds, which overwrites the type with its own argument.
void AdsManager::SetRewardAdType(RewardedAdsType type) { selectedRewardedAdsType = type; }

void AdsManager::ShowRewardedAds(RewardedAdsType rewardedAdsType, const std::string& adPlacement) {
  // Set before the ad is shown, so that a listener of RewardAds_EarnedEvent that reads
  // selectedRewardedAdsType finds the type of this ad and not of the one before.
  selectedRewardedAdsType = rewardedAdsType;
  FullScreenAd& ad = AdService::Rewarded();
  if (adPlacement.empty()) ad.Show();
  else ad.Show(adPlacement);
  // Keeps an interstitial from following within the pacing interval.
  lastTimeShowFullScreenAds = engine::Time::time();
}

void AdsManager::OnRewardAdLoadedEvent(FullScreenAd*) {
  Info(kPrefix + "OnRewardAd_LOADED_Event event received");
  RewardAds_LoadedEvent.Invoke();
}

void AdsManager::OnRewardAdLoadFailedEvent(const engine::AdError& error) {
  // The service's retry option loads again.
  Info(kPrefix + "OnRewardAd_LOAD FAILED_Event event received with error: " + error.ToString());
  // Raised for each failed load, so with retry on it can arrive several times before
  // RewardAds_LoadedEvent does.
  RewardAds_LoadFailedEvent.Invoke();
}

void AdsManager::OnRewardAdOpeningEvent() { Info(kPrefix + "OnRewardAd_OPENING_Event event received"); }

void AdsManager::OnRewardAdOpenedEvent() { Info(kPrefix + "OnRewardAd_OPENED_Event event received"); }

void AdsManager::OnRewardAdOpenFailedEvent(const engine::AdError& error) {
  Info(kPrefix + "OnRewardAdOpen_FAILED_Event event received with error: " + error.ToString());
  // Waits before it loads again, so an ad that keeps failing to open does not cause a tight loop
  // of requests. The lambda uses `this`, so it must not run once the component is gone.
  Utils::DelayedCall(this, 30, [this] { LoadRewardAd(); });
}

// Tells the listeners how the ad ended, then prepares the next one. If the earned event came first
// they receive true; if the player closed the ad early they receive false. This relies on the
// earned event arriving before the closed one.
void AdsManager::OnRewardAdClosedEvent() {
  Info(kPrefix + "OnRewardAd_CLOSED_Event");
  RewardAds_ClosedEvent.Invoke(canEarnAdsReward);
  // Cleared only after the listeners have had the value. Without the reset, an ad closed early
  // after a rewarded one would report true as well.
  canEarnAdsReward = false;
  LoadRewardAd();
}

// Records the reward for the closed handler and passes the news on. It grants nothing itself:
// paying out is up to the listeners.
void AdsManager::OnRewardAdEarnedEvent() {
  Info(kPrefix + "OnRewardAd_EARNED_Event");
  // Set before the listeners run, so the flag is already true whatever they do.
  canEarnAdsReward = true;
  RewardAds_EarnedEvent.Invoke();
}

// ---- rewarded interstitial

bool AdsManager::IsRewardedInterstitialAds() { return AdService::RewardedInterstitial().IsLoaded(); }

// Attaches the handlers only. Loading is left to LoadRewardedInterstitialAds, unlike
// InitializeAppOpenAds, which loads on its own.
void AdsManager::InitializeRewardedInterstitialAds() {
  Info(gameObject().name() + " => InitializeRewardedInterstitialAds()");
  FullScreenAd& ad = AdService::RewardedInterstitial();
  ad.onAdLoaded.AddListener(this, &AdsManager::OnRewardedInterstitialAdLoadedEvent);
  ad.onAdLoadFailed.AddListener(this, &AdsManager::OnRewardedInterstitialAdLoadFailedEvent);
  ad.onAdOpening.AddListener(this, &AdsManager::OnRewardedInterstitialAdOpeningEvent);
  ad.onAdOpened.AddListener(this, &AdsManager::OnRewardedInterstitialAdOpenedEvent);
  ad.onAdFailedToOpen.AddListener(this, &AdsManager::OnRewardedInterstitialAdOpenFailedEvent);
  ad.onAdClosed.AddListener(this, &AdsManager::OnRewardedInterstitialAdClosedEvent);
  ad.onAdEarnedReward.AddListener(this, &AdsManager::OnRewardedInterstitialAdEarnedEvent);
}

void AdsManager::LoadRewardedInterstitialAds() { AdService::RewardedInterstitial().Load(); }

// Without a loaded ad the call has no effect and logs nothing. The pacing time is not updated, so
// this format does not hold back an interstitial.
void AdsManager::ShowRewardedInterstitialAds(const std::string& adPlacement) {
  FullScreenAd& ad = AdService::RewardedInterstitial();
  if (ad.IsLoaded()) ad.Show(adPlacement);
}

void AdsManager::OnRewardedInterstitialAdLoadedEvent(FullScreenAd*) {
  Info(kPrefix + "OnRewardedInterstitialAdLoadedEvent event received");
}

void AdsManager::OnRewardedInterstitialAdLoadFailedEvent(const engine::AdError& error) {
  Info(kPrefix + "OnRewardedInterstitialAdLoadFailedEvent event received with error: " + error.ToString());
}

void AdsManager::OnRewardedInterstitialAdOpeningEvent() {
  Info(kPrefix + "OnRewardedInterstitialAdOpeningEvent event received");
}

void AdsManager::OnRewardedInterstitialAdOpenedEvent() {
  Info(kPrefix + "OnRewardedInterstitialAdOpenedEvent event received");
}

void AdsManager::OnRewardedInterstitialAdOpenFailedEvent(const engine::AdError& error) {
  Info(kPrefix + "OnRewardedInterstitialAdOpenFailedEvent event received with error: " + error.ToString());
  // Loads again at once, where the rewarded ad waits first.
  LoadRewardedInterstitialAds();
}

// Keeps the next ad coming after each close. RewardAds_ClosedEvent is not raised, so screens
// listening for the rewarded ad hear nothing of this one.
void AdsManager::OnRewardedInterstitialAdClosedEvent() {
  Info(kPrefix + "OnRewardedInterstitialAdClosedEvent event received");
  LoadRewardedInterstitialAds();
}

void AdsManager::OnRewardedInterstitialAdEarnedEvent() {
  // Only logged: the reward lists and canEarnAdsReward belong to the rewarded ad.
  Info(kPrefix + "OnRewardedInterstitialAdEarnedEvent event received");
}
