#pragma once
#include <functional>
#include <string>
#include <vector>

#include "apps/glimbo/Script.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace glimbo {

// Plays a script against a running world, one step per frame, as a player would: pointer
// presses, moves and releases go through the event system.
class ScriptRunner {
 public:
  enum class Status { Running, Finished, Failed };
  struct Hooks {
    std::function<bool(const std::string& path, std::string& error)> screenshot;
    std::function<void(const std::string& key)> key;
  };

  ScriptRunner(Script script, engine::World& world, Hooks hooks);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Runs what is due in this frame; call once per frame before the world's Tick.
  Status Step();
  const std::string& error() const { return error_; }

  // Centre of a shown object by name or path, in canvas units.
  static bool CentreOf(const engine::World& world, const std::string& name, engine::Vec2& out);

 private:
  enum class Phase { Idle, Waiting, Frames, ClickUp, Dragging, DragUp };
  bool Fail(const ScriptCommand& cmd, const std::string& what);
  bool StartCommand(const ScriptCommand& cmd);  // false when the command failed

  Script script_;
  engine::World& world_;
  Hooks hooks_;
  size_t next_ = 0;
  Phase phase_ = Phase::Idle;
  double waitUntil_ = 0;
  long framesLeft_ = 0;
  engine::Vec2 from_, to_;
  double dragStart_ = 0, dragSeconds_ = 0;
  int dragFrames_ = 0;
  std::string error_;
  std::vector<std::string> logSinceExpect_;
  int sink_ = 0;
  bool finished_ = false;
};

}  // namespace glimbo
