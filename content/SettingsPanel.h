#pragma once
#include <functional>

#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Button;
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

  void Show(std::function<void()> onCompleted = nullptr) override;

 protected:
  void Start() override;

 private:
  void Refresh();
  void HandleOpen();
  void HandleMaster(float value);
  void HandleMusic(float value);
  void HandleSfx(float value);
  void HandleVibration();
};

}  // namespace content
