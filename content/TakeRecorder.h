#pragma once
#include <memory>
#include <string>

#include "content/Take.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine
class Stage;

namespace content {

// The record button's parts on a stage: the button, and the red dot with the elapsed time
// shown while a take runs.
class TakeControls : public engine::Component {
 public:
  engine::Ref<engine::Button> recordButton;
  engine::Ref<engine::GameObject> indicator;
  engine::Ref<engine::Text> timeText;
};

// Records a live take of what the player hears: a press of the record button (or R) on a
// stage starts it at the next loop boundary; another press, leaving the stage, or ten
// minutes end it on the boundary after. The take goes into the music folder the saves use.
// Lives beside the game-wide manager, so a take outlives the stage it was started on.
class TakeRecorder : public engine::Component {
 public:
  static constexpr double kMaxSeconds = 600;
  static constexpr double kRingSeconds = 8;

  std::string folder;  // empty: the music folder the game saves in

  void Toggle();
  bool recording() const { return static_cast<bool>(take_); }
  bool ending() const { return take_ && take_->end() != Take::kOpen; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Begin(Stage& stage);
  void RequestEnd(const char* why);
  void Close();
  void Track(Stage* stage);
  long long Now() const;
  long long BoundaryAfter(long long frame) const;  // the first boundary at or after frame
  void ShowControls(Stage* stage);

  std::unique_ptr<Take> take_;
  bool writerThread_ = false;  // blocks come on a thread of their own: so does the writer
  engine::Ref<TakeControls> wired_;  // the stage controls whose button calls Toggle
  bool overrunTold_ = false;
  bool runningTold_ = false;  // the first frames are in
  int stageNumber_ = 0;
  std::string stageName_;
  long long gridOrigin_ = 0, gridLoop_ = 0;  // output frames of a boundary and of a loop
  bool gridKnown_ = false;
  long long roomFrames_ = -1;  // what the shelf's bound leaves for this take; -1: no bound
  long long shown_ = -1;  // what the time text says (waiting, a second, ending), -1: nothing yet
};

}  // namespace content
