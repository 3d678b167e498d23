/*
 * Brings the ad service up in stages and limits how often full-screen ads may show. Start
 * subscribes to the initialization event, then starts the service at once or leaves Update to wait
 * until the GDPR preference is non-zero. StartService passes on flags derived from the stored age,
 * and a successful result leads, after a delay, to setting up the banner, interstitial and
 * rewarded formats.
 */
#include "game/ads/AdsManager.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "game/diagnostics/MobileDebug.h"
#include "game/foundation/Utils.h"

using engine::AdService;

void AdsManager::Info(const std::string& line) const {
  if (debug) engine::Log(line);
}

void AdsManager::OnScreen(const std::string& line) const {
  // After the quit notice the accessor gives nothing; the line is dropped then.
  if (MobileDebug* screen = MobileDebug::Instance()) screen->Log(line);
}

void AdsManager::Start() {
  const std::string prefix = AdService::kLogPrefix;
  OnScreen(prefix + "=>  Start()");
  // The interval is counted from here, so the time check also holds back the first full-screen ad.
  lastTimeShowFullScreenAds = engine::Time::time();
  // Subscribed before Initialize can be called, so the result is not missed.
  AdService::onInitializationFinished().AddListener(this, &AdsManager::HandleInitializationFinished);
  if (engine::Preferences::GetInt("GDPR", 0) == 0) {
    waitingForAgeAnswer_ = true;
    return;
  }
  StartService();
}

void AdsManager::Update() {
  if (!waitingForAgeAnswer_ || engine::Preferences::GetInt("GDPR", 0) == 0) return;
  // Cleared first, so later updates do not start the service again.
  waitingForAgeAnswer_ = false;
  StartService();
}

void AdsManager::StartService() {
  const std::string prefix = AdService::kLogPrefix;
  // With no stored age 18 is used. Age 12 sets child-directed and do-not-sell without consent, 14
  // only do-not-sell, and 16 only consent.
  const int age = engine::Preferences::GetInt("PLAYER_YEAR_OLD", 18);
  const bool isCoppaChild = age < 13;
  const bool userConsent = age > 15;
  const bool doNotSell = age < 16;
  AdService::SetChildDirected(isCoppaChild);
  AdService::SetUserConsent(userConsent);
  AdService::SetDoNotSell(doNotSell);
  // Called after the three flags, so they are in place when the service initializes.
  AdService::Initialize();
  OnScreen(prefix + "=> " + AdService::kInitializeCallName + "()" +
           engine::Format(" isCoppaChild {0} userConsent {1}  doNotSell{2}", isCoppaChild, userConsent, doNotSell));
}

void AdsManager::HandleInitializationFinished(bool success, const engine::AdError& error) {
  const std::string prefix = AdService::kLogPrefix;
  const std::string event = AdService::kInitializationFinishedEventName;
  Info(prefix + event + ", success:" + engine::ToText(success) + ", error: " + error.ToString());
  if (success) {
    Info(prefix + event + ", age:" + engine::ToText(AdService::userAge()));
    Info(prefix + "The initialization has succeeded");
    OnScreen(prefix + "=> The initialization has succeeded!!! VERY GOOD");
    Utils::DelayedCall(this, delayForInitAds, [this] { InitializeFormats(); });
    return;
  }
  if (debug) engine::LogError(prefix + "The initialization has failed => Error: " + error.ToString());
  // The formats are not set up on this path, and nothing here tries again.
  OnScreen(prefix + "=> The initialization has failed => Error: " + error.ToString());
}

void AdsManager::InitializeFormats() {
  InitializeBannerAds();
  InitializeInterstitialAds();
  LoadInterstitialAd();
  InitializeRewardedAds();
  LoadRewardAd();
}

bool AdsManager::IsThisTimeCanShowFullScreenAds() {
  return engine::Time::time() >= lastTimeShowFullScreenAds + static_cast<float>(timeIntervalShowInterstitialAds);
}

void AdsManager::SetTimeIntervalShowInterstitialAds(int time) {
  // Kept within 180..9999: 60 becomes 180 and 20000 becomes 9999.
  timeIntervalShowInterstitialAds = time < 180 ? 180 : time > 9999 ? 9999 : time;
}
