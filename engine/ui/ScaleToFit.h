#pragma once
#include "engine/core/Component.h"

namespace engine {

// Scales its object down (never up) so that its rectangle, `margin` units in from each side,
// fits its parent's width: a row laid out for the 1920-unit canvas on a narrower screen.
class ScaleToFit : public Component {
 public:
  float margin = 0;

  void Awake() override { Fit(); }
  void Update() override { Fit(); }

 private:
  void Fit();
};

}  // namespace engine
