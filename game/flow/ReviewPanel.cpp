/*
 * Passes the player's answer to GameManager as "liked" or "disliked", then hides the panel.
 * Without a GameManager the answer is dropped, but the panel still closes.
 */
#include "game/flow/ReviewPanel.h"

#include "engine/ui/Button.h"
#include "game/flow/GameManager.h"

void ReviewPanel::Start() {
  if (engine::Button* b = likeButton.get()) b->onClick.AddListener(this, &ReviewPanel::HandleLikeButton);
  if (engine::Button* b = dislikeButton.get())
    b->onClick.AddListener(this, &ReviewPanel::HandleDislikeButton);
}

void ReviewPanel::HandleLikeButton() {
  if (GameManager* gm = GameManager::Instance()) gm->HandlePlayerReview("liked");
  Hide(nullptr);
}

void ReviewPanel::HandleDislikeButton() {
  if (GameManager* gm = GameManager::Instance()) gm->HandlePlayerReview("disliked");
  Hide(nullptr);
}
