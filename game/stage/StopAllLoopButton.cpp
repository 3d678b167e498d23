/*
 * Passes the engine button's click on to its own listeners and shows loop progress as a fill
 * between 0 and 1. Active and Deactive both empty the fill and differ only in the block image.
 * Start leaves the button covered until Active is called.
 */
#include "game/stage/StopAllLoopButton.h"

#include "engine/core/GameObject.h"

void StopAllLoopButton::Awake() {
  button = GetComponent<engine::Button>();
  if (engine::Button* b = button.get()) b->onClick.AddListener(this, &StopAllLoopButton::HandleButtonClick);
}

void StopAllLoopButton::Start() { Deactive(); }

void StopAllLoopButton::HandleButtonClick() { onButtonClick.Invoke(); }

void StopAllLoopButton::UpdateBeatIndicatorUI(float percent) {
  // NaN is neither below 0 nor above 1; it shows as empty rather than as garbage.
  const float fill = percent > 1 ? 1.f : (percent > 0 ? percent : 0.f);
  if (engine::Image* i = beatIndicator.get()) i->setFillAmount(fill);
}

void StopAllLoopButton::Active() {
  UpdateBeatIndicatorUI(0);
  if (engine::Image* i = blockImage.get()) i->gameObject().SetActive(false);
}

void StopAllLoopButton::Deactive() {
  UpdateBeatIndicatorUI(0);
  if (engine::Image* i = blockImage.get()) i->gameObject().SetActive(true);
}
