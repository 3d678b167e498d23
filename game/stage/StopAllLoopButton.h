#pragma once
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

// The stage's stop-all button; its filling indicator shows how far the current loop has
// run, and a block image covers it while the clock is stopped.
class StopAllLoopButton : public engine::Component {
 public:
  engine::CallbackList<> onButtonClick;
  engine::Ref<engine::Image> beatIndicator;
  engine::Ref<engine::Image> blockImage;

  void UpdateBeatIndicatorUI(float percent);
  void Active();
  void Deactive();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void HandleButtonClick();
  engine::Ref<engine::Button> button;
};
