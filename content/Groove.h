#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class RectTransform;
}
class Beatboxer;
class Conductor;

namespace content {

// Makes a performer's picture hop on every beat of its stage's clock while it plays and is
// not muted. It only moves the pictures inside the performer, so the game's own moves and
// the loop bounces of the performer itself are left alone.
class Groove : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> normalPicture;
  engine::Ref<engine::RectTransform> mutedPicture;
  float hop = 14;  // canvas units at the top of a hop

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<Beatboxer> beatboxer_;
  engine::Ref<Conductor> conductor_;
};

}  // namespace content
