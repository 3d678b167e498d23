#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// An animation state machine reduced to what the game drives: named triggers and
// booleans, a record of the latest changes (for tests and scripts), and optional procedural
// clips bound to names that play when their trigger is set. Names are looked up when they
// are set or read, never in the frame: a clip holds the slot of its trigger.
class Animator : public Component {
 public:
  struct Change {
    std::string what;  // "trigger:NAME", "reset:NAME", "bool:NAME=true"
    double time;
  };
  // A clip runs each frame for `duration` seconds after its trigger: t in [0, 1].
  struct Clip {
    float duration = 0.3f;
    std::function<void(GameObject&, float t)> apply;
  };

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;  // set and not yet consumed
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // Game time at which a trigger was last set, or a negative number if never.
  double LastTriggerTime(std::string_view name) const;

  void BindClip(std::string_view trigger, Clip clip);
  // Oldest first; once `historyLimit` changes are kept, each new one drops the oldest, so
  // a long session neither grows the record nor allocates for it.
  const std::vector<Change>& history() const { return history_; }
  size_t historyLimit = 32;

  // Ready-made clips.
  static Clip Pop(float peakScale = 1.15f, float duration = 0.25f);
  static Clip Bounce(float squash = 0.08f, float duration = 0.35f);
  static Clip FadeOut(float duration = 0.3f);  // alpha of every graphic under the object

 protected:
  void Update() override;

 private:
  struct Param {
    std::string name;
    bool trigger = false;
    bool value = false;
    bool boolSet = false;
    double lastTrigger = -1;
  };
  struct Bound {
    size_t param;
    Clip clip;
    double start = 0;
  };
  static constexpr size_t kNotPlaying = static_cast<size_t>(-1);
  const Param* FindParam(std::string_view name) const;
  Param& ParamOf(std::string_view name);
  void Record(std::string_view prefix, std::string_view name, std::string_view suffix);

  std::vector<Param> params_;
  std::vector<Bound> clips_;    // in the order of their trigger names
  std::vector<size_t> playing_;  // params of the clips playing, in the order they began
  std::vector<Change> history_;
  std::vector<std::string> spareTexts_;  // storage for the record's next entries
};

}  // namespace engine
