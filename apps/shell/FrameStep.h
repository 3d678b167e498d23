#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Damage.h"

namespace engine {
class World;
class RenderBackend;
class UiRenderer;
class DrawList;
}  // namespace engine
namespace content {
class Game;
}

namespace glimbo {

// One frame of the game, the same in the desktop window, the headless runner and the
// browser: the preparing screen while sounds are made, else the script step, sound, the
// world's tick, timed screenshots and drawing. Input arrives in output pixels from the
// top-left corner and goes to the canvas through the renderer's canvas mapping, which also
// gives the world its canvas size.
class FrameStep {
 public:
  enum class Result { Running, Finished, Failed };
  struct Settings {
    float maxStep = 0.1f;         // a stall must not jump the game ahead
    double prepareBudget = 0;     // seconds a frame gives to preparation without threads
    double screenshotEvery = 0;   // game seconds between timed screenshots; 0: none
    std::string screenshotDir;    // where relative screenshot names go
    // Where the renderer keeps its frame, only what changed is drawn into it; off: every
    // new picture is drawn whole.
    bool damageOnly = true;
  };

  // `renderer` may be null (nothing drawn, no screenshots); `game` too (no preparation).
  FrameStep(engine::World& world, content::Game* game, engine::RenderBackend* renderer, engine::UiRenderer& ui,
            engine::DrawList& list, Settings settings);
  FrameStep(const FrameStep&) = delete;
  FrameStep& operator=(const FrameStep&) = delete;

  // Runs before the tick (a session script); Finished or Failed end the run.
  std::function<Result()> beforeTick;
  // Runs right after the tick, before drawing: what the tick changed can leave at once.
  std::function<void()> afterTick;

  void PointerMove(engine::Vec2 outputPixel);
  void PointerDown(engine::Vec2 outputPixel);
  void PointerUp(engine::Vec2 outputPixel);
  void Key(const std::string& name);  // pointer and keys are ignored while sounds are made
  void Text(const std::string& utf8);  // typed or pasted text
  // Output pixels at each edge that notches or rounded corners cover; the game's controls
  // keep clear of them, backgrounds do not.
  void SetSafeInsets(float left, float right, float top, float bottom);

  // Minimised or hidden: nothing is drawn, and game time, routines and sound stand still.
  void SetResting(bool resting);
  bool resting() const { return resting_; }
  // The output changed under the last frame (exposed, resized): the next frame is drawn.
  void Invalidate() { dirty_ = true; }

  // One frame after `realSeconds` of real time. With `draw` off (headless) only the
  // screenshots draw. A timed screenshot that cannot be written fails the run.
  Result Step(double realSeconds, bool draw = true);
  // Whether the last Step showed a new picture (false: rested, or nothing had changed).
  bool drewLastStep() const { return drew_; }
  bool preparing() const;
  // Frames shown since the start, and the pixels drawn for them (for the measurements).
  uint64_t presents() const { return presents_; }
  uint64_t drawnPixels() const { return drawnPixels_; }
  // Real seconds until decorations that move on their own take their next step; a frame
  // with nothing new can wait this long for input.
  double UntilNextDecorationStep() const;

  // Draws the current frame and writes it as PNG.
  bool Screenshot(const std::string& name, std::string& error);

 private:
  void Draw(bool force);
  // Brings the kept frame up to date; false when it already was.
  bool DrawDamage();
  engine::Vec2 ToCanvas(engine::Vec2 outputPixel) const;
  void FollowCanvas();

  engine::World& world_;
  content::Game* game_;
  engine::RenderBackend* renderer_;
  engine::UiRenderer& ui_;
  engine::DrawList& list_;
  Settings settings_;
  uint64_t shown_ = 0;  // digest of the last picture drawn, to skip a repeat
  engine::DamageTracker damage_;
  bool unshown_ = false;  // the kept frame holds a picture not yet presented
  uint64_t presents_ = 0;
  uint64_t drawnPixels_ = 0;
  double nextShot_ = 0;
  int shotCount_ = 0;
  bool resting_ = false;
  bool dirty_ = true;
  bool drew_ = false;
  bool wasPreparing_ = false;
  bool shownGame_ = false;     // a game frame has been drawn
  double preparingFor_ = 0;    // real seconds of the current wait for sounds
  float insets_[4] = {0, 0, 0, 0};  // left, right, top, bottom, output pixels
  static constexpr double kStillGameSeconds = 0.25;
};

}  // namespace glimbo
