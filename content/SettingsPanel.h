#pragma once
#include <functional>

#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
}  // namespace engine

namespace content {

// Volumes and vibration, through the audio manager's operations. Opening the panel reads
// the manager's current values into the controls; every change is applied and saved by the
// manager at once.
class SettingsPanel : public GenericPanel {
 public:
  engine::Ref<engine::Slider> masterVolumeSlider;
  engine::Ref<engine::Slider> musicVolumeSlider;
  engine::Ref<engine::Slider> sfxVolumeSlider;
  engine::Ref<engine::Button> vibrationButton;
  engine::Ref<engine::Text> vibrationText;
  engine::Ref<engine::Button> openButton;  // the menu's settings button
  // The developer switch: shows the on-screen debug log's corner button. Stored under a key
  // of our own; `developerForced` (--debug) shows it whatever is stored.
  engine::Ref<engine::Button> developerButton;
  engine::Ref<engine::Text> developerText;
  engine::Ref<engine::GameObject> debugButton;
  bool developerForced = false;
  static constexpr const char* kDeveloperKey = "glimbo.developerMode";

  void Show(std::function<void()> onCompleted = nullptr) override;
  // The controls show the manager's values again (another tab changed them).
  void Refresh();

 protected:
  void Start() override;

 private:
  void HandleOpen();
  void HandleMaster(float value);
  void HandleMusic(float value);
  void HandleSfx(float value);
  void HandleVibration();
  void HandleDeveloper();
  bool developerOn() const;
};

}  // namespace content
