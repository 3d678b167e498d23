#include "engine/platform/Notice.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/OverlayUi.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/TextLayout.h"

namespace engine {

namespace {

// Heights the notice may take, best first: low in the middle, lower, at the very bottom.
constexpr float kPlaces[] = {290, 205, 44};

// Whether a tap along the band at height `y` would reach a control (the notice would hide it).
bool CoversAControl(const World& world, float y) {
  for (float x : {330.f, 640.f, 960.f, 1280.f, 1590.f})
    if (KeyboardNavigation::TapTargetAt(world, EventSystem::Raycast(world, {x, y}))) return true;
  return false;
}

// Hides the notice once its time is up (real time, so a paused game still clears it), and
// keeps it off the controls of whatever screen is under it.
class NoticeTimer : public Component {
 public:
  double hideAt = 0;

 protected:
  void Update() override {
    World& world = gameObject().world();
    if (world.unscaledTime() >= hideAt) return gameObject().SetActive(false);
    auto* rt = gameObject().GetComponent<RectTransform>();
    if (!rt) return;
    float y = kPlaces[0];
    for (float place : kPlaces)
      if (!CoversAControl(world, place)) {
        y = place;
        break;
      }
    rt->setAnchoredPosition({0, y - 540});
  }
};

struct NoticeState {
  int count = 0;
  std::string text;
  Ref<GameObject> canvas;
  Ref<GameObject> panel;
  Ref<Text> label;
  Ref<NoticeTimer> timer;
};

NoticeState& S() { return World::CurrentHost().Get<NoticeState>(); }

constexpr float kWidth = 1500, kCentreY = kPlaces[0], kFontSize = 36, kSmallestFontSize = 22;

// One line always: a long text is set smaller until it fits.
float FittingFontSize(const std::string& text) {
  float width = 0;
  for (char c : text) width += TextMetrics::Advance(c, kFontSize, false);
  if (width <= kWidth) return kFontSize;
  const float size = kFontSize * kWidth / width;
  return size < kSmallestFontSize ? kSmallestFontSize : size;
}

GameObject* BuildPanel() {
  NoticeState& s = S();
  if (GameObject* p = s.panel.get(); p && !p->markedForDestroy()) return p;
  GameObject* root = overlay::KeptCanvas(s.canvas, "Notice", Notice::kCanvasSortingOrder);
  if (!root) return nullptr;
  // Low in the middle: clear of the titles and a banner at the top, above the stage's tray.
  GameObject& box = overlay::AddBox(*root, "NoticeBox", {kWidth + 60, 74}, {0, kCentreY - 540},
                                    {0.1f, 0.1f, 0.13f, 0.92f}, 28);
  box.GetComponent<Image>()->raycastTarget = false;  // never takes a tap meant for the game
  s.label = &overlay::AddText(box, "NoticeText", {kWidth, 70}, {0, 0}, kFontSize, {1, 1, 1, 1});
  s.label->wrap = false;
  s.label->raycastTarget = false;  // the controls under it are looked for through it
  s.timer = &box.AddComponent<NoticeTimer>();
  s.panel = &box;
  return &box;
}

}  // namespace

void Notice::Show(const std::string& text, float seconds) {
  NoticeState& s = S();
  ++s.count;
  s.text = text;
  Log("Notice => " + text);
  GameObject* panel = BuildPanel();
  if (!panel) return;
  if (Text* t = s.label.get()) {
    t->text = text;
    t->fontSize = FittingFontSize(text);
  }
  if (NoticeTimer* timer = s.timer.get()) timer->hideAt = panel->world().unscaledTime() + seconds;
  panel->SetActive(true);
}

void Notice::Hide() {
  if (GameObject* p = S().panel.get()) p->SetActive(false);
}

bool Notice::showing() {
  GameObject* p = S().panel.get();
  return p && !p->markedForDestroy() && p->activeSelf();
}

GameObject* Notice::panel() { return showing() ? S().panel.get() : nullptr; }
const std::string& Notice::text() { return S().text; }
int Notice::count() { return S().count; }

void Notice::ResetForTests() {
  NoticeState& s = S();
  if (GameObject* g = s.canvas.get(); g && !g->markedForDestroy()) g->world().Destroy(g);
  s = NoticeState{};
}

}  // namespace engine
