#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Animator;
class Button;
}  // namespace engine

// The main menu: four stage buttons (and one more for every further stage), a share button
// and an info button. Showing it plays its "show" animation.
class MainMenuPanel : public GenericPanel {
 public:
  static constexpr const char* kShareMessage = "Hey! Check out GLIMBO game...";

  // ---- set by the scene; the stage buttons are required, share and info optional
  engine::Ref<engine::Button> stage1Button;
  engine::Ref<engine::Button> stage2Button;
  engine::Ref<engine::Button> stage3Button;
  engine::Ref<engine::Button> stage4Button;
  std::vector<engine::Ref<engine::Button>> moreStageButtons;  // stage 5 on, in order; optional
  engine::Ref<engine::Button> shareButton;
  engine::Ref<engine::Button> infoButton;
  // Our own, beside the listed ones: ends the game as closing the window does (desktop only;
  // the scene leaves it out elsewhere).
  engine::Ref<engine::Button> quitButton;

  void Show(std::function<void()> onCompleted = nullptr) override;
  // Shares the message and the store web listing through the Android share sheet.
  void ShareGame();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ShareOnAndroid(const std::string& message, const std::string& url);
  void ShareOniOS(const std::string& message, const std::string& url);
  void StartStageAndHide(int stage);
  void HandleStage1Button();
  void HandleStage2Button();
  void HandleStage3Button();
  void HandleStage4Button();
  void HandleInfoButton();

  engine::Ref<engine::Animator> animator;
};
