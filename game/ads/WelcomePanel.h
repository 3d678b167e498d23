#pragma once
#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

// The first-run age question. Until it has been answered once it shows at every start;
// accepting stores the age (read by the ad front on its next start) and the answered marker.
// It leads to no age: the text starts as the scene gives it (a "?"), and accepting is not
// possible until the slider, the arrows or typed digits have picked a whole number.
class WelcomePanel : public GenericPanel {
 public:
  // Set by the scene before the creation step runs.
  engine::Ref<engine::Text> yearOldText;      // shows the chosen age; its text is what is stored
  engine::Ref<engine::Slider> yearOldSlider;  // optional
  engine::Ref<engine::Button> acceptButton;   // required

  void OnYearOldSliderChangeValue();

 protected:
  void Start() override;
  void Update() override;

 private:
  void HandleYearOldSliderValueChanged(float value);
  void HandleAcceptButton();
  void TakeTypedDigit(int digit);

  int typed_ = 0;           // digits typed so far (up to three), as a number
  int typedCount_ = 0;
  double lastTypedAt_ = -1;  // unscaled time of the last digit
};
