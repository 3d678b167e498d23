/*
 * Timed helpers that run as coroutines: a delayed callback, moves and scales spread over frames,
 * and a number that counts up or down in a text. The public functions wrap raw pointers in Ref
 * handles and pass them to the routines in the unnamed namespace, which test the handle again
 * after a frame wait because the target may be destroyed meanwhile. A move or scale whose target
 * disappears before the end value is set finishes without its callback.
 */
#include <cmath>
#include <cstdlib>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/Utils.h"

using namespace engine;

// The routines below are free functions taking everything by value or handle: a coroutine
// keeps no reference parameter alive across a suspension.
namespace {

float DeltaOf(const GameObject& g) { return g.world().deltaTime(); }

// Each position is computed from the fixed start, not from the previous one, so rounding does not
// build up. t begins at one frame's delta, so the first write already moves: with time 1 and
// frames of 0.25 it writes 0.25, 0.5 and 0.75 of the way, then the exact end. A time of 0 goes
// straight to the end.
Routine RectMove(Ref<RectTransform> target, Vec2 position, float time, float delayAfterMoved,
                 std::function<void()> onComplete) {
  if (!target) co_return;
  const Vec2 start = target->anchoredPosition();
  float t = DeltaOf(target->gameObject());
  while (t < time) {
    target->setAnchoredPosition(start + (position - start) * Clamp01(t / time));
    co_await NextFrame{};
    if (!target) co_return;
    t += DeltaOf(target->gameObject());
  }
  // The loop stops before t reaches time, so the end position has to be written separately.
  target->setAnchoredPosition(position);
  co_await WaitSeconds{delayAfterMoved};
  // The target is not tested after the delay, so the callback must not assume it still exists.
  if (onComplete) onComplete();
}

Routine LocalMove(Ref<GameObject> target, Vec2 position, float time, float delayAfterMoved,
                  std::function<void()> onComplete) {
  if (!target) co_return;
  const Vec2 start = target->transform().localPosition().xy();
  float t = DeltaOf(*target);
  while (t < time) {
    // Only x and y are interpolated; local z is written as 0 here and at the end.
    target->transform().setLocalPosition(Vec3(start + (position - start) * Clamp01(t / time), 0));
    co_await NextFrame{};
    if (!target) co_return;
    t += DeltaOf(*target);
  }
  target->transform().setLocalPosition(Vec3(position, 0));
  co_await WaitSeconds{delayAfterMoved};
  if (onComplete) onComplete();
}

Routine LocalScale(Ref<GameObject> target, Vec3 scale, float time, std::function<void()> onCompleted) {
  if (!target) co_return;
  const Vec3 start = target->transform().localScale();
  float t = DeltaOf(*target);
  while (t < time) {
    target->transform().setLocalScale(start + (scale - start) * Clamp01(t / time));
    co_await NextFrame{};
    if (!target) co_return;
    t += DeltaOf(*target);
  }
  target->transform().setLocalScale(scale);
  // There is no delay parameter here: the callback runs right after the final scale is set.
  if (onCompleted) onCompleted();
}

// Step size as a whole number; the clamp only keeps absurd ratios convertible.
long long StepFrom(float x) {
  // Converting a float outside the range of long long is undefined. This limit lies well inside
  // that range, and Count trims an oversized step to the end value anyway.
  constexpr float kLimit = 1e15f;
  if (x > kLimit) x = kLimit;
  if (x < -kLimit) x = -kLimit;
  return static_cast<long long>(x);
}

Routine Count(int oldValue, int newValue, Ref<Text> numberText, int countFPS, float duration,
              std::function<void()> onCompleted) {
  Log(Format("CountingNumber({0} , {1})", oldValue, newValue));
  // Written as !(duration > 0) so that a NaN duration is refused as well.
  if (countFPS < 1 || !(duration > 0)) {
    // A pause of 1/0 or a step of diff/0 has no meaning: show the end value at once.
    LogError(Format("CountingNumber: countFPS {0} and duration {1} must be positive", countFPS, duration));
    if (numberText) numberText->text = FormatN0(newValue);
    if (onCompleted) onCompleted();
    co_return;
  }
  const WaitSeconds pause{1.0f / static_cast<float>(countFPS)};
  // 64-bit so extreme ranges cannot overflow.
  const long long diff = static_cast<long long>(newValue) - oldValue;
  const float x = static_cast<float>(diff) / (duration * static_cast<float>(countFPS));
  long long stepAmount;
  // Rounding goes away from zero so that a small difference still moves. From 10 to 0 with
  // countFPS 4 and duration 1, x is -2.5 and the step -3, which shows 7, 4, 1, 0.
  if (diff < 0) {
    stepAmount = StepFrom(std::floor(x));
  } else {
    stepAmount = StepFrom(std::ceil(x));
    Log(Format("  IEnumerator CountText({0}, Action onCompleted) =>   stepAmount = {1}", newValue,
               stepAmount));
  }
  // Only an infinite duration x fps gives a zero step for unequal values; it would never end.
  const long long step = (stepAmount == 0 && diff != 0) ? (diff > 0 ? 1 : -1) : stepAmount;
  long long value = oldValue;
  if (value < newValue) {
    for (;;) {
      // The last step is cut to land exactly on newValue, so the exit test below is sure to be
      // met.
      value = std::min(value + step, static_cast<long long>(newValue));
      if (!numberText) co_return;
      numberText->text = FormatN0(value);
      // The pause also follows the final value, so onCompleted comes one pause after it is shown.
      co_await pause;
      if (value >= newValue) break;
    }
  } else if (value > newValue) {
    for (;;) {
      value = std::max(value + step, static_cast<long long>(newValue));
      if (!numberText) co_return;
      numberText->text = FormatN0(value);
      co_await pause;
      if (value <= newValue) break;
    }
  } else {
    if (numberText) numberText->text = FormatN0(newValue);
    Log(Format("  newValue {0}", newValue));
  }
  if (onCompleted) onCompleted();
}

}  // namespace

void Utils::DelayedCall(Component* behaviour, float delay, std::function<void()> onComplete) {
  if (!behaviour) {
    LogError("Utils.DelayedCall: no owner");
    return;
  }
  // With an inactive or disabled owner the call is dropped, not postponed: onComplete never runs.
  if (!behaviour->isActiveAndEnabled()) return;
  behaviour->StartCoroutine(DoDelayedCall(delay, std::move(onComplete)));
}

Routine Utils::DoDelayedCall(float delay, std::function<void()> onComplete) {
  co_await WaitSeconds{delay};
  if (onComplete) {
    auto callback = std::move(onComplete);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly. The
    // captures now belong to the local and are released as soon as the call is over.
    onComplete = nullptr;
    callback();
  }
}

Routine Utils::DoLocalMove(RectTransform* rectTransform, Vec2 position, float time, float delayAfterMoved,
                           std::function<void()> OnComplete) {
  return RectMove(Ref<RectTransform>(rectTransform), position, time, delayAfterMoved, std::move(OnComplete));
}

Routine Utils::DoLocalMove(Transform* transform, Vec2 position, float time, float delayAfterMoved,
                           std::function<void()> OnComplete) {
  // The handle is to the game object, not the transform. A null transform gives an empty handle,
  // and LocalMove then ends at once without the callback.
  return LocalMove(Ref<GameObject>(transform ? &transform->gameObject() : nullptr), position, time,
                   delayAfterMoved, std::move(OnComplete));
}

Routine Utils::DoLocalScale(Transform* transform, Vec3 scale, float time, std::function<void()> onCompleted) {
  return LocalScale(Ref<GameObject>(transform ? &transform->gameObject() : nullptr), scale, time,
                    std::move(onCompleted));
}

Routine Utils::CountingNumber(int oldValue, int newValue, Text* numberText, int countFPS, float duration,
                              std::function<void()> onCompleted) {
  return Count(oldValue, newValue, Ref<Text>(numberText), countFPS, duration, std::move(onCompleted));
}
