#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class GameObject;

// The pointer's shape, set by the platform (SDL's system cursors on the desktop).
enum class CursorShape { Arrow, Hand };
class PointerCursor {
 public:
  using Setter = std::function<void(CursorShape)>;
  static void SetSetter(Setter setter);  // nullptr: the shape is only kept
  static void Set(CursorShape shape);    // tells the setter on a change only
  static CursorShape current();
};

// What a mouse player expects: whatever a tap under the pointer would reach gets a light
// highlight over it, and the pointer becomes a hand there. Screen-wide catchers (backdrops,
// swipe areas) are no such place. Off on touch screens, where nothing hovers.
class PointerHover : public Component {
 public:
  Ref<RectTransform> highlight;  // moved over the element; takes no pointer events
  float padding = 6;

  GameObject* hovered() const { return hovered_.get(); }

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  Ref<GameObject> hovered_;
  bool seen_ = false;
  bool resting_ = false;  // still where a press left it
  Vec2 restAt_, lastPress_;
};

}  // namespace engine
