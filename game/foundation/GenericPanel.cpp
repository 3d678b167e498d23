/*
 * Switches a panel's content on and off, keeping the shown flag, the keyboard scope and the two
 * callback lists in step.
 */
#include "game/foundation/GenericPanel.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyboardNavigation.h"

void GenericPanel::Awake() {
  if (content) content->SetActive(false);
  if (closeButton) closeButton->onClick.AddListener(this, &GenericPanel::HandleCloseButton);
}

void GenericPanel::Show(std::function<void()> onCompleted) {
  if (!content) {
    // A set-up error: nothing of the show happens.
    engine::LogError("GenericPanel.Show: content is not set on '" + gameObject().name() + "'");
    return;
  }
  content->SetActive(true);
  _IsShown = true;
  if (takesKeyboardFocus)
    engine::KeyboardNavigation::OpenScope(*content, closeButton ? &closeButton->gameObject() : nullptr);
  if (onCompleted) onCompleted();
  onPanelShown.Invoke();
}

void GenericPanel::Hide(std::function<void()> onCompleted) {
  // Hiding a hidden panel does nothing: onCompleted is not called either.
  if (!_IsShown) return;
  if (content) {
    content->SetActive(false);
    engine::KeyboardNavigation::CloseScope(*content);
  }
  // Runs while isShown() is still true; listeners of onPanelHidden already read false.
  if (onCompleted) onCompleted();
  _IsShown = false;
  onPanelHidden.Invoke();
}

void GenericPanel::HandleCloseButton() { Hide(nullptr); }
