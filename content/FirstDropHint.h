#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

namespace content {

// The first-run hint: on a stage, until the player's first drop, a hand carries a ghost of
// the first sound icon onto the first free character, again and again. Once a drop has been
// made it is remembered under a key of our own and never shown again.
class FirstDropHint : public engine::Component {
 public:
  engine::Ref<engine::GameObject> hand;  // the moving hand with the ghost icon
  engine::Ref<engine::Image> ghost;      // takes the icon's picture
  static constexpr const char* kDoneKey = "glimbo.firstDropDone";
  static constexpr float kTripSeconds = 1.6f;  // one carry, then a short rest
  static constexpr float kRestSeconds = 0.6f;

  bool showing() const { return showing_; }

 protected:
  void Update() override;

 private:
  void Hide();

  bool showing_ = false;
  bool done_ = false;
  float t_ = 0;
};

}  // namespace content
