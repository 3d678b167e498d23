#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class ClipStore;
class World;
class DrawList;
}

namespace content {

class SoundBank;

// Starts making the menu's sounds (worker threads; slices on the main thread in the browser).
// The program calls it first thing, so the sounds are made while it sets up the rest.
// `cache`, when given, keeps made sounds between runs.
std::shared_ptr<SoundBank> StartSounds(std::shared_ptr<engine::ClipStore> cache = nullptr);

struct GameSettings {
  std::string adsConfigPath;  // empty: the simulated service's safe defaults
  // No device services (opening addresses, sharing, vibration): they only log. Headless runs
  // and the browser, whose page has none of the desktop's.
  bool noDeviceServices = false;
  std::shared_ptr<SoundBank> sounds;  // from StartSounds; started here when empty
  bool debug = false;         // the on-screen debug log's button on every screen
  // The privacy policy page behind the About panel's link (an absolute path; in the browser
  // its web address); empty: the page shipped with the game, if it is found. No page: the
  // panel shows no link.
  std::string privacyPolicyPage;
  bool touchLayout = false;   // touch screens: buttons and icons at a finger's size
  // Sent with the menu's share message (the browser gives its page's address); empty: the
  // build's setting, which may be empty too (then the message goes alone).
  std::string shareAddress;
  std::string mixCode;        // a band to rebuild once the menu is up (--mix, a page's #mix=)
  std::string pageAddress;    // the browser page's address, for shared links; empty elsewhere
  // The language: `language` (--lang) when it names one, else the player's stored choice,
  // else the first of `languages` the game speaks (empty: the system's locale), else English.
  std::string language;
  std::vector<std::string> languages;
};

// The game as the program sees it: the first scene built into a world, and the sound
// preparation that runs beside it.
class Game {
 public:
  static std::unique_ptr<Game> Create(engine::World& world, const GameSettings& settings);
  virtual ~Game() = default;
  // Sounds are synthesized in the background: those of the menu at start, a stage's when
  // it is chosen. Until what is needed is ready the program keeps game time still, takes
  // no input and shows the progress.
  virtual bool Preparing() const = 0;
  virtual float PrepareProgress() const = 0;
  // Blocks until preparation is over (headless runs, before any frame while Preparing()).
  virtual void WaitPrepared() = 0;
  // Builds without threads prepare on the main thread: call once a frame while Preparing(),
  // with the time the frame can give. Elsewhere the workers do it and this does nothing.
  virtual void PrepareSlice(double budgetSeconds) { (void)budgetSeconds; }
};

// The screen shown while the sounds are prepared: a progress bar over the menu's colours.
// Clears `list` and fills it in canvas units, at the pixel scale already set on it.
void DrawPreparingScreen(engine::DrawList& list, float progress, engine::Vec2 canvas = {1920, 1080});

}  // namespace content
