#include "game/foundation/ScreenBlocker.h"

#include <utility>

#include "engine/anim/Animator.h"
#include "game/foundation/Utils.h"

namespace {
constexpr float kFadeOutSeconds = 0.3f;
}

void ScreenBlocker::Awake() {
  Instance = this;
  GenericPanel::Awake();
  engine::Animator* found = GetComponent<engine::Animator>();
  // The blocker requires a state machine on its object: add one when the scene has none,
  // so a hide always ends.
  if (!found) found = &gameObject().AddComponent<engine::Animator>();
  animator = found;
}

void ScreenBlocker::Hide(std::function<void()> onCompleted) {
  if (!animator) return;
  animator->SetTrigger("fadeout");
  // The routine belongs to this blocker, so `this` outlives it.
  Utils::DelayedCall(this, kFadeOutSeconds, [this, callback = std::move(onCompleted)]() mutable {
    GenericPanel::Hide(std::move(callback));
  });
}
