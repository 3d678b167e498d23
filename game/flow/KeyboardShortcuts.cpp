#include "game/flow/KeyboardShortcuts.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/platform/Application.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenuPanel.h"
#include "game/foundation/GenericPanel.h"
#include "game/stage/Stage.h"
#include "game/stage/StopAllLoopButton.h"

namespace {

// The close button of the panel drawn on top, among those a tap can reach.
engine::GameObject* TopmostCloseButton(engine::World& world) {
  std::vector<GenericPanel*> panels;
  for (auto& root : world.roots()) root->GetComponentsInChildren(panels);
  std::vector<engine::Graphic*> drawn;
  engine::Canvas::CollectGraphics(world, drawn);
  engine::GameObject* best = nullptr;
  long bestOrder = -1;
  for (GenericPanel* p : panels) {
    engine::Button* close = p->isShown() ? p->closeButton : nullptr;
    if (!close || !engine::KeyboardNavigation::Reachable(world, close->gameObject())) continue;
    for (long i = static_cast<long>(drawn.size()) - 1; i > bestOrder; --i) {
      const engine::GameObject* g = &drawn[static_cast<size_t>(i)]->gameObject();
      if (g == &close->gameObject() || g->parent() == &close->gameObject()) {
        best = &close->gameObject();
        bestOrder = i;
        break;
      }
    }
  }
  return best;
}

}  // namespace

void KeyboardShortcuts::Escape() {
  if (engine::KeyboardNavigation* nav = navigation.get(); nav && nav->carrying()) return nav->CancelCarry();
  engine::World& world = gameObject().world();
  // What opened last (a full-screen ad, the share panel, a panel over a panel) closes first.
  if (engine::GameObject* close = engine::KeyboardNavigation::TopScopeCloseButton();
      close && engine::KeyboardNavigation::Reachable(world, *close))
    return engine::KeyboardNavigation::Click(world, *close);
  if (engine::GameObject* close = TopmostCloseButton(world)) return engine::KeyboardNavigation::Click(world, *close);
  Stage* stage = Stage::Instance.get();
  engine::Button* exit = stage ? stage->exitButton.get() : nullptr;
  if (exit && engine::KeyboardNavigation::Reachable(world, exit->gameObject()))
    return engine::KeyboardNavigation::Click(world, exit->gameObject());
  GameManager* gm = GameManager::Instance();
  MainMenuPanel* menu = gm ? gm->mainMenuPanel.get() : nullptr;
  GenericPanel* quit = quitPanel.get();
  if (quit && !quit->isShown() && menu && menu->isShown() && !engine::KeyboardNavigation::TopScope()) quit->Show(nullptr);
}

void KeyboardShortcuts::StopAll() {
  Stage* stage = Stage::Instance.get();
  StopAllLoopButton* stopAll = stage ? stage->stopAllLoopButton.get() : nullptr;
  if (!stopAll) return;
  engine::World& world = gameObject().world();
  // While the clock rests the button lies under its block image and the tap goes nowhere.
  if (engine::KeyboardNavigation::Reachable(world, stopAll->gameObject()))
    engine::KeyboardNavigation::Click(world, stopAll->gameObject());
}

void KeyboardShortcuts::Update() {
  if (engine::Input::GetKeyDown("Escape")) Escape();
  if (engine::Input::GetKeyDown("Space")) StopAll();
  // The program sends it only where it owns the keyboard (the desktop, not a page).
  if (engine::Input::GetKeyDown("Ctrl+Q")) engine::Application::Quit();
}
