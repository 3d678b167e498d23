/*
 * Remembers where the first touch began and, once it ends or is cancelled, logs the direction
 * between the two points. Positions in between are not looked at, so a curved path counts by its
 * end points alone.
 */
#include "game/stage/SwipeDetection.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"

SwipeDetection::Direction SwipeDetection::Classify(engine::Vec2 start, engine::Vec2 end) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  // The longer axis wins: a move of (30, -10) is Right, while (30, 30) falls through to the
  // vertical tests and is Up.
  if (std::fabs(dx) > std::fabs(dy)) return dx > 0 ? Direction::Right : Direction::Left;
  if (dy > 0) return Direction::Up;
  if (dy < 0) return Direction::Down;
  return Direction::None;
}

const char* SwipeDetection::Text(Direction d) {
  switch (d) {
    case Direction::Right:
      return "Swipe right";
    case Direction::Left:
      return "Swipe left";
    case Direction::Up:
      return "Swipe up";
    case Direction::Down:
      return "Swipe down";
    case Direction::None:
      break;
  }
  return "";
}

void SwipeDetection::Update() {
  if (engine::Input::touchCount() == 0) return;
  const engine::Touch touch = engine::Input::GetTouch(0);
  // The start must be kept across frames, as the ending touch carries only its last position.
  if (touch.phase == engine::TouchPhase::Began)
    touchPosition = touch.position;
  else if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled)
    HandleSwipe(touchPosition, touch.position);
}

void SwipeDetection::HandleSwipe(engine::Vec2 start, engine::Vec2 end) {
  Direction d = Classify(start, end);
  // The detector reports a touch that did not move as a downward swipe.
  if (d == Direction::None) d = Direction::Down;
  engine::Log(Text(d));
}
