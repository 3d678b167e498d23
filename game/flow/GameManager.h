#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/review/ReviewService.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/SingletonBehaviour.h"

class InformationPanel;
class MainMenuPanel;
class ReviewPanel;
class Stage;

// The game-wide manager: shows the main menu, makes and leaves stages, paces the
// interstitial after a mix or counts the mix, switches to the horror stage, and runs the
// store review flow. Its delayed calls outlive the stages they act on.
class GameManager : public SingletonBehaviour<GameManager> {
 public:
  static constexpr const char* kMixMusicCountKey = "MixMusicCount";
  static constexpr const char* kReviewKey = "REVIEW";

  // ---- set by the scene
  engine::Ref<MainMenuPanel> mainMenuPanel;
  engine::Ref<ReviewPanel> reviewPanel;  // may be absent
  engine::Ref<InformationPanel> informationPanel;
  engine::Ref<engine::RectTransform> stageContainer;
  std::vector<engine::PrefabRef> stragePrefabs;  // entry k: stage k + 1
  int horrorStage = 2;  // where the horror switch leads, from the scene's stage list
  // Gates the store review request and launch (not the question); the scene may turn it off.
  bool allowInAppReview = true;

  void StartNewStage(int stage);
  void ChangeStage(int stage);
  void ChangeStage(int stage, int selectedIdleGuyID);
  void HandleRequestExitStage();
  void HandleAllLoopsStopedEvent();

  bool IsThisTimeForShowInAppReview();
  void RequestInAppReview();
  void HandlePlayerReview(const std::string& result);

  // Read-only views for tests and tools.
  Stage* CurrentStage() const { return currentStage.get(); }
  // The number of the stage in play (the horror stage is 2); 0 when none is.
  int CurrentStageNumber() const { return currentStage ? currentStageNumber : 0; }
  const engine::ReviewInfoRef& ReviewInfo() const { return reviewInfo; }

 protected:
  void Start() override;

 private:
  void LaunchTheInAppReview();
  engine::ReviewService& ReviewServiceObject();
  engine::Routine RequestReviewRoutine();
  engine::Routine LaunchReviewRoutine();
  void ReplaceWithHorrorStage(int selectedIdleGuyID);
  void SubscribeTo(Stage* stage);

  std::unique_ptr<engine::ReviewService> reviewService;
  engine::ReviewInfoRef reviewInfo;
  engine::Ref<Stage> currentStage;
  int currentStageNumber = 0;
};
