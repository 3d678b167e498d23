#pragma once
#include <functional>

#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace content {

// Volumes and vibration, through the audio manager's operations. Opening the panel reads
// the manager's current values into the controls; every change is applied and saved by the
// manager at once. Each slider shows its value beside it, switches show ON and OFF in colour
// too, vibration is offered only where the device has a motor, and the developer switch
// only with --debug or after a long press on the panel's title.
class SettingsPanel : public GenericPanel {
 public:
  engine::Ref<engine::Slider> masterVolumeSlider;
  engine::Ref<engine::Slider> musicVolumeSlider;
  engine::Ref<engine::Slider> sfxVolumeSlider;
  engine::Ref<engine::Text> masterVolumeValue;  // "80%" beside each slider; optional
  engine::Ref<engine::Text> musicVolumeValue;
  engine::Ref<engine::Text> sfxVolumeValue;
  engine::Ref<engine::Button> vibrationButton;
  engine::Ref<engine::Text> vibrationText;
  engine::Ref<engine::Button> openButton;  // the menu's settings button
  // Clears the age answer, so the question comes again at the next start.
  engine::Ref<engine::Button> ageAnswerButton;
  // The developer switch: shows the on-screen debug log's corner button, and the test ads
  // from the next start. Stored under a key of our own; `developerForced` (--debug) shows it
  // whatever is stored.
  engine::Ref<engine::Button> developerButton;
  engine::Ref<engine::Text> developerText;
  engine::Ref<engine::GameObject> debugButton;
  bool developerForced = false;
  static constexpr const char* kDeveloperKey = "glimbo.developerMode";
  static constexpr float kLongPressSeconds = 1.5f;

  void Show(std::function<void()> onCompleted = nullptr) override;
  // The long press on the title that reveals the developer switch.
  void RevealDeveloperSwitch();
  static const char* PercentText(float volume, char (&out)[8]);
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
  void HandleAgeAnswer();
  bool developerOn() const;

  bool developerRevealed_ = false;
};

// Held down for SettingsPanel::kLongPressSeconds (game time unscaled), tells the panel.
class LongPressReveal : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler,
                        public engine::IPointerExitHandler {
 public:
  engine::Ref<SettingsPanel> panel;

  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData&) override;
  void OnPointerExit(engine::PointerEventData&) override;

 protected:
  void Update() override;

 private:
  double downAt_ = -1;
};

}  // namespace content
