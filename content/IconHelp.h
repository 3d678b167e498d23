#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class GameObject;
class KeyboardNavigation;
class Text;
}  // namespace engine

namespace content {

// Texts the player reads about the tray, in one place.
namespace icon_texts {
inline constexpr const char* kDragASound = "Drag a sound onto a friend to start it";
inline constexpr const char* kDragTheSkull = "Drag the skull onto a friend";
inline constexpr const char* kSkullName = "Spooky surprise";
}  // namespace icon_texts

// A sound icon's name, shown by the tag below.
class SoundName : public engine::Component {
 public:
  std::string name;
};

// One tag over the tray: the name of the sound whose icon is carried, else focused, else
// under the mouse, just above that icon.
class SoundNameTag : public engine::Component {
 public:
  engine::Ref<engine::GameObject> tag;
  engine::Ref<engine::Text> label;

 protected:
  void Update() override;

 private:
  engine::Ref<engine::GameObject> shownFor_;
};

// A tap on a sound icon does nothing by itself: the icon shakes and a notice says to drag it.
class TapToDragHint : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  bool skull = false;
  static constexpr float kShakeSeconds = 0.45f;

  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  bool shaking() const { return shakeLeft_ > 0; }

 protected:
  void Update() override;

 private:
  float shakeLeft_ = 0;
  engine::Vec3 restAt_;
};

}  // namespace content
