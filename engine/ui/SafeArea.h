#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A rectangle over a screen-sized parent that keeps to the canvas's safe part (clear of
// notches and rounded corners, Canvas::SafeRect): the controls at the screen's edges go
// under it, backgrounds stay on the whole canvas. It follows the safe part as it changes.
class SafeArea : public Component {
 public:
  void Awake() override { Follow(); }
  void Update() override { Follow(); }

 private:
  void Follow();
  Rect applied_{-1, -1, -1, -1};
};

}  // namespace engine
