#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/CallbackList.h"
#include "engine/services/AdService.h"
#include "game/foundation/SingletonBehaviour.h"

// The ad front: the one component through which the game talks to the advertising service.
// It hands the service the privacy flags derived from the stored age, starts it, sets up the
// banner, interstitial and rewarded formats once it is ready, and keeps the pacing of
// full-screen ads. While the first-run age question is unanswered it starts nothing; the
// service starts on the frame the answer is stored. Its format operations live in AdsManagerInterstitial.cpp,
// AdsManagerRewarded.cpp and AdsManagerBanner.cpp.
class AdsManager : public SingletonBehaviour<AdsManager> {
 public:
  enum RewardedAdsType : int32_t { COIN = 0, RETRIVE = 1 };

  // The size kind the stage asks for when it starts.
  static constexpr engine::BannerSize kStandardBanner = engine::BannerSize::Standard;

  bool debug = false;
  engine::CallbackList<> RewardAds_EarnedEvent;
  engine::CallbackList<bool> RewardAds_ClosedEvent;  // true when the reward was granted
  engine::CallbackList<> RewardAds_LoadedEvent;
  engine::CallbackList<> RewardAds_LoadFailedEvent;
  int32_t coinRewardedAdsAmount = 100;
  RewardedAdsType selectedRewardedAdsType = COIN;
  int32_t realRewardAmount() const { return realRewardAmount_; }

  // Set by the scene (no editor here, so the scene set-up writes them directly).
  float delayForInitAds = 10.0f;
  int32_t timeIntervalShowInterstitialAds = 180;

  // ---- pacing
  bool IsThisTimeCanShowFullScreenAds();
  void SetTimeIntervalShowInterstitialAds(int time);

  // ---- interstitial and app-open
  void LoadInterstitialAd();
  void ShowInterstitialAds(const std::string& adPlacement = std::string());
  void LoadAppOpenAds();
  void ShowAppOpenAds(const std::string& adPlacement = std::string());

  // ---- rewarded and rewarded interstitial
  void LoadRewardAd();
  bool IsRewardedAdsLoaded();
  void SetRewardAdType(RewardedAdsType type);
  void ShowRewardedAds(RewardedAdsType rewardedAdsType, const std::string& adPlacement = std::string());
  bool IsRewardedInterstitialAds();
  void LoadRewardedInterstitialAds();
  void ShowRewardedInterstitialAds(const std::string& adPlacement = std::string());

  // ---- banner and native
  void ShowBannerAds(engine::BannerSize type);
  void HideAllBannerAds();
  void ShowNativeAd(const std::string& adPlacement);
  void HideAllNativeAds();

 protected:
  void Start() override;
  void Update() override;

 private:
  friend struct AdsManagerTestAccess;

  // Lines for the host's log (only when `debug`) and for the on-screen log (always).
  void Info(const std::string& line) const;
  void OnScreen(const std::string& line) const;

  // Reads the stored age, gives the service its privacy flags and starts it.
  void StartService();
  void HandleInitializationFinished(bool success, const engine::AdError& error);
  void InitializeFormats();

  void InitializeInterstitialAds();
  void InitializeAppOpenAds();
  void InitializeRewardedAds();
  void InitializeRewardedInterstitialAds();
  void InitializeBannerAds();
  void InitializeNativeAds();

  void OnInterstitialAdLoadedEvent(engine::FullScreenAd* ad);
  void OnInterstitialAdLoadFailedEvent(const engine::AdError& error);
  void OnInterstitialAdOpeningEvent();
  void OnInterstitialAdOpenedEvent();
  void OnInterstitialAdOpenFailedEvent(const engine::AdError& error);
  void OnInterstitialAdClosedEvent();

  void OnAppOpenAdLoadedEvent(engine::FullScreenAd* ad);
  void OnAppOpenAdLoadFailedEvent(const engine::AdError& error);
  void OnAppOpenAdOpeningEvent();
  void OnAppOpenAdOpenedEvent();
  void OnAppOpenAdOpenFailedEvent(const engine::AdError& error);
  void OnAppOpenAdClosedEvent();

  void OnRewardAdLoadedEvent(engine::FullScreenAd* ad);
  void OnRewardAdLoadFailedEvent(const engine::AdError& error);
  void OnRewardAdOpeningEvent();
  void OnRewardAdOpenedEvent();
  void OnRewardAdOpenFailedEvent(const engine::AdError& error);
  void OnRewardAdClosedEvent();
  void OnRewardAdEarnedEvent();

  void OnRewardedInterstitialAdLoadedEvent(engine::FullScreenAd* ad);
  void OnRewardedInterstitialAdLoadFailedEvent(const engine::AdError& error);
  void OnRewardedInterstitialAdOpeningEvent();
  void OnRewardedInterstitialAdOpenedEvent();
  void OnRewardedInterstitialAdOpenFailedEvent(const engine::AdError& error);
  void OnRewardedInterstitialAdClosedEvent();
  void OnRewardedInterstitialAdEarnedEvent();

  void OnBannerAdLoadedEvent();
  void OnBannerAdFailedToLoadEvent(const engine::AdError& error);
  void OnBannerAdOpenedEvent();
  void OnBannerAdFailedToOpenEvent(const engine::AdError& error);
  void OnBannerAdClosedEvent();
  void OnNativeAdLoadedEvent();
  void OnNativeAdFailedToLoadEvent(const engine::AdError& error);

  int32_t realRewardAmount_ = 0;  // never assigned
  // The age question is still open: the service waits for the answer, so a child is never
  // served with the flags of the default age.
  bool waitingForAgeAnswer_ = false;
  bool showAdOpenAds = false;
  float lastTimeShowFullScreenAds = 0;
  bool canEarnAdsReward = false;
  std::shared_ptr<engine::BannerView> bannerAdView;
  std::shared_ptr<engine::BannerView> standardBannerAdView;
  std::shared_ptr<engine::BannerView> largeBannerAdView;
  std::shared_ptr<engine::BannerView> IABBannerAdView;
  std::shared_ptr<engine::BannerView> smartBannerAdView;
  std::shared_ptr<engine::BannerView> adaptiveBannerAdView;
  std::shared_ptr<engine::NativeView> nativeAdView;
  std::shared_ptr<engine::NativeView> nativeAdView2;
};
