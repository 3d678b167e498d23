#pragma once
#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Button;
}

// "Quit?": asked when Escape is pressed on the menu, so a second Escape closes the question
// instead of quitting. Quitting takes the window-close path.
class QuitPanel : public GenericPanel {
 public:
  engine::Ref<engine::Button> quitButton;  // required
  engine::Ref<engine::Button> stayButton;  // optional: "Keep playing"

 protected:
  void Start() override;

 private:
  void HandleQuit();
  void HandleStay();
};
