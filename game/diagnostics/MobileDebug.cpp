/*
 * Keeps a text panel that starts hidden, opens on Show and collects log entries whether or not it
 * is visible. The buttons are wired once on start, and a missing panel, text or button just turns
 * its own part off.
 */
#include "game/diagnostics/MobileDebug.h"

#include "engine/services/AdDebugger.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

void MobileDebug::Awake() {
  SingletonBehaviour<MobileDebug>::Awake();
  Hide();
}

void MobileDebug::Start() {
  Hide();
  if (closeButton) closeButton->onClick.AddListener(this, &MobileDebug::Hide);
  if (clearButton) clearButton->onClick.AddListener(this, &MobileDebug::ClearLog);
  if (adDebuggerButton) adDebuggerButton->onClick.AddListener(this, &MobileDebug::OpenAdDebugger);
}

void MobileDebug::Log(const std::string& text) {
  if (!logText) return;
  std::string& log = logText->text;
  log.reserve(log.size() + 1 + text.size());
  // The newline goes before each entry, so a log that was empty starts with a blank line.
  log += '\n';
  log += text;
}

void MobileDebug::Show() {
  if (content) content->SetActive(true);
}

void MobileDebug::Hide() {
  if (content) content->SetActive(false);
}

void MobileDebug::ClearLog() {
  if (logText) logText->text.clear();
}

void MobileDebug::OpenAdDebugger() { engine::AdDebugger::Open(); }
