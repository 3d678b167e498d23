#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

// Logs the direction of each swipe of the first finger on the screen. Nothing reacts to
// it yet; the performer shares the classification.
class SwipeDetection : public engine::Component {
 public:
  // None: no movement at all.
  enum class Direction { Right, Left, Up, Down, None };

  // Screen pixels, no minimum distance; |dx| == |dy| counts as vertical.
  static Direction Classify(engine::Vec2 startPosition, engine::Vec2 endPosition);
  static const char* Text(Direction direction);  // "Swipe right", ...; "" for None

  engine::Vec2 TouchPosition() const { return touchPosition; }

 protected:
  void Update() override;

 private:
  void HandleSwipe(engine::Vec2 startPosition, engine::Vec2 endPosition);
  engine::Vec2 touchPosition;
};
