#pragma once
// A small first scene for the game flow: canvas, stage container, main menu, review and
// information panels, screen blocker, ad front and game-wide manager, with three stage
// templates (two small ones as stages 1 and 3, and a stage 2 with 20 performer templates
// and a horror icon; no template for stage 4). Frames of 1/60 s unless a test says otherwise.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"
#include "engine/platform/StoreSettings.h"
#include "engine/review/ReviewService.h"
#include "engine/services/AdService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "game/ads/AdsManager.h"
#include "game/diagnostics/MobileDebug.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenuPanel.h"
#include "game/flow/ReviewPanel.h"
#include "game/foundation/InformationPanel.h"
#include "game/foundation/ScreenBlocker.h"
#include "tests/stage/StageFixtures.h"

namespace flowfx {

constexpr float kDt = 1 / 60.f;

inline engine::Button& AddButton(engine::GameObject& parent, const std::string& name, engine::Vec2 pos,
                                 engine::Vec2 size = {300, 120}) {
  auto& g = parent.CreateChild(name);
  stagefx::AddRect(g, size, pos);
  stagefx::AddImage(g);
  return g.AddComponent<engine::Button>();
}

struct SceneOptions {
  bool reviewPanel = true;
  bool menuAnimator = true;
  bool shareButton = true;
  bool infoButton = true;
  bool allowInAppReview = true;
  bool placeAds = true;
  bool stage2Template = true;
  bool popupControl = true;  // performers open the popup on a tap
};

struct FlowScene : scene_test::WorldTest {
  engine::World& w = *world;
  engine::Canvas* canvas = nullptr;
  engine::GameObject* container = nullptr;
  GameManager* gm = nullptr;
  MainMenuPanel* menu = nullptr;
  ReviewPanel* review = nullptr;
  InformationPanel* info = nullptr;
  ScreenBlocker* blocker = nullptr;
  AdsManager* ads = nullptr;

  // The world's own host: services, pointer and single instances start fresh per case.
  void SetUp() override {
    WorldTest::SetUp();
    engine::Preferences::SetInt("GDPR", 1);  // the age question answered on an earlier run
    scene_test::AskForTestAds();  // the flow's interstitials are what these cases look at
  }
  // A second case in the same world: its host starts over (the old scene stays).
  void ResetServices() {
    engine::Preferences::OpenInMemory();
    engine::Preferences::SetInt("GDPR", 1);  // the age question answered on an earlier run
    w.host().Clear();
    scene_test::AskForTestAds();
  }

  static stagefx::StageOptions SmallStage(const std::string& name, bool popup) {
    stagefx::StageOptions o;
    o.name = name;
    o.totalGuys = 3;
    o.guyTemplates = 3;
    o.performerTemplates = 4;
    o.iconIds = {1, 2, 3, 4};
    o.horrorSwitchIcon = true;
    o.performer.canPopupControl = popup;
    return o;
  }
  static stagefx::StageOptions HorrorStage(bool popup) {
    stagefx::StageOptions o;
    o.name = "Stage 2";
    o.darkPerformer = true;  // 20 performer templates, entry 20 the dark one
    o.horrorLoopIconId = 20;
    o.performer.canPopupControl = popup;
    return o;
  }

  // Builds the scene and runs its first frame (the manager shows the menu).
  void Build(SceneOptions o = {}) {
    engine::Random::InitState(11);
    canvas = &engine::Canvas::Create(w, "Canvas");
    engine::GameObject& root = canvas->gameObject();
    container = &root.CreateChild("StageContainer");
    container->AddComponent<engine::RectTransform>().Stretch();

    auto menuPrefab = engine::MakePrefab("MainMenuPanel", [o](engine::GameObject& g) {
      stagefx::AddRect(g, {1920, 1080});
      if (o.menuAnimator) g.AddComponent<engine::Animator>();
      auto& content = g.CreateChild("Content");
      stagefx::AddRect(content, {1920, 1080});
      auto& m = g.AddComponent<MainMenuPanel>();
      m.content = &content;
      m.stage1Button = &AddButton(content, "Stage1Button", {-600, 100});
      m.stage2Button = &AddButton(content, "Stage2Button", {-200, 100});
      m.stage3Button = &AddButton(content, "Stage3Button", {200, 100});
      m.stage4Button = &AddButton(content, "Stage4Button", {600, 100});
      if (o.shareButton) m.shareButton = &AddButton(content, "ShareButton", {-200, -200});
      if (o.infoButton) m.infoButton = &AddButton(content, "InfoButton", {200, -200});
    });
    menu = w.Instantiate<MainMenuPanel>(menuPrefab, &root);

    auto infoPrefab = engine::MakePrefab("InformationPanel", [](engine::GameObject& g) {
      stagefx::AddRect(g, {1920, 1080});
      auto& content = g.CreateChild("Content");
      stagefx::AddRect(content, {1200, 700});
      auto& p = g.AddComponent<InformationPanel>();
      p.content = &content;
      p.closeButton = &AddButton(content, "CloseButton", {500, 280}, {100, 100});
    });
    info = w.Instantiate<InformationPanel>(infoPrefab, &root);

    if (o.reviewPanel) {
      auto reviewPrefab = engine::MakePrefab("ReviewPanel", [](engine::GameObject& g) {
        stagefx::AddRect(g, {1920, 1080});
        auto& content = g.CreateChild("Content");
        stagefx::AddRect(content, {1000, 600});
        auto& p = g.AddComponent<ReviewPanel>();
        p.content = &content;
        p.likeButton = &AddButton(content, "LikeButton", {-200, -150});
        p.dislikeButton = &AddButton(content, "DislikeButton", {200, -150});
        p.closeButton = &AddButton(content, "CloseButton", {430, 230}, {100, 100});
      });
      review = w.Instantiate<ReviewPanel>(reviewPrefab, &root);
    }

    auto blockerPrefab = engine::MakePrefab("ScreenBlocker", [](engine::GameObject& g) {
      stagefx::AddRect(g, {1920, 1080});
      g.AddComponent<engine::Animator>();
      auto& content = g.CreateChild("Content");
      stagefx::AddRect(content, {1920, 1080});
      stagefx::AddImage(content, engine::Color{0, 0, 0, 1});
      auto& b = g.AddComponent<ScreenBlocker>();
      b.content = &content;
    });
    blocker = w.Instantiate<ScreenBlocker>(blockerPrefab, &root);

    if (o.placeAds) ads = &w.CreateObject("AdsManager").AddComponent<AdsManager>();

    std::vector<engine::PrefabRef> stages = {stagefx::MakeStagePrefab(SmallStage("Stage 1", o.popupControl))};
    stages.push_back(o.stage2Template ? stagefx::MakeStagePrefab(HorrorStage(o.popupControl)) : nullptr);
    stages.push_back(stagefx::MakeStagePrefab(SmallStage("Stage 3", o.popupControl)));
    auto managerPrefab = engine::MakePrefab("GameManager", [this, o, stages](engine::GameObject& g) {
      auto& m = g.AddComponent<GameManager>();
      m.mainMenuPanel = menu;
      m.reviewPanel = review;
      m.informationPanel = info;
      m.stageContainer = container->GetComponent<engine::RectTransform>();
      m.stragePrefabs = stages;
      m.allowInAppReview = o.allowInAppReview;
    });
    gm = w.Instantiate<GameManager>(managerPrefab);
    w.Tick(kDt);
  }

  // ---- frames
  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) w.Tick(dt);
  }
  void For(float seconds, float dt = kDt) { scene_test::TickFor(w, seconds, dt); }
  // Lets the pacing interval of the ad front (180 s from its start) pass, in big frames.
  void PassPacingInterval() { For(181, 0.25f); }

  // ---- pointer
  void Tap(engine::GameObject& g) { scene_test::Tap(w, scene_test::CenterOf(g)); }
  void TapMenu(const std::string& button) { Tap(*menu->gameObject().Find("Content/" + button)); }

  // ---- the live stage
  Stage& Current() { return *gm->CurrentStage(); }
  IdleGuy& Guy(Stage& s, int slot) { return *s.IdleGuyList().at(static_cast<size_t>(slot - 1)); }
  LoopIcon& Icon(Stage& s, int id) {
    return *s.gameObject().Find("Tray/Icon " + std::to_string(id))->GetComponent<LoopIcon>();
  }
  // Starts a stage from the menu and waits until its row has risen.
  Stage& StartFromMenu(int n) {
    TapMenu("Stage" + std::to_string(n) + "Button");
    w.Tick(kDt);
    For(2);
    return Current();
  }
  // Drags an icon onto a character with real pointer events and lets the performer start.
  Beatboxer& DropOn(Stage& s, int iconId, int slot) {
    const size_t before = s.CurrentBeatboxers().size();
    scene_test::Drag(w, scene_test::CenterOf(Icon(s, iconId).gameObject()),
                     scene_test::CenterOf(Guy(s, slot).gameObject()));
    // Thrown, not asserted, so a test stops here instead of using a performer that is not there.
    if (s.CurrentBeatboxers().size() != before + 1) throw std::runtime_error("the drop made no performer");
    Beatboxer& b = *s.CurrentBeatboxers().back();
    Frames(2);
    return b;
  }
  void PressPopup(Stage& s, const char* button) {
    Tap(*s.loopControlPopup->gameObject().Find(std::string("Content/Frame/") + button));
  }
  // One finished mix: a drop, then the stop-all button.
  void PlayOneMix(Stage& s, int iconId = 1, int slot = 2) {
    DropOn(s, iconId, slot);
    For(0.5f);
    Tap(s.stopAllLoopButton->gameObject());
    For(1.5f);  // the performer falls away and its character rises again
  }

  int MixCount() const { return engine::Preferences::GetInt("MixMusicCount", 0); }
  bool InterstitialOnScreen() const {
    return engine::AdService::showing() == &engine::AdService::Interstitial();
  }
};

}  // namespace flowfx
