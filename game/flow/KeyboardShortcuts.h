#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/KeyboardNavigation.h"

// The keys a desktop player expects, each doing what a tap on the matching button does:
// Escape closes the topmost panel or popup (or puts back a carried icon), else leaves the
// stage; Space stops every loop on a stage. Taps go through the pointer path, so a covered
// or resting button stays out of reach exactly as it does for the mouse.
class KeyboardShortcuts : public engine::Component {
 public:
  engine::Ref<engine::KeyboardNavigation> navigation;  // optional

  void Escape();
  void StopAll();

 protected:
  void Update() override;
};
