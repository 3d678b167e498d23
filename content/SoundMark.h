#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace content {

// While there is no sound device, a crossed-speaker mark stays in a corner of every screen;
// a tap (or Return) on it tries the device again and says what came of it.
class SoundMark : public engine::Component {
 public:
  engine::Ref<engine::GameObject> mark;  // shown while sound is missing
  engine::Ref<engine::Button> button;    // on the mark

  static constexpr const char* kBackText = "Sound is back";
  static constexpr const char* kStillMissingText =
      "Still no sound device: connect speakers or headphones, then tap the mark again";

 protected:
  void Start() override;
  void Update() override;

 private:
  void HandleTap();
};

}  // namespace content
