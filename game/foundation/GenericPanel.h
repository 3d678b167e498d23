#pragma once
#include <functional>

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

// Base of every panel: its content is shown and hidden as a whole. A panel always starts
// hidden, whatever the scene says.
class GenericPanel : public engine::Component {
 public:
  engine::CallbackList<> onPanelShown;
  engine::CallbackList<> onPanelHidden;

  // Set by the scene before the creation step runs.
  engine::Ref<engine::GameObject> content;
  engine::Button* closeButton = nullptr;  // optional; only read on creation
  // Shown, the panel takes the keyboard focus and keeps it until it is hidden. Off for a
  // panel that is the screen itself (the menu).
  bool takesKeyboardFocus = true;

  bool isShown() const { return _IsShown; }

  // Callbacks may be empty. Other components call these through the virtual slot.
  virtual void Show(std::function<void()> onCompleted = nullptr);
  virtual void Hide(std::function<void()> onCompleted = nullptr);
  virtual void HandleCloseButton();

 protected:
  void Awake() override;

 private:
  bool _IsShown = false;
};
