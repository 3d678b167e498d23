#include "content/Game.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "content/FirstScene.h"
#include "content/Language.h"
#include "content/Pages.h"
#include "content/SettingsPanel.h"
#include "content/SoundBank.h"
#include "content/Ui.h"
#include "engine/core/Translations.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "engine/platform/StoreSettings.h"
#include "engine/review/ReviewService.h"
#include "engine/services/AdService.h"
#include "game/audio/AudioManager.h"

namespace content {

namespace {

class GameImpl final : public Game {
 public:
  GameImpl(engine::World& world, const GameSettings& settings)
      : bank_(settings.sounds ? settings.sounds : StartSounds()) {
    engine::Platform::SetMode(settings.noDeviceServices ? engine::PlatformMode::Headless
                                                : engine::PlatformMode::Desktop);
    // A bad config file leaves the safe defaults (the service logs why).
    if (!settings.adsConfigPath.empty()) engine::AdService::LoadConfigFile(settings.adsConfigPath);
    // No ad network: players see no ad. Developers see the test ads with --debug, or from the
    // start after they turned the developer switch on.
    if (settings.debug || engine::Preferences::GetInt(SettingsPanel::kDeveloperKey, 0) != 0) {
      engine::AdServiceConfig ads = engine::AdService::config();
      ads.testAds = true;
      engine::AdService::SetConfig(ads);
    }
    ui::SetTouchLayout(world, settings.touchLayout);
    if (settings.touchLayout) {
      engine::AdServiceConfig ads = engine::AdService::config();
      ads.touchTarget = ui::kTouchTarget;
      engine::AdService::SetConfig(ads);
      engine::ReviewServiceConfig review = engine::ReviewService::config();
      review.touchTarget = ui::kTouchTarget;
      engine::ReviewService::SetConfig(review);
    }
    SetUpLanguage(world, settings.language,
                  settings.languages.empty() ? engine::SystemLanguages() : settings.languages);
    const engine::Translations& languages = world.host().Get<engine::Translations>();
    engine::StoreSettings::current().shareAddress =
        !settings.shareAddress.empty() && engine::Application::IsOpenableURL(settings.shareAddress)
            ? settings.shareAddress
            : std::string(GLIMBO_SHARE_URL);
    SceneLinks links;
#ifndef __EMSCRIPTEN__
    // The only local addresses the opener takes are these pages' own.
    auto local = [](const std::string& path) {
      engine::Application::AllowLocalPage(path);
      return engine::Application::LocalPageURL(path);
    };
    if (!settings.privacyPolicyPage.empty()) {
      links.privacyPolicyUrl = local(settings.privacyPolicyPage);
    } else if (const std::string page = PrivacyPolicyPath(); !page.empty()) {
      links.privacyPolicyUrl = local(page);
      for (const std::string& code : languages.Languages())
        if (const std::string translated = PrivacyPolicyPath(code); translated != page && !translated.empty())
          links.privacyPolicyPages.emplace_back(code, local(translated));
    }
#else
    // The pages are served beside the game's own files: the program gives the English one's
    // web address, and the others lie beside it.
    if (engine::Application::IsOpenableURL(settings.privacyPolicyPage)) {
      links.privacyPolicyUrl = settings.privacyPolicyPage;
      const std::string folder = settings.privacyPolicyPage.substr(0, settings.privacyPolicyPage.rfind('/') + 1);
      for (const std::string& code : languages.Languages())
        if (code != engine::Translations::kEnglish)
          links.privacyPolicyPages.emplace_back(code, folder + PrivacyPolicyFile(code));
    }
#endif
    links.debugButton = settings.debug;
    links.mixCode = settings.mixCode;
    links.pageAddress = settings.pageAddress;
    BuildFirstScene(world, bank_, links);
    // Volumes another tab stored reach the mixer and the sliders here too.
    engine::Preferences::SetTakeUpListener([w = &world] {
      if (AudioManager* audio = w->FindObjectOfType<AudioManager>()) audio->ReloadAudioSetting();
      if (SettingsPanel* panel = w->FindObjectOfType<SettingsPanel>()) panel->Refresh();
    });
  }
  ~GameImpl() override { engine::Preferences::SetTakeUpListener(nullptr); }

  bool Preparing() const override { return !bank_->ready(); }
  float PrepareProgress() const override { return bank_->progress(); }
  void WaitPrepared() override { bank_->Wait(); }
  void PrepareSlice(double budgetSeconds) override { bank_->PrepareSlice(budgetSeconds); }

 private:
  std::shared_ptr<SoundBank> bank_;
};

}  // namespace

std::shared_ptr<SoundBank> StartSounds(std::shared_ptr<engine::ClipStore> cache) {
#ifdef __GLIBC__
  // A stage's clips are a few MB each, made on worker threads: with a fixed threshold every
  // one is its own mapping, so a stage let go goes back to the system instead of staying in
  // the workers' heaps.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  auto bank = std::make_shared<SoundBank>();
  bank->SetCache(std::move(cache));
#if defined(__EMSCRIPTEN_PTHREADS__)
  bank->Start(2);  // the page's workers, started with it
#elif defined(__EMSCRIPTEN__)
  bank->StartSliced();  // no threads in this browser build
#else
  bank->Start();
#endif
  return bank;
}

std::unique_ptr<Game> Game::Create(engine::World& world, const GameSettings& settings) {
  return std::make_unique<GameImpl>(world, settings);
}

void DrawPreparingScreen(engine::DrawList& list, float progress, engine::Vec2 canvas) {
  list.Clear();
  engine::Rect screen{0, 0, canvas.x, canvas.y};
  list.AddRectFilledGradient(screen, {0.47f, 0.35f, 1, 1}, {1, 0.59f, 0.78f, 1});
  engine::Rect bar{canvas.x * 0.5f - 400, 500, 800, 48};
  list.AddRoundRectFilled(bar, 24, {1, 1, 1, 0.35f});
  list.AddRoundRectFilled({bar.x, bar.y, bar.width * engine::Clamp01(progress), bar.height}, 24, {1, 1, 1, 1});
  engine::TextStyle style;
  style.size = 56;
  style.align = engine::TextAlign::MiddleCenter;
  list.AddText({0, 580, canvas.x, 120}, engine::Tr("Tuning up the band..."), style);
}

}  // namespace content
