#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// An animation state machine reduced to what the game drives: named triggers and
// booleans, a record of every change (for tests and scripts), and optional procedural
// clips bound to names that play when their trigger is set.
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

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool GetTrigger(const std::string& name) const;  // set and not yet consumed
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  // Game time at which a trigger was last set, or a negative number if never.
  double LastTriggerTime(const std::string& name) const;

  void BindClip(const std::string& trigger, Clip clip);
  const std::vector<Change>& history() const { return history_; }

  // Ready-made clips.
  static Clip Pop(float peakScale = 1.15f, float duration = 0.25f);
  static Clip Bounce(float squash = 0.08f, float duration = 0.35f);
  static Clip FadeOut(float duration = 0.3f);  // alpha of every graphic under the object

 protected:
  void Update() override;

 private:
  std::map<std::string, bool> triggers_;
  std::map<std::string, bool> bools_;
  std::map<std::string, double> lastTrigger_;
  std::map<std::string, Clip> clips_;
  struct Playing {
    const Clip* clip;
    double start;
  };
  std::vector<Playing> playing_;
  std::vector<Change> history_;
};

}  // namespace engine
