#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/KeyboardNavigation.h"

class GenericPanel;

// The keys a desktop player expects, each doing what a tap on the matching button does.
// Escape, in this order: puts back a carried icon, else closes the topmost panel, popup or
// full-screen ad that has a close button, else leaves the stage, else on the menu asks
// "Quit?". Space stops every loop on a stage; Ctrl+Q quits (desktop). Taps go through the
// pointer path, so a covered or resting button stays out of reach as it does for the mouse.
class KeyboardShortcuts : public engine::Component {
 public:
  engine::Ref<engine::KeyboardNavigation> navigation;  // optional
  engine::Ref<GenericPanel> quitPanel;                 // optional: the "Quit?" question

  void Escape();
  void StopAll();

 protected:
  void Update() override;
};
