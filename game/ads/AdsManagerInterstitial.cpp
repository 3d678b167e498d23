// AdsManager: the interstitial, shown by the game flow, and the app-open ad, which nothing
// sets up yet.
#include "engine/core/World.h"
#include "game/ads/AdsManager.h"

using engine::AdService;
using engine::FullScreenAd;

namespace {
const std::string kPrefix = AdService::kLogPrefix;
}

// Only prepares the service's interstitial and does not load it; the first load has to be
// requested through LoadInterstitialAd.
void AdsManager::InitializeInterstitialAds() {
  FullScreenAd& ad = AdService::Interstitial();
  // With retry on, the load-failed handler only has to report. A load started there as well would
  // compete with the service's own.
  ad.SetRetryOnFailedLoad(true);
  ad.onAdLoaded.AddListener(this, &AdsManager::OnInterstitialAdLoadedEvent);
  ad.onAdLoadFailed.AddListener(this, &AdsManager::OnInterstitialAdLoadFailedEvent);
  ad.onAdOpening.AddListener(this, &AdsManager::OnInterstitialAdOpeningEvent);
  ad.onAdOpened.AddListener(this, &AdsManager::OnInterstitialAdOpenedEvent);
  ad.onAdFailedToOpen.AddListener(this, &AdsManager::OnInterstitialAdOpenFailedEvent);
  ad.onAdClosed.AddListener(this, &AdsManager::OnInterstitialAdClosedEvent);
  OnScreen(kPrefix + "=> InitializeInterstitialAds()");
}

void AdsManager::LoadInterstitialAd() {
  AdService::Interstitial().Load();
  OnScreen(gameObject().name() + " => LoadInterstitialAd()");
}

// Shows the interstitial if one is ready. The pacing interval is not consulted here, so a caller
// that wants it kept has to ask IsThisTimeCanShowFullScreenAds first. When no ad is loaded the
// request is only logged: it is not queued and starts no load.
void AdsManager::ShowInterstitialAds(const std::string& adPlacement) {
  Info(kPrefix + "ShowInterstitialAds");
  OnScreen(kPrefix + "REQUEST => ShowInterstitialAds" + adPlacement);
  FullScreenAd& ad = AdService::Interstitial();
  if (ad.IsLoaded()) {
    // Stamped only when an ad is about to be shown, so a request that finds nothing loaded does
    // not push back the next full-screen ad. ShowRewardedAds writes the same field.
    lastTimeShowFullScreenAds = engine::Time::time();
    if (adPlacement.empty()) ad.Show();
    else ad.Show(adPlacement);
    OnScreen(kPrefix + "=> InterstitialAd.Show() called");
    return;
  }
  Info("InterstitialAd is NOT loaded yet...");
  OnScreen(kPrefix + "InterstitialAd is NOT loaded yet...");
}

// A loaded interstitial is held, not shown: it waits for ShowInterstitialAds.
void AdsManager::OnInterstitialAdLoadedEvent(FullScreenAd*) {
  Info(kPrefix + "OnInterstitialAdLoadedEvent event received");
  OnScreen(gameObject().name() + " => OnInterstitialAdLoadedEvent()");
}

void AdsManager::OnInterstitialAdLoadFailedEvent(const engine::AdError& error) {
  // The service's retry option loads again.
  Info(kPrefix + "OnInterstitialAdLoadFailedEvent => error: " + error.ToString());
  OnScreen(gameObject().name() + " => OnInterstitialAdLoadFailedEvent() => adError = " + error.message);
}

void AdsManager::OnInterstitialAdOpeningEvent() { Info(kPrefix + "OnInterstitialAdOpeningEvent event received"); }

void AdsManager::OnInterstitialAdOpenedEvent() { Info(kPrefix + "OnInterstitialAdOpenedEvent event received"); }

void AdsManager::OnInterstitialAdOpenFailedEvent(const engine::AdError& error) {
  Info(kPrefix + "OnInterstitialAdOpenFailedEvent event received with error: " + error.ToString());
}

void AdsManager::OnInterstitialAdClosedEvent() {
  Info(kPrefix + "OnInterstitialAdClosedEvent event received");
  OnScreen(kPrefix + "OnInterstitialAdClosedEvent event received");
  // Requests the next ad as soon as this one is closed, to give it the longest time to load before
  // the next request.
  LoadInterstitialAd();
}

// ---- app-open

void AdsManager::InitializeAppOpenAds() {
  Info(gameObject().name() + " => InitializeAppOpenAds()");
  FullScreenAd& ad = AdService::AppOpen();
  ad.onAdLoaded.AddListener(this, &AdsManager::OnAppOpenAdLoadedEvent);
  ad.onAdLoadFailed.AddListener(this, &AdsManager::OnAppOpenAdLoadFailedEvent);
  ad.onAdOpening.AddListener(this, &AdsManager::OnAppOpenAdOpeningEvent);
  ad.onAdOpened.AddListener(this, &AdsManager::OnAppOpenAdOpenedEvent);
  ad.onAdFailedToOpen.AddListener(this, &AdsManager::OnAppOpenAdOpenFailedEvent);
  ad.onAdClosed.AddListener(this, &AdsManager::OnAppOpenAdClosedEvent);
  // Unlike the interstitial set-up, this one starts the load itself. It must follow the listeners,
  // because the loaded handler may show the ad straight away.
  ad.Load();
}

void AdsManager::LoadAppOpenAds() { AdService::AppOpen().Load(); }

// Does nothing beyond the log line when no ad is loaded. It leaves lastTimeShowFullScreenAds
// alone, so an app-open ad does not delay the next interstitial, and it passes the placement on
// even when it is empty.
void AdsManager::ShowAppOpenAds(const std::string& adPlacement) {
  Info(kPrefix + "ShowAppOpenAds()");
  FullScreenAd& ad = AdService::AppOpen();
  if (ad.IsLoaded()) ad.Show(adPlacement);
}

void AdsManager::OnAppOpenAdLoadedEvent(FullScreenAd* ad) {
  Info(kPrefix + "OnAppOpenAdLoadedEvent event received");
  // showAdOpenAds starts out false, and while it is false the loaded ad is kept for
  // ShowAppOpenAds. When it is true the ad opens from here, without a placement name.
  if (showAdOpenAds && ad) ad->Show();
}

void AdsManager::OnAppOpenAdLoadFailedEvent(const engine::AdError& error) {
  Info(kPrefix + "OnAppOpenAdLoadFailedEvent event received with error: " + error.ToString());
}

void AdsManager::OnAppOpenAdOpeningEvent() { Info(kPrefix + "OnAppOpenAdOpeningEvent event received"); }

void AdsManager::OnAppOpenAdOpenedEvent() { Info(kPrefix + "OnAppOpenAdOpenedEvent event received"); }

void AdsManager::OnAppOpenAdOpenFailedEvent(const engine::AdError& error) {
  Info(kPrefix + "OnAppOpenAdOpenFailedEvent event received with error: " + error.ToString());
  // Asks for a replacement at once, with no delay such as the rewarded ad's open-failed handler
  // uses.
  LoadAppOpenAds();
}

// Requests no new load, unlike the interstitial's closed handler; LoadAppOpenAds is there for
// that.
void AdsManager::OnAppOpenAdClosedEvent() { Info(kPrefix + "OnAppOpenAdClosedEvent event received"); }
