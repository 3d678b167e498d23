/*
 * Takes one ad from Idle through Loading, Loaded and Showing back to Idle, with
 * AdService::Schedule running the delayed steps. The timed steps carry the token_ that was current
 * when they were scheduled and do nothing once it has moved on, so a late timer cannot touch a
 * newer load or show. Failures are kept in lastError_ and raised as events.
 */
#include "engine/services/FullScreenAd.h"

#include <algorithm>

#include "engine/services/AdService.h"

namespace engine {

namespace {
// The settings are looked up at each step, not stored with the ad.
const AdFormatBehaviour& BehaviourOf(FullScreenAd::Kind kind) {
  const AdServiceConfig& c = AdService::config();
  switch (kind) {
    case FullScreenAd::Kind::Interstitial: return c.interstitial;
    case FullScreenAd::Kind::Rewarded: return c.rewarded;
    case FullScreenAd::Kind::RewardedInterstitial: return c.rewardedInterstitial;
    case FullScreenAd::Kind::AppOpen: return c.appOpen;
  }
  return c.interstitial;
}
}  // namespace

const char* FullScreenAd::name() const {
  switch (kind_) {
    case Kind::Interstitial: return "Interstitial";
    case Kind::Rewarded: return "Rewarded";
    case Kind::RewardedInterstitial: return "RewardedInterstitial";
    case Kind::AppOpen: return "AppOpen";
  }
  return "FullScreen";
}

void FullScreenAd::Load() {
  if (state_ != State::Idle) return;  // one load at a time; a loaded ad is kept until shown
  state_ = State::Loading;
  const unsigned token = ++token_;
  ++loadRequests_;
  AdService::Schedule(BehaviourOf(kind_).loadDelaySeconds, [this, token] { FinishLoad(token); });
}

// Service state and config are checked when the delay ends, not when Load() was called.
void FullScreenAd::FinishLoad(unsigned token) {
  if (token != token_ || state_ != State::Loading) return;
  AdError error;
  if (!AdService::isInitialized())
    error = {AdError::NotInitialized, "The service is not initialized"};
  else if (!AdService::config().testAds || !BehaviourOf(kind_).fills)
    error = {AdError::NoFill, "No fill"};
  if (error.code == AdError::None) {
    failedLoads_ = 0;
    state_ = State::Loaded;
    ++token_;
    onAdLoaded.Invoke(this);
    return;
  }
  // Idle and a new token come before the event, so a handler may call Load() itself; that raises
  // token_ and turns the retry scheduled below into a no-op.
  state_ = State::Idle;
  const unsigned failedToken = ++token_;
  lastError_ = error;
  ++failedLoads_;
  if (retryOnFailedLoad_)
    AdService::Schedule(RetryDelayAfter(BehaviourOf(kind_).retryDelaySeconds, failedLoads_),
                        [this, failedToken] { Retry(failedToken); });
  onAdLoadFailed.Invoke(error);
}

// The flag is read again here, so switching retry off during the wait cancels it.
void FullScreenAd::Retry(unsigned token) {
  // Only if nothing happened since the failure (no new load asked for by the game).
  if (token == token_ && state_ == State::Idle && retryOnFailedLoad_) Load();
}

void FullScreenAd::Show() { StartShow(false, std::string()); }
void FullScreenAd::Show(const std::string& placement) { StartShow(true, placement); }

// A refused show is counted but leaves state_, token_ and placement_ alone, so a load in progress
// carries on.
void FullScreenAd::StartShow(bool withPlacement, const std::string& placement) {
  ++showRequests_;
  if (state_ != State::Loaded) {
    FailOpen(state_ == State::Showing ? AdError{AdError::AlreadyShowing, "The ad is already on screen"}
                                      : AdError{AdError::NotReady, "The ad is not ready"});
    return;
  }
  if (AdService::showing()) {
    FailOpen({AdError::AlreadyShowing, "Another full-screen ad is on screen"});  // this one stays loaded
    return;
  }
  withPlacement_ = withPlacement;
  placement_ = withPlacement ? placement : std::string();
  rewardGranted_ = false;
  const unsigned token = ++token_;
  if (!BehaviourOf(kind_).opens) {
    state_ = State::Idle;  // the ad is used up by the failed show
    FailOpen({AdError::InternalError, "The ad failed to open (simulated)"});
    return;
  }
  state_ = State::Showing;
  // Claimed before Open() runs, so the screen is already taken during the wait.
  AdService::SetShowing(this);
  AdService::Schedule(0, [this, token] { Open(token); });
}

void FullScreenAd::Open(unsigned token) {
  if (token != token_ || state_ != State::Showing) return;
  onAdOpening.Invoke();
  AdService::ShowFullScreen(*this);
  const AdFormatBehaviour& b = BehaviourOf(kind_);
  // Both timers start here under one token: with a reward after 5 s and a close after 3 s, Close()
  // bumps token_ first and Grant() then does nothing. A negative closeAfterSeconds means no
  // auto-close.
  if (rewarded()) AdService::Schedule(b.rewardAfterSeconds, [this, token] { Grant(token); });
  if (b.closeAfterSeconds >= 0) AdService::Schedule(b.closeAfterSeconds, [this, token] { AutoClose(token); });
  onAdOpened.Invoke();
}

void FullScreenAd::Grant(unsigned token) {
  if (token != token_ || state_ != State::Showing) return;
  rewardGranted_ = true;
  AdService::ShowFullScreen(*this);  // "Reward granted"
  onAdEarnedReward.Invoke();
}

void FullScreenAd::AutoClose(unsigned token) {
  if (token == token_) Close();
}

void FullScreenAd::Close() {
  if (state_ != State::Showing) return;
  // Idle is set before onAdClosed goes out, so its handler can start the next Load().
  state_ = State::Idle;
  ++token_;
  AdService::SetShowing(nullptr);
  AdService::HideFullScreen();
  AdService::Schedule(0, [this] { onAdClosed.Invoke(); });
}

// The error is captured by value because lastError_ may change before the event goes out.
void FullScreenAd::FailOpen(const AdError& error) {
  lastError_ = error;
  AdService::Schedule(0, [this, error] { onAdFailedToOpen.Invoke(error); });
}

}  // namespace engine
