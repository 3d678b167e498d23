/*
 * Plays a parsed script against a world, one Step per frame. A step first settles the phase the
 * last command left behind (a wait, a frame count, a drag, a pending release), then starts
 * commands in order until one sets a new phase, the script ends or a command fails. StartCommand
 * sets the phase along with the fields it reads; from_ and to_ are shared by the pointer commands.
 * Meanwhile a log sink gathers lines for expect to search. Once the run has failed or finished,
 * further steps return the same status.
 */
#include "apps/glimbo/ScriptRunner.h"

#include "engine/core/Input.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace glimbo {

using engine::Vec2;
using Kind = ScriptCommand::Kind;

namespace {
// Slack for rounding: if steps of 1/60 add up to a hair under 1, "wait 1" still ends on that frame
// and not one later.
constexpr double kEpsilon = 1e-6;
constexpr double kSliderSeconds = 0.2;
constexpr int kMinDragFrames = 4;
}  // namespace

ScriptRunner::ScriptRunner(Script script, engine::World& world, Hooks hooks)
    : script_(std::move(script)), world_(world), hooks_(std::move(hooks)) {
  sink_ = engine::LogHub::AddSink(
      [this](engine::LogLevel, const std::string& text) { logSinceExpect_.push_back(text); });
}

// The sink holds a pointer to this object, so it must go before logSinceExpect_ does.
ScriptRunner::~ScriptRunner() { engine::LogHub::RemoveSink(sink_); }

// On false out keeps its old value. An object with a RectTransform gives the centre of its
// rectangle, any other its own position.
bool ScriptRunner::CentreOf(const engine::World& world, const std::string& name, Vec2& out) {
  engine::GameObject* g = world.FindObject(name);
  if (!g || !g->activeInHierarchy()) return false;
  if (auto* rect = g->GetComponent<engine::RectTransform>())
    out = rect->GetWorldRect().Center();
  else
    out = g->transform().position().xy();
  return true;
}

bool ScriptRunner::Fail(const ScriptCommand& cmd, const std::string& what) {
  error_ = script_.file + ":" + std::to_string(cmd.line) + ": " + what;
  return false;
}

ScriptRunner::Status ScriptRunner::Step() {
  if (!error_.empty()) return Status::Failed;
  if (finished_) return Status::Finished;
  const double now = world_.time();
  switch (phase_) {
    case Phase::Waiting:
      if (now + kEpsilon < waitUntil_) return Status::Running;
      break;
    case Phase::Frames:
      // The count starts one below the number asked for: "frames 3" stores 2, the next two steps
      // see 2 and 1 and return, and the third sees 0 and goes on.
      if (framesLeft_-- > 0) return Status::Running;
      break;
    case Phase::ClickUp:
    case Phase::DragUp:
      // The button goes up at least one step after it went down; the commands that follow start in
      // this same step.
      engine::EventSystem::PointerUp(world_, to_);
      break;
    case Phase::Dragging: {
      // At a low frame rate a drag still takes a few frames: the event system needs moves in
      // between to see the pointer enter what it is dropped on.
      ++dragFrames_;
      // A drag of 0 seconds counts as complete in time, which avoids the division and leaves the
      // pace to the frame count.
      double byTime = dragSeconds_ <= 0 ? 1 : (now - dragStart_) / dragSeconds_;
      // The slower of time and frames decides. For 0.5 seconds at 60 fps, six frames give 0.1 /
      // 0.5 = 0.2. At 5 fps the time is up by the third frame, but 3 / 4 holds t at 0.75 and the
      // fourth frame reaches 1.
      double t = std::min({1.0, byTime, static_cast<double>(dragFrames_) / kMinDragFrames});
      Vec2 p = engine::Lerp(from_, to_, static_cast<float>(t));
      engine::EventSystem::PointerMove(world_, p);
      // This move has reached to_; the release waits for the next step, so the pointer rests on
      // its target for a frame.
      if (t >= 1) phase_ = Phase::DragUp;
      return Status::Running;
    }
    case Phase::Idle: break;
  }
  phase_ = Phase::Idle;
  // Run commands until one has to wait for a later frame.
  while (next_ < script_.commands.size()) {
    // Moved on before the command starts, so a command that takes several frames is not started
    // again.
    const ScriptCommand& cmd = script_.commands[next_++];
    if (!StartCommand(cmd)) return Status::Failed;
    if (finished_) return Status::Finished;
    // Commands that leave the phase Idle, such as press, move, key or expect, share a frame with
    // the one after them.
    if (phase_ != Phase::Idle) return Status::Running;
  }
  finished_ = true;
  return Status::Finished;
}

bool ScriptRunner::StartCommand(const ScriptCommand& cmd) {
  const double now = world_.time();
  switch (cmd.kind) {
    case Kind::Wait:
      waitUntil_ = now + cmd.number;
      // Even "wait 0" gives up the rest of this step, while "frames 0" below leaves the phase Idle
      // and takes no frame.
      phase_ = Phase::Waiting;
      return true;
    case Kind::Frames:
      framesLeft_ = static_cast<long>(cmd.number) - 1;
      phase_ = cmd.number > 0 ? Phase::Frames : Phase::Idle;
      return true;
    case Kind::Click:
      if (!CentreOf(world_, cmd.args[0], to_)) return Fail(cmd, "no shown object named \"" + cmd.args[0] + "\"");
      engine::EventSystem::PointerMove(world_, to_);
      engine::EventSystem::PointerDown(world_, to_);
      phase_ = Phase::ClickUp;
      return true;
    case Kind::Drag:
      if (!CentreOf(world_, cmd.args[0], from_)) return Fail(cmd, "no shown object named \"" + cmd.args[0] + "\"");
      if (!CentreOf(world_, cmd.args[1], to_)) return Fail(cmd, "no shown object named \"" + cmd.args[1] + "\"");
      engine::EventSystem::PointerMove(world_, from_);
      engine::EventSystem::PointerDown(world_, from_);
      dragStart_ = now;
      dragFrames_ = 0;
      dragSeconds_ = cmd.number;
      phase_ = Phase::Dragging;
      return true;
    case Kind::Press:
      to_ = Vec2(static_cast<float>(cmd.number), static_cast<float>(cmd.number2));
      engine::EventSystem::PointerMove(world_, to_);
      engine::EventSystem::PointerDown(world_, to_);
      return true;
    case Kind::Move:
      to_ = Vec2(static_cast<float>(cmd.number), static_cast<float>(cmd.number2));
      engine::EventSystem::PointerMove(world_, to_);
      return true;
    case Kind::Release:
      engine::EventSystem::PointerUp(world_, engine::EventSystem::pointer().position);
      return true;
    case Kind::Slider: {
      engine::GameObject* g = world_.FindObject(cmd.args[0]);
      auto* slider = g && g->activeInHierarchy() ? g->GetComponent<engine::Slider>() : nullptr;
      auto* rect = g ? g->GetComponent<engine::RectTransform>() : nullptr;
      if (!slider || !rect) return Fail(cmd, "no shown slider named \"" + cmd.args[0] + "\"");
      engine::Rect r = rect->GetWorldRect();
      float range = slider->maxValue - slider->minValue;
      // Maps a value to a place across the slider's rectangle. With values 0 to 10, x 100 and
      // width 200, 5 gives 200, and 12 is clamped to the right edge at 300. An empty range gives
      // the left edge.
      auto xOf = [&](float v) {
        float n = range == 0 ? 0 : engine::Clamp01((v - slider->minValue) / range);
        return r.x + n * r.width;
      };
      float y = r.Center().y;
      // Pressed where the current value lies, then moved to the wanted one by the same Dragging
      // phase as a drag.
      from_ = Vec2(xOf(slider->value()), y);
      to_ = Vec2(xOf(static_cast<float>(cmd.number)), y);
      engine::EventSystem::PointerMove(world_, from_);
      engine::EventSystem::PointerDown(world_, from_);
      dragStart_ = now;
      dragFrames_ = 0;
      dragSeconds_ = kSliderSeconds;
      phase_ = Phase::Dragging;
      return true;
    }
    case Kind::Key:
      // Without a key hook the key is passed over, whereas a missing screenshot hook fails the
      // script.
      if (hooks_.key) hooks_.key(cmd.args[0]);
      return true;
    case Kind::Type:
      engine::Input::TypeText(cmd.args[0]);
      return true;
    case Kind::Screenshot: {
      std::string err;
      if (!hooks_.screenshot) return Fail(cmd, "screenshots are not available in this run");
      if (!hooks_.screenshot(cmd.args[0], err)) return Fail(cmd, "screenshot failed: " + err);
      return true;
    }
    case Kind::Expect: {
      bool found = std::find(logSinceExpect_.begin(), logSinceExpect_.end(), cmd.args[0]) != logSinceExpect_.end();
      // Emptied whether or not the line was found, so a line logged before one expect cannot
      // satisfy the next. The match is on the whole text, not a part of it.
      logSinceExpect_.clear();
      if (!found) return Fail(cmd, "expected the log line \"" + cmd.args[0] + "\" since the previous expect");
      return true;
    }
    case Kind::Quit:
      finished_ = true;
      return true;
  }
  return true;
}

}  // namespace glimbo
