/*
 * Forwards a component's calls to its scene object and world, and raises the enable and disable
 * moments when its flag changes.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }


void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Before waking, or under an inactive object, only the flag changes and no moment is raised.
  if (!gameObject_->activeInHierarchy() || !awoken_) return;
  World& w = gameObject_->world();
  if (e)
    w.CallEnable(*this);
  else
    w.CallDisable(*this);
}

void Component::StartCoroutine(Routine routine) { gameObject_->world().StartRoutine(*this, std::move(routine)); }
void Component::StopAllCoroutines() { gameObject_->world().StopRoutinesOf(*this); }

}  // namespace engine
