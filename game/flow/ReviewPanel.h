#pragma once
#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Button;
}

// The like-or-dislike question after enough finished mixes; any answer is final.
class ReviewPanel : public GenericPanel {
 public:
  // ---- set by the scene, both required
  engine::Ref<engine::Button> likeButton;
  engine::Ref<engine::Button> dislikeButton;

 protected:
  void Start() override;

 private:
  void HandleLikeButton();
  void HandleDislikeButton();
};
