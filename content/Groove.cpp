#include "content/Groove.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"

namespace content {

void Groove::Awake() {
  beatboxer_ = GetComponent<Beatboxer>();
  // The clock sits on the stage's root, above the performer.
  conductor_ = gameObject().GetComponentInParent<Conductor>();
}

void Groove::Update() {
  float y = 0;
  Beatboxer* b = beatboxer_.get();
  Conductor* c = conductor_.get();
  if (b && c && b->active && !b->IsMuted() && c->isPlaying && c->beatLength > 0) {
    float phase = std::fmod(c->loopTIMER, c->beatLength) / c->beatLength;
    // Up quickly on the beat, down by the next one.
    y = hop * std::sin(3.14159265f * std::pow(1 - phase, 2.f));
  }
  if (engine::RectTransform* p = normalPicture.get()) p->setAnchoredPosition({0, y});
  if (engine::RectTransform* p = mutedPicture.get()) p->setAnchoredPosition({0, 0});
}

}  // namespace content
