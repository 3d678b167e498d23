#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/services/AdServiceConfig.h"
#include "engine/services/AdTypes.h"
#include "engine/services/BannerView.h"
#include "engine/services/FullScreenAd.h"
#include "engine/services/NativeView.h"

namespace engine {

class GameObject;

// The advertising service, simulated: no network. It keeps the privacy flags, initialises,
// makes banner and native views and holds one shared object per full-screen kind, and
// behaves as its config says.
//
// Frame pump: on first use in a world the service makes its own top-level object "AdService"
// (kept across scene loads) carrying a canvas on top of everything and an AdServiceHost
// component whose Update delivers due events. So events arrive on the main thread during a
// frame's update pass, in a later frame than the call that caused them; nothing is raised
// inside a call of the service. Service delays run on unscaled time.
//
// In play the test ads are UI objects under that canvas: a full-screen panel with a button
// named "AdCloseButton" for full-screen formats, labelled boxes for banners and native views,
// and the debugger panel. Each one shows the privacy flags as they were when it was drawn.
class AdService {
 public:
  // How the service names itself in the game's log lines.
  static constexpr const char* kLogPrefix = "[AdService] ";
  static constexpr const char* kInitializeCallName = "AdService.Initialize";
  static constexpr const char* kInitializationFinishedEventName = "OnInitializationFinished";
  // Canvas units per layout unit (banner and native sizes and offsets).
  static constexpr float kLayoutUnit = 1.5f;
  static constexpr int kCanvasSortingOrder = 30000;

  // ---- privacy
  static void SetChildDirected(bool childDirected);  // COPPA
  static void SetUserConsent(bool consent);          // GDPR
  static void SetDoNotSell(bool doNotSell);          // CCPA
  static bool childDirected();
  static bool userConsent();
  static bool doNotSell();

  // ---- initialisation
  // Raised with the success flag and an error (AdError::None on success).
  static CallbackList<bool, const AdError&>& onInitializationFinished();
  // Starts initialising; after the config's delay the event above is raised. Called again
  // once finished, it reports the same result again (a failed start is tried anew).
  static void Initialize();
  static bool isInitialized();  // succeeded
  static int userAge();         // the age the service holds (config "userAge")

  // ---- views (owned by the caller)
  static std::shared_ptr<BannerView> CreateBannerView(BannerSize size, AdPosition position);
  static std::shared_ptr<NativeView> CreateNativeView(AdPosition position, float xOffset, float yOffset,
                                                      float width, float height);
  static int liveBannerCount();
  static int liveNativeCount();

  // ---- the shared full-screen objects
  static FullScreenAd& Interstitial();
  static FullScreenAd& Rewarded();
  static FullScreenAd& RewardedInterstitial();
  static FullScreenAd& AppOpen();
  static FullScreenAd* showing();  // the full-screen ad on screen, if any

  // ---- behaviour
  static void SetConfig(const AdServiceConfig& config);
  static const AdServiceConfig& config();
  // Reads a JSON config file. An unreadable or invalid file leaves the safe defaults and logs
  // a warning; single bad settings keep their default and log a warning each. False when the
  // file could not be used at all.
  static bool LoadConfigFile(const std::string& path);

  // ---- debugger view: a panel listing flags, formats, loaded or not, last errors
  static void OpenDebugger();
  static void CloseDebugger();
  static bool debuggerOpen();
  static std::string DebuggerText();

  // The service's own object (canvas and pump) in the current world, made if missing.
  static GameObject* hostObject();

  // Forgets every view, event, subscription and setting (tests run many worlds).
  static void ResetForTests();

 private:
  friend class FullScreenAd;
  friend class AdView;
  friend class BannerView;
  friend class NativeView;
  friend class AdServiceHost;
  // Delivers due events; the host component of the current service object calls it each frame.
  static void PumpFrom(const GameObject& host);
  static void Schedule(double delaySeconds, std::function<void()> step);
  static double Now();
  static std::string FlagsText();
  static void ShowFullScreen(FullScreenAd& ad);
  static void HideFullScreen();
  static void RefreshBox(Ref<GameObject>& box, bool visible, AdPosition position, Vec2 offset, Vec2 layoutSize,
                         Color background, Color textColor, const std::string& label, const char* name,
                         std::function<void()> onClick);
  static void MarkDirty();
  static void SetShowing(FullScreenAd* ad);
};

// The service's per-frame pump; made by the service on its own object.
class AdServiceHost : public Component {
 protected:
  void Update() override;
};

}  // namespace engine
