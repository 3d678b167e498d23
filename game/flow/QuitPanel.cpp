/*
 * Connects the two buttons on Start: quitting hides the panel and then ends the application, while
 * staying only hides it.
 */
#include "game/flow/QuitPanel.h"

#include "engine/platform/Application.h"
#include "engine/ui/Button.h"

void QuitPanel::Start() {
  if (engine::Button* b = quitButton.get()) b->onClick.AddListener(this, &QuitPanel::HandleQuit);
  if (engine::Button* b = stayButton.get()) b->onClick.AddListener(this, &QuitPanel::HandleStay);
}

void QuitPanel::HandleQuit() {
  Hide(nullptr);
  engine::Application::Quit();
}

void QuitPanel::HandleStay() { Hide(nullptr); }
