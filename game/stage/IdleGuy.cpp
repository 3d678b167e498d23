/*
 * Runs a waiting character: it slides into its slot after a delay, plays random idle gestures, and
 * drops out of view or rises again on request. SetUp has to be called before Start, which uses the
 * delay given there. isShown ties the parts together: RiseUp sets it, FallDown and Disappeare
 * clear it, and pointer events are passed on only while it is set.
 */
#include "game/stage/IdleGuy.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/foundation/Utils.h"

void IdleGuy::Awake() {
  // The character cannot work without a state machine, so one is always there.
  animator = GetComponent<engine::Animator>();
  if (!animator) animator = &gameObject().AddComponent<engine::Animator>();
  rectTransform = GetComponent<engine::RectTransform>();
  if (!rectTransform) rectTransform = &gameObject().AddComponent<engine::RectTransform>();
  // Anchored positions are measured from the parent's centre, as the row's slots are.
  rectTransform->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
}

void IdleGuy::SetUp(int32_t id, engine::Vec2 startPosition, float delay) {
  ID = id;
  delayBlowUp = delay;
  performingPosition = startPosition;
}

void IdleGuy::Start() {
  // Kept so that NormalColor can undo a later change of colour.
  if (engine::Image* i = image.get()) originalColor = i->color;
  Utils::DelayedCall(this, delayBlowUp, [this] { BlowUp(); });
}

void IdleGuy::BlowUp() {
  if (engine::RectTransform* rt = rectTransform.get())
    StartCoroutine(Utils::DoLocalMove(rt, performingPosition, 0.2f, 0, nullptr));
  // Started once here and never ends by itself; falling down does not stop it.
  StartCoroutine(IdleAnimation());
}

engine::Routine IdleGuy::IdleAnimation() {
  for (;;) {
    if (state == IDLE) {
      co_await engine::WaitSeconds{engine::Random::Range(2.f, 10.f)};
      // Set whatever the state became during the wait.
      static const char* const kTriggers[] = {"LookAround", "Blink_1", "Blink_2"};
      const int k = engine::Random::Range(0, 3);
      if (engine::Animator* a = animator.get()) a->SetTrigger(kTriggers[k]);
    }
    // Needed when state is not IDLE: without this wait the loop would spin forever inside one
    // frame.
    co_await engine::NextFrame{};
  }
}

void IdleGuy::RiseUp() {
  engine::Log("RiseUp()" + std::to_string(ID));
  HighLight(false);
  isShown = true;
  if (engine::Image* i = image.get()) i->setEnabled(true);
  // The target is the slot from SetUp, not the current position, so it also works after FallDown
  // has moved the character to y -2000.
  if (engine::RectTransform* rt = rectTransform.get())
    engine::Tween::AnchorPosTo(*rt, performingPosition, 0.3f, false);
}

void IdleGuy::FallDown() {
  engine::Log("RiseUp() " + std::to_string(ID));
  HighLight(false);
  isShown = false;
  if (engine::RectTransform* rt = rectTransform.get()) {
    const engine::Vec2 p = rt->anchoredPosition();
    StartCoroutine(Utils::DoLocalMove(rt, {p.x, -2000.f}, 0.1f, 0, nullptr));
  }
}

void IdleGuy::Disappeare() {
  isShown = false;
  // Hidden before the fall, so the slide is not seen; RiseUp enables the image again.
  if (engine::Image* i = image.get()) i->setEnabled(false);
  FallDown();
}

void IdleGuy::HighLight(bool active) {
  if (engine::Animator* a = animator.get()) a->SetBool("HighLight", active);
}

void IdleGuy::NormalColor() {
  if (engine::Image* i = image.get()) i->color = originalColor;
}

void IdleGuy::OnPointerEnter(engine::PointerEventData&) {
  if (!isShown) return;
  onPointerEnterEvent.Invoke(this);
}

void IdleGuy::OnPointerExit(engine::PointerEventData&) {
  if (!isShown) return;
  // The colour is restored before the event, so a colour set by a listener stays.
  NormalColor();
  onPointerExitEvent.Invoke(this);
}
