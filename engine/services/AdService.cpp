/*
 * Runs a simulated advertising service: privacy flags, start-up, config, ad views, full-screen ads
 * and a debugger panel, drawn with engine UI. One ServiceState per World::CurrentHost(), made on
 * first use by S(), holds it together. Delayed work goes through Schedule, and the host object's
 * Update calls PumpFrom, which runs the due steps and rewrites an open debugger's text after a
 * change. hostObject makes that object on demand and, when it is new, redraws the views, the
 * current ad and the debugger from the state. Drawing code therefore asks for the host before it
 * tests its own panels.
 */
#include "engine/services/AdService.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/ServiceScheduler.h"
#include "engine/services/AdDebugger.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuilders.h"

namespace engine {

namespace {

enum class InitState { NotStarted, Running, Succeeded, Failed };

struct ServiceState {
  bool childDirected = false, userConsent = false, doNotSell = false;
  InitState init = InitState::NotStarted;
  AdError initError;
  CallbackList<bool, const AdError&> onInit;
  AdServiceConfig config;

  // The ads are held by value, so the references that Interstitial() and its siblings return are
  // good only as long as this state lives.
  FullScreenAd interstitial{FullScreenAd::Kind::Interstitial};
  FullScreenAd rewarded{FullScreenAd::Kind::Rewarded};
  FullScreenAd rewardedInterstitial{FullScreenAd::Kind::RewardedInterstitial};
  FullScreenAd appOpen{FullScreenAd::Kind::AppOpen};
  // Null while no ad is up. hostObject redraws this ad in a new host, and the close button acts on
  // it.
  FullScreenAd* showing = nullptr;

  // Weak pointers, because the caller owns the view; CountLive removes entries whose view is gone.
  std::vector<std::weak_ptr<BannerView>> banners;
  std::vector<std::weak_ptr<NativeView>> natives;

  ServiceScheduler steps{ServiceScheduler::Order::ByDueTime};

  Ref<GameObject> fullScreen, fullScreenClose;
  Ref<Text> fullScreenTitle, fullScreenDetails, fullScreenReward;
  Ref<GameObject> debugger;
  Ref<Text> debuggerText;
  bool debuggerOpen = false;
  // Something the debugger shows may have changed; PumpFrom rewrites the text and clears this.
  bool dirty = false;
};

std::unique_ptr<ServiceState>& Holder() { return World::CurrentHost().Get<std::unique_ptr<ServiceState>>(); }

// Making the state also installs the AdDebugger entry point, so AdDebugger::Open works once any
// call has reached the service.
ServiceState& S() {
  auto& h = Holder();
  if (!h) {
    h = std::make_unique<ServiceState>();
    AdDebugger::open = [] { AdService::OpenDebugger(); };
  }
  return *h;
}

// Removes expired and destroyed views from the list before counting. Because it erases from the
// vector, it must not be called inside a loop over the same list.
template <class View>
int CountLive(std::vector<std::weak_ptr<View>>& list) {
  std::erase_if(list, [](const std::weak_ptr<View>& w) {
    auto v = w.lock();
    return !v || v->isDestroyed();
  });
  return static_cast<int>(list.size());
}

const char* StateName(FullScreenAd::State s) {
  switch (s) {
    case FullScreenAd::State::Idle: return "not loaded";
    case FullScreenAd::State::Loading: return "loading";
    case FullScreenAd::State::Loaded: return "loaded";
    case FullScreenAd::State::Showing: return "on screen";
  }
  return "?";
}

// ---- small UI builders for the test ads
Text& AddText(GameObject& parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 position,
              float fontSize, Color color, TextAnchor alignment = TextAnchor::MiddleCenter) {
  GameObject& g = parent.CreateChild(name);
  AddRect(g, anchorMin, anchorMax, {0.5f, 0.5f}, size, position);
  auto& t = g.AddComponent<Text>();
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = alignment;
  return t;
}

// The one anchor also serves as the pivot, so `position` is measured from the button's matching
// corner: {1, 1} with {-40, -40} leaves 40 units to the top and right edges of the parent.
Button& AddButton(GameObject& parent, const char* name, Vec2 anchor, Vec2 size, Vec2 position, const char* label) {
  GameObject& g = parent.CreateChild(name);
  AddRect(g, anchor, anchor, anchor, size, position);
  auto& img = g.AddComponent<Image>();
  img.color = {0.92f, 0.92f, 0.95f, 1};
  img.cornerRadius = 12;
  auto& b = g.AddComponent<Button>();
  Text& t = AddText(g, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0}, 40, {0.1f, 0.1f, 0.12f, 1});
  t.text = label;
  t.bold = true;
  return b;
}

const char* AdTitle(FullScreenAd::Kind kind) {
  switch (kind) {
    case FullScreenAd::Kind::Interstitial: return "Test interstitial ad";
    case FullScreenAd::Kind::Rewarded: return "Test rewarded ad";
    case FullScreenAd::Kind::RewardedInterstitial: return "Test rewarded interstitial ad";
    case FullScreenAd::Kind::AppOpen: return "Test app-open ad";
  }
  return "Test ad";
}

std::string SecondsText(double s) { return ToText(s); }

}  // namespace

// ---------------------------------------------------------------- privacy

void AdService::SetChildDirected(bool on) { S().childDirected = on; MarkDirty(); }
void AdService::SetUserConsent(bool on) { S().userConsent = on; MarkDirty(); }
void AdService::SetDoNotSell(bool on) { S().doNotSell = on; MarkDirty(); }
bool AdService::childDirected() { return S().childDirected; }
bool AdService::userConsent() { return S().userConsent; }
bool AdService::doNotSell() { return S().doNotSell; }

std::string AdService::FlagsText() {
  const ServiceState& s = S();
  return "child-directed " + ToText(s.childDirected) + ", consent " + ToText(s.userConsent) + ", do-not-sell " +
         ToText(s.doNotSell);
}

// ---------------------------------------------------------------- initialisation

CallbackList<bool, const AdError&>& AdService::onInitializationFinished() { return S().onInit; }

// Starts the service, or starts it again after a failure. The result is reported from a queued
// step, so a handler added right after this call still hears it.
void AdService::Initialize() {
  ServiceState& s = S();
  if (s.init == InitState::Running) return;  // the pending report reaches every subscriber
  hostObject();
  if (s.init == InitState::Succeeded) {
    // Already started: the success is reported again, to all handlers and not just to the latest
    // caller, and the configured delay is skipped.
    Schedule(0, [] { S().onInit.Invoke(true, S().initError); });
    return;
  }
  s.init = InitState::Running;
  // The outcome is copied now, so a SetConfig during the delay affects only the next start.
  const bool succeeds = s.config.initSucceeds;
  const std::string message = s.config.initErrorMessage;
  Schedule(s.config.initDelaySeconds, [succeeds, message] {
    ServiceState& st = S();
    st.init = succeeds ? InitState::Succeeded : InitState::Failed;
    st.initError = succeeds ? AdError{} : AdError{AdError::InternalError, message};
    const AdError error = st.initError;  // a handler may start the service again
    st.onInit.Invoke(succeeds, error);
  });
}

bool AdService::isInitialized() { return S().init == InitState::Succeeded; }
int AdService::userAge() { return S().config.userAge; }

// ---------------------------------------------------------------- views

std::shared_ptr<BannerView> AdService::CreateBannerView(BannerSize size, AdPosition position) {
  auto v = std::make_shared<BannerView>(BannerView::Key{}, size, position);
  // Only a weak pointer is kept here, so the caller must hold the returned one for the view to
  // live on.
  S().banners.push_back(v);
  MarkDirty();
  return v;
}

std::shared_ptr<NativeView> AdService::CreateNativeView(AdPosition position, float xOffset, float yOffset,
                                                        float width, float height) {
  auto v = std::make_shared<NativeView>(NativeView::Key{}, position, xOffset, yOffset, width, height);
  S().natives.push_back(v);
  MarkDirty();
  return v;
}

int AdService::liveBannerCount() { return CountLive(S().banners); }
int AdService::liveNativeCount() { return CountLive(S().natives); }

FullScreenAd& AdService::Interstitial() { return S().interstitial; }
FullScreenAd& AdService::Rewarded() { return S().rewarded; }
FullScreenAd& AdService::RewardedInterstitial() { return S().rewardedInterstitial; }
FullScreenAd& AdService::AppOpen() { return S().appOpen; }
FullScreenAd* AdService::showing() { return S().showing; }
// Only records the ad; putting the panel up and taking it down are the work of ShowFullScreen and
// HideFullScreen.
void AdService::SetShowing(FullScreenAd* ad) { S().showing = ad; }

// ---------------------------------------------------------------- config

void AdService::SetConfig(const AdServiceConfig& config) { S().config = config; MarkDirty(); }
const AdServiceConfig& AdService::config() { return S().config; }

// Replaces the whole config whatever happens: an unreadable file discards earlier settings in
// favour of the defaults. A true result can still come with logged problems, since `ok` and the
// problem list are separate results of the parser.
bool AdService::LoadConfigFile(const std::string& path) {
  std::string text, error;
  if (!ReadAdServiceConfigFile(path, text, error)) {
    LogWarning("AdService: cannot read the ads config " + path + " (" + error + "); using the safe defaults");
    S().config = AdServiceConfig{};
    MarkDirty();
    return false;
  }
  AdServiceConfig parsed;
  std::vector<std::string> problems;
  const bool ok = ParseAdServiceConfig(text, parsed, problems);
  for (size_t i = 0; i < problems.size() && i < kMaxConfigProblemLines; ++i)
    LogWarning("AdService: ads config " + path + ": " + problems[i]);
  // Keeps a badly broken file from flooding the log. If the limit were 10, a file with 12 problems
  // would give ten lines and then one that says 2 more.
  if (problems.size() > kMaxConfigProblemLines)
    LogWarning("AdService: ads config " + path + ": " + std::to_string(problems.size() - kMaxConfigProblemLines) +
               " more problems like these");
  if (!ok) LogWarning("AdService: ads config " + path + " not used; using the safe defaults");
  S().config = parsed;  // the defaults when it could not be read
  MarkDirty();
  return ok;
}

// ---------------------------------------------------------------- frame pump

double AdService::Now() {
  // Takes the host's world first, then the current world, and with neither the last time
  // remembered, so that steps can be queued before a world exists.
  ServiceScheduler& q = S().steps;
  if (const GameObject* h = q.host()) return q.Remember(h->world().unscaledTime());
  if (World::HasCurrent()) return q.Remember(World::Current().unscaledTime());
  return q.lastNow();
}

// Queues the step even when there is no host; it then waits for a pump instead of running at once.
// The host is asked for first so that Now() can use its clock.
void AdService::Schedule(double delaySeconds, std::function<void()> step) {
  hostObject();
  ServiceState& s = S();
  // The negated test sends NaN to 0 along with negative delays.
  if (!(delaySeconds > 0)) delaySeconds = 0;
  s.steps.Queue(Now() + delaySeconds, std::move(step));
  s.dirty = true;
}

void AdService::PumpFrom(const GameObject& host) {
  ServiceState& s = S();
  if (!s.steps.BeginPump(host)) return;  // an old service object on its way out
  // Steps run before the text is rebuilt, so an open debugger shows their effects in the same
  // frame, with one rebuild however many steps ran.
  if (s.steps.RunDue() > 0) s.dirty = true;
  if (s.debuggerOpen && s.dirty) {
    if (Text* t = s.debuggerText.get()) t->text = DebuggerText();
  }
  // Cleared even while the debugger is closed, since OpenDebugger writes fresh text itself.
  s.dirty = false;
}

void AdServiceHost::Update() { AdService::PumpFrom(gameObject()); }

GameObject* AdService::hostObject() {
  ServiceState& s = S();
  // S() installs this only when it makes the state, so an entry point that has been cleared since
  // is put back here.
  if (!AdDebugger::open) AdDebugger::open = [] { AdService::OpenDebugger(); };
  // Pending steps may come from calls made before this world existed, handed to it with its
  // host: they keep what was left of their delays.
  bool made = false;
  GameObject* g = s.steps.EnsureHost<AdServiceHost>("AdService", kCanvasSortingOrder, made);
  if (!made) return g;
  // Views that were on screen in the old object are drawn again here.
  for (auto& wv : s.banners)
    if (auto v = wv.lock()) v->Refresh();
  for (auto& wv : s.natives)
    if (auto v = wv.lock()) v->Refresh();
  // ShowFullScreen and OpenDebugger call hostObject again. The host exists by then, so the inner
  // call returns at the test above and the recursion stops.
  if (s.showing) ShowFullScreen(*s.showing);
  if (s.debuggerOpen) OpenDebugger();
  return g;
}

void AdService::MarkDirty() {
  // Looks the state up without S(), so marking never creates one; with no state there is no
  // debugger text to refresh.
  auto* h = World::CurrentHost().Find<std::unique_ptr<ServiceState>>();
  if (h && *h) (*h)->dirty = true;
}

void AdService::ResetForTests() {
  if (auto& h = Holder()) {
    h->steps.DestroyHost();
    h.reset();
  }
  // Has to come before S(), which installs the entry point again for the new state; the other way
  // round it would be wiped.
  AdDebugger::open = nullptr;
  S();
}

// ---------------------------------------------------------------- drawing

void AdService::ShowFullScreen(FullScreenAd& ad) {
  ServiceState& s = S();
  // Must come before the test of fullScreen: if this makes the host while an ad is showing,
  // hostObject has already drawn the panel, and testing earlier would build a second one.
  GameObject* host = hostObject();
  if (!host) return;
  if (!s.fullScreen) {
    GameObject& panel = FillChild(*host, "AdFullScreen").gameObject();
    auto& bg = panel.AddComponent<Image>();
    bg.color = {0.07f, 0.07f, 0.1f, 1.0f};  // takes every pointer event meant for the game
    s.fullScreenTitle = &AddText(panel, "AdTitle", {0, 0.5f}, {1, 0.5f}, {0, 140}, {0, 220}, 80,
                                 {1, 1, 1, 1});
    s.fullScreenTitle->bold = true;
    s.fullScreenDetails = &AddText(panel, "AdDetails", {0, 0.5f}, {1, 0.5f}, {-200, 260}, {0, 0}, 38,
                                   {0.85f, 0.85f, 0.9f, 1});
    s.fullScreenReward = &AddText(panel, "AdRewardStatus", {0, 0.5f}, {1, 0.5f}, {0, 90}, {0, -220}, 44,
                                  {1.0f, 0.85f, 0.3f, 1});
    // A touch target of 150 gives a button of 240 x 150, one of 300 gives 300 x 300.
    const float finger = std::max(110.f, s.config.touchTarget);
    Button& close = AddButton(panel, "AdCloseButton", {1, 1}, {std::max(240.f, finger), finger}, {-40, -40}, "Close");
    // The panel is reused from ad to ad, so the handler looks up the current ad at the click
    // instead of capturing `ad`.
    close.onClick.AddListener([] {
      if (FullScreenAd* a = S().showing) a->Close();
    });
    s.fullScreen = &panel;
    s.fullScreenClose = &close.gameObject();
  }
  // The close button goes to the corner farthest from the last press, so the press that
  // brought the ad (stop-all, a stage card) can never land on it by a second tap.
  if (auto* rt = s.fullScreenClose ? s.fullScreenClose->GetComponent<RectTransform>() : nullptr) {
    // A press at x 300 on a canvas 1920 wide is in the left half, so ax is 1 and the button goes
    // right. A press exactly in the middle gives 0.
    const Vec2 last = EventSystem::pointer().pressPosition;
    const float ax = last.x < Canvas::kReferenceSize.x * 0.5f ? 1.f : 0.f;
    const float ay = last.y < Canvas::kReferenceSize.y * 0.5f ? 1.f : 0.f;
    rt->pivot = {ax, ay};
    rt->SetAnchors({ax, ay}, {ax, ay});
    // Pivot and anchors share the corner, so the offset must point inwards: minus 40 from an edge
    // at 1, plus 40 from an edge at 0.
    rt->setAnchoredPosition({ax > 0 ? -40.f : 40.f, ay > 0 ? -40.f : 40.f});
  }
  s.fullScreenTitle->text = AdTitle(ad.kind());
  s.fullScreenDetails->text = "Simulated advertising service: nothing was fetched\nplacement: " +
                              (ad.placement().empty() ? std::string("none") : ad.placement()) + "\n" +
                              FlagsText();
  // Every kind but Rewarded picks the second config, which does no harm for ads without a reward:
  // their status text stays empty and `b` is not read.
  const AdFormatBehaviour& b = ad.kind() == FullScreenAd::Kind::Rewarded ? s.config.rewarded
                                                                          : s.config.rewardedInterstitial;
  s.fullScreenReward->text =
      !ad.rewarded() ? std::string()
                     : ad.rewardGranted() ? std::string("Reward granted")
                                          : "Reward after " + SecondsText(b.rewardAfterSeconds) + " s on screen";
  s.fullScreen->SetActive(true);
  // The order of these calls matters: the ad is raised above the other boxes first, and an open
  // debugger is then raised above the ad.
  s.fullScreen->SetAsLastSibling();
  KeyboardNavigation::OpenScope(*s.fullScreen, s.fullScreenClose.get());
  if (s.debuggerOpen && s.debugger) s.debugger->SetAsLastSibling();
}

// Hides the panel but keeps it for the next ad. The keyboard scope opened by ShowFullScreen is
// closed here, and `showing` is left to SetShowing.
void AdService::HideFullScreen() {
  if (GameObject* g = S().fullScreen.get()) {
    g->SetActive(false);
    KeyboardNavigation::CloseScope(*g);
  }
}

// Shows, updates or hides the box of one view. Position, offset, size, name and click handler are
// used only while the box is built; background, text colour and label are applied on each visible
// call.
void AdService::RefreshBox(Ref<GameObject>& box, bool visible, AdPosition position, Vec2 offset, Vec2 layoutSize,
                           Color background, Color textColor, const std::string& label, const char* name,
                           std::function<void()> onClick) {
  // Hiding an absent box does nothing, and above all does not make a host for it.
  if (!visible) {
    if (GameObject* g = box.get()) g->SetActive(false);
    return;
  }
  GameObject* host = hostObject();
  if (!host) return;
  // A box under another parent belongs to an earlier host, so a new one is built in the current
  // host.
  if (!box || box->parent() != host) {
    GameObject& g = host->CreateChild(name);
    // The place becomes a fraction of the host used as both anchor and pivot: left and bottom give
    // {0, 0}, right and top {1, 1}. The box thus lies inside the edge it is tied to when the
    // offset is zero.
    const float ax = position.horizontal == AdHorizontal::Left ? 0.f
                     : position.horizontal == AdHorizontal::Center ? 0.5f : 1.f;
    const float ay = position.vertical == AdVertical::Bottom ? 0.f
                     : position.vertical == AdVertical::Center ? 0.5f : 1.f;
    // Layout units are scaled to canvas units before the width is capped at the canvas; the height
    // is not capped.
    Vec2 size = layoutSize * kLayoutUnit;
    if (size.x > Canvas::kReferenceSize.x) size.x = Canvas::kReferenceSize.x;
    // Offsets run right and down from the place, as on a phone screen.
    AddRect(g, {ax, ay}, {ax, ay}, {ax, ay}, size, {offset.x * kLayoutUnit, -offset.y * kLayoutUnit});
    g.AddComponent<Image>();
    if (onClick) g.AddComponent<Button>().onClick.AddListener(std::move(onClick));
    g.AddComponent<KeyboardTabLast>();  // never a Tab stop before the game's own controls
    AddText(g, "Label", {0, 0}, {1, 1}, {-12, -8}, {0, 0}, size.y < 120 ? 17 : 28, textColor);
    box = &g;
  }
  GameObject& g = *box;
  if (auto* img = g.GetComponent<Image>()) img->color = background;
  if (GameObject* l = g.Find("Label"))
    if (auto* t = l->GetComponent<Text>()) {
      t->text = label;
      t->color = textColor;
    }
  g.SetActive(true);
}

// ---------------------------------------------------------------- debugger

std::string AdService::DebuggerText() {
  // Builds the whole text anew from the state, so callers replace the old text and never append to
  // it.
  ServiceState& s = S();
  std::string out = "Advertising service (simulated, no network)\nInitialization: ";
  switch (s.init) {
    case InitState::NotStarted: out += "not started"; break;
    case InitState::Running: out += "running"; break;
    case InitState::Succeeded: out += "succeeded"; break;
    case InitState::Failed: out += "failed, " + s.initError.ToString(); break;
  }
  out += "\nPrivacy: " + FlagsText() + "\nUser age: " + ToText(s.config.userAge) + "\n";
  for (const FullScreenAd* a : {&s.interstitial, &s.rewarded, &s.rewardedInterstitial, &s.appOpen}) {
    out += std::string(a->name()) + ": " + StateName(a->state()) + ", retry " +
           (a->retryOnFailedLoad() ? "on" : "off") + ", loads " + ToText(a->loadRequests()) +
           ", last error: " + (a->lastError().code == AdError::None ? std::string("none") : a->lastError().ToString()) +
           "\n";
  }
  // The count also removes dead views from the list, so it has to precede the loop that prints the
  // rest; the native views below rely on the same order.
  out += "Banners: " + ToText(liveBannerCount()) + "\n";
  for (auto& w : s.banners)
    if (auto v = w.lock()) out += "  " + v->ToString() + "\n";
  out += "Native views: " + ToText(liveNativeCount()) + "\n";
  for (auto& w : s.natives)
    if (auto v = w.lock()) out += "  " + v->ToString() + "\n";
  return out;
}

void AdService::OpenDebugger() {
  ServiceState& s = S();
  // Set before the host is asked for. With no world the wish is kept, and hostObject opens the
  // panel once a host is made; if the call below makes it, the panel is already there when tested.
  s.debuggerOpen = true;
  GameObject* host = hostObject();
  if (!host) return;
  if (!s.debugger) {
    GameObject& panel = PlaceChild(*host, "AdDebuggerPanel", {0.5f, 0.5f}, {0, 0}, {1400, 860}).gameObject();
    auto& bg = panel.AddComponent<Image>();
    bg.color = {0.16f, 0.17f, 0.2f, 0.98f};
    bg.cornerRadius = 16;
    s.debuggerText = &AddText(panel, "AdDebuggerText", {0, 0}, {1, 1}, {-80, -180}, {0, -30}, 30,
                              {0.9f, 0.95f, 0.9f, 1}, TextAnchor::UpperLeft);
    Button& close = AddButton(panel, "AdDebuggerCloseButton", {1, 1}, {220, 90}, {-24, -24}, "Close");
    close.onClick.AddListener([] { AdService::CloseDebugger(); });
    s.debugger = &panel;
  }
  s.debuggerText->text = DebuggerText();
  s.debugger->SetActive(true);
  s.debugger->SetAsLastSibling();
}

void AdService::CloseDebugger() {
  ServiceState& s = S();
  // Clearing the flag stops PumpFrom from rewriting the text and hostObject from reopening the
  // panel; the hidden panel is kept for the next opening.
  s.debuggerOpen = false;
  if (GameObject* g = s.debugger.get()) g->SetActive(false);
}

bool AdService::debuggerOpen() { return S().debuggerOpen; }

}  // namespace engine
