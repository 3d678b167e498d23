#pragma once
#include <functional>

#include "engine/core/HostValue.h"
#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Animator;
class Image;
}  // namespace engine

// Full-screen overlay; plays "fadeout" and hides its content 0.3 s later.
class ScreenBlocker : public GenericPanel {
 public:
  // Set on creation, never cleared; reads empty once the blocker is destroyed.
  static inline engine::HostRef<ScreenBlocker> Instance;

  engine::Image* screenBlocker = nullptr;  // the blocking image; set by the scene

  void Hide(std::function<void()> onCompleted = nullptr) override;

 protected:
  void Awake() override;

 private:
  engine::Ref<engine::Animator> animator;
};
