#pragma once
#include <memory>
#include <string>
#include <vector>

#include "content/stages/StageDescription.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace content {

class SoundBank;

// Addresses the information panel links to; settings of the scene.
struct SceneLinks {
  std::string privacyPolicyUrl;  // the shipped privacy page; empty: no link
  bool debugButton = false;  // the debug log's corner button on from the start (--debug)
  std::string mixCode;       // a band to rebuild once the menu is up
  std::string pageAddress;   // the browser page, for shared links
};

// Canvas order of the first scene's layers (the ad and review services draw above all).
namespace canvas {
inline constexpr int kMain = 0;      // stage container and main menu
inline constexpr int kPanels = 10;   // information, review, settings, age gate
inline constexpr int kBlocker = 20;  // screen blocker
inline constexpr int kHint = 30340;  // the first-run hint's hand
inline constexpr int kHover = 30350; // the mouse's hover sheen, over the services' overlays too
inline constexpr int kFocus = 30400; // the keyboard focus ring, over the services' overlays too
inline constexpr int kDebug = 25;    // on-screen log and its corner button
inline constexpr int kSoundMark = 26; // the no-sound mark, in a corner of every screen
}  // namespace canvas

// Builds the first scene into the world: one top-level object "Glimbo" holding the game-wide
// manager, the ad front, the audio manager, the canvases with the menu and panels, and the
// stage templates, one menu card and template per stage description (the bank must know the
// same stages). Creation moments run once the whole scene exists.
engine::GameObject& BuildFirstScene(engine::World& world, std::shared_ptr<SoundBank> bank, const SceneLinks& links,
                                    const std::vector<stages::StageDescription>& stageList = stages::GameStages());

}  // namespace content
