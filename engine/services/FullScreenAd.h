#pragma once
#include <string>

#include "engine/core/CallbackList.h"
#include "engine/services/AdTypes.h"

namespace engine {

// One of the service's shared full-screen objects (one per kind for the whole process).
// Every event is raised on the main thread by the service's frame pump, in a later frame
// than the call that caused it.
class FullScreenAd {
 public:
  enum class Kind { Interstitial, Rewarded, RewardedInterstitial, AppOpen };
  enum class State { Idle, Loading, Loaded, Showing };

  CallbackList<FullScreenAd*> onAdLoaded;  // passes the object itself
  CallbackList<const AdError&> onAdLoadFailed;
  CallbackList<> onAdOpening;
  CallbackList<> onAdOpened;
  CallbackList<const AdError&> onAdFailedToOpen;
  CallbackList<> onAdClosed;
  CallbackList<> onAdEarnedReward;  // rewarded kinds only

  explicit FullScreenAd(Kind kind) : kind_(kind) {}
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  // Starts a load unless one is running or an ad is already loaded or on screen.
  void Load();
  bool IsLoaded() const { return state_ == State::Loaded; }
  // Shows the loaded ad; with nothing loaded the show fails to open (next frame).
  void Show();
  void Show(const std::string& placement);
  // When on, a failed load is retried by the service after the format's retry delay.
  void SetRetryOnFailedLoad(bool on) { retryOnFailedLoad_ = on; }
  bool retryOnFailedLoad() const { return retryOnFailedLoad_; }

  // What the test ad's close button does; also the auto-close of the config.
  void Close();

  Kind kind() const { return kind_; }
  const char* name() const;  // "Interstitial", "Rewarded", "RewardedInterstitial", "AppOpen"
  bool rewarded() const { return kind_ == Kind::Rewarded || kind_ == Kind::RewardedInterstitial; }
  State state() const { return state_; }
  const std::string& placement() const { return placement_; }  // of the last show
  bool showedWithPlacement() const { return withPlacement_; }   // the last show named one
  const AdError& lastError() const { return lastError_; }
  bool rewardGranted() const { return rewardGranted_; }  // during the current or last show
  int loadRequests() const { return loadRequests_; }      // loads started, retries included
  int showRequests() const { return showRequests_; }

 private:
  friend class AdService;
  void StartShow(bool withPlacement, const std::string& placement);
  void FinishLoad(unsigned token);
  void Retry(unsigned token);
  void Open(unsigned token);
  void Grant(unsigned token);
  void AutoClose(unsigned token);
  void FailOpen(const AdError& error);

  Kind kind_;
  State state_ = State::Idle;
  bool retryOnFailedLoad_ = false;
  bool rewardGranted_ = false;
  bool withPlacement_ = false;
  unsigned token_ = 0;  // bumps on every state change that outdates pending steps
  std::string placement_;
  AdError lastError_;
  int failedLoads_ = 0;  // in a row; the retry waits longer after each
  int loadRequests_ = 0;
  int showRequests_ = 0;
};

}  // namespace engine
