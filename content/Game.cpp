#include "content/Game.h"

#include "content/FirstScene.h"
#include "content/SoundBank.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/services/AdService.h"

namespace content {

namespace {

class GameImpl final : public Game {
 public:
  GameImpl(engine::World& world, const GameSettings& settings) : bank_(std::make_shared<SoundBank>()) {
    engine::Platform::SetMode(settings.headless ? engine::PlatformMode::Headless
                                                : engine::PlatformMode::Desktop);
    // A bad config file leaves the safe defaults (the service logs why).
    if (!settings.adsConfigPath.empty()) engine::AdService::LoadConfigFile(settings.adsConfigPath);
#ifdef __EMSCRIPTEN__
    bank_->StartSliced();  // no threads in the browser
#else
    bank_->Start();
#endif
    SceneLinks links;
    links.privacyPolicyUrl = settings.privacyPolicyUrl;
    links.creditsUrl = settings.creditsUrl;
    BuildFirstScene(world, bank_, links);
  }
  // The workers only touch the bank; they are joined before the game goes.
  ~GameImpl() override { bank_->Wait(); }

  bool Preparing() const override { return !bank_->ready(); }
  float PrepareProgress() const override { return bank_->progress(); }
  void WaitPrepared() override { bank_->Wait(); }
  void PrepareSlice(double budgetSeconds) override { bank_->PrepareSlice(budgetSeconds); }

 private:
  std::shared_ptr<SoundBank> bank_;
};

}  // namespace

std::unique_ptr<Game> Game::Create(engine::World& world, const GameSettings& settings) {
  return std::make_unique<GameImpl>(world, settings);
}

}  // namespace content
