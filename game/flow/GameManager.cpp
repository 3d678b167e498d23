/*
 * Runs the game between its stages: a menu click makes a stage from its template, and the stage's
 * stopped-loops event comes back here to bring either an interstitial or one more counted mix and
 * perhaps the review question. The current stage is held by a handle that can turn empty, so it is
 * tested before use. Short delays separate stopping a stage from destroying it, and the delayed
 * calls look up their targets again when they run.
 */
#include "game/flow/GameManager.h"

#include <climits>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/platform/Application.h"
#include "engine/platform/StoreSettings.h"
#include "game/ads/AdsManager.h"
#include "game/flow/MainMenuPanel.h"
#include "game/flow/ReviewPanel.h"
#include "game/foundation/InformationPanel.h"
#include "game/foundation/ScreenBlocker.h"
#include "game/foundation/Utils.h"
#include "game/stage/Stage.h"

void GameManager::Start() {
  if (MainMenuPanel* menu = mainMenuPanel.get()) menu->Show(nullptr);
  if (!reviewService) reviewService = std::make_unique<engine::ReviewService>();
}

// ---------------------------------------------------------------- stages

void GameManager::SubscribeTo(Stage* stage) {
  stage->onStopAllLoops.AddListener(this, &GameManager::HandleAllLoopsStopedEvent);
}

// Replaces the live stage with a copy of template entry stage - 1, so stage 3 uses entry 2. A
// number outside the list or an empty entry still removes the old stage and leaves none in play.
// The interstitial check at the end runs in either case.
void GameManager::StartNewStage(int stage) {
  engine::World& world = gameObject().world();
  if (Stage* live = currentStage.get()) {
    world.Destroy(&live->gameObject());
    // The old stage lingers until the end of the frame; it is no longer the current one, so
    // it cannot be subscribed a second time or left a second time.
    currentStage = nullptr;
  }
  // Every stage the scene made a template for: 1 to 4 in the game, more where it has more.
  if (stage >= 1) {
    const auto index = static_cast<size_t>(stage - 1);
    if (index < stragePrefabs.size() && stragePrefabs[index]) {
      engine::GameObject* parent = stageContainer ? &stageContainer->gameObject() : nullptr;
      engine::GameObject* copy = world.Instantiate(stragePrefabs[index], parent);
      currentStage = copy ? copy->GetComponent<Stage>() : nullptr;
      // Set even if the copy has no Stage component; CurrentStageNumber() then still gives 0,
      // because it tests the handle first.
      currentStageNumber = stage;
    }
  }
  if (Stage* made = currentStage.get()) SubscribeTo(made);
  if (AdsManager* ads = AdsManager::Instance(); ads && ads->IsThisTimeCanShowFullScreenAds())
    ads->ShowInterstitialAds();
}

void GameManager::ChangeStage(int stage) {
  engine::Log(engine::Format("ChangeStage({0})", stage));
  if (stage == horrorStage) StartNewStage(horrorStage);
}

void GameManager::ChangeStage(int stage, int selectedIdleGuyID) {
  engine::Log(engine::Format("ChangeStage({0}) with selected Idle GUY {1}", stage, selectedIdleGuyID));
  Stage* live = currentStage.get();
  if (stage != horrorStage || !live) return;
  // The swap follows 0.2 seconds after the loops are told to stop; the chosen slot travels with
  // the delayed call and reaches the new stage through SetUp.
  live->StopAllLoops();
  Utils::DelayedCall(this, 0.2f, [this, selectedIdleGuyID] { ReplaceWithHorrorStage(selectedIdleGuyID); });
}

void GameManager::ReplaceWithHorrorStage(int selectedIdleGuyID) {
  engine::World& world = gameObject().world();
  // Read afresh, since the current stage may have changed or gone during the delay.
  if (Stage* old = currentStage.get()) world.Destroy(&old->gameObject());
  currentStage = nullptr;
  const auto index = static_cast<size_t>(horrorStage - 1);
  if (horrorStage >= 1 && index < stragePrefabs.size() && stragePrefabs[index]) {
    engine::GameObject* parent = stageContainer ? &stageContainer->gameObject() : nullptr;
    engine::GameObject* copy = world.Instantiate(stragePrefabs[index], parent);
    currentStage = copy ? copy->GetComponent<Stage>() : nullptr;
    currentStageNumber = horrorStage;
  }
  // Before the new stage's start, which reads the slot when its row has been spawned.
  if (Stage* made = currentStage.get()) {
    made->SetUp(selectedIdleGuyID);
    SubscribeTo(made);
  }
  // The blocker comes off on schedule even when no stage could be made.
  Utils::DelayedCall(this, 1.0f, [] {
    if (ScreenBlocker* blocker = ScreenBlocker::Instance.get()) blocker->Hide(nullptr);
  });
}

void GameManager::HandleRequestExitStage() {
  Stage* live = currentStage.get();
  if (!live) return;
  if (MainMenuPanel* menu = mainMenuPanel.get()) menu->Show(nullptr);
  // The delayed call gets its own handle to the stage being left, so a stage started within the
  // 0.2 seconds is not the one destroyed.
  engine::Ref<Stage> leaving = live;
  live->StopAllLoops();
  Utils::DelayedCall(this, 0.2f, [this, leaving] {
    if (Stage* s = leaving.get()) gameObject().world().Destroy(&s->gameObject());
  });
}

void GameManager::HandleAllLoopsStopedEvent() {
  engine::Log("GameManager => HandleAllLoopsStopedEvent");
  if (AdsManager* ads = AdsManager::Instance()) {
    if (ads->IsThisTimeCanShowFullScreenAds()) {
      Utils::DelayedCall(this, 1.2f, [] {
        engine::Log("GameManager => ShowInterstitialAds");
        if (AdsManager* front = AdsManager::Instance()) front->ShowInterstitialAds();
      });
      // A mix that ends in an ad is not counted and does not bring up the review question.
      return;
    }
    const int count = engine::Preferences::GetInt(kMixMusicCountKey, 0);
    // Stops at INT_MAX, since adding one more would overflow a signed int. A stored 4 becomes 5
    // here, which is enough for the review test below in the same call.
    engine::Preferences::SetInt(kMixMusicCountKey, count < INT_MAX ? count + 1 : count);
  }
  if (IsThisTimeForShowInAppReview() && reviewPanel) {
    engine::Log("GameManger => Show Review Panel");
    reviewPanel->Show(nullptr);
  }
}

// ---------------------------------------------------------------- review

bool GameManager::IsThisTimeForShowInAppReview() {
  if (engine::Preferences::GetInt(kReviewKey, 0) == 1) return false;
  if (engine::Preferences::GetInt(kMixMusicCountKey, 0) < 5) return false;
  if (engine::Preferences::GetInt(kReviewKey, 0) != 0) return false;
  engine::Log("GameManager => IsThisTimeForShowInAppReview() => YES, THIS TIME....");
  return true;
}

engine::ReviewService& GameManager::ReviewServiceObject() {
  // A stage may ask before this manager's own start (a manager made on first use).
  if (!reviewService) reviewService = std::make_unique<engine::ReviewService>();
  return *reviewService;
}

void GameManager::RequestInAppReview() {
  if (!allowInAppReview) return;
  engine::Log("GameManager => RequestInAppReview()");
  StartCoroutine(RequestReviewRoutine());
}

engine::Routine GameManager::RequestReviewRoutine() {
  engine::AsyncOperation<engine::ReviewFlowRequest> requestFlowOperation =
      ReviewServiceObject().RequestReviewFlow();
  const engine::ReviewFlowRequest result = co_await requestFlowOperation;
  // On an error the earlier reviewInfo is left as it was.
  if (result.error != engine::kReviewNoError) co_return;
  reviewInfo = result.reviewInfo;
}

void GameManager::LaunchTheInAppReview() {
  if (!allowInAppReview) return;
  engine::Log("GameManager => LaunchTheInAppReview()");
  StartCoroutine(LaunchReviewRoutine());
}

engine::Routine GameManager::LaunchReviewRoutine() {
  engine::AsyncOperation<int> launchFlowOperation = ReviewServiceObject().LaunchReviewFlow(reviewInfo);
  const int error = co_await launchFlowOperation;
  // Dropped whatever the outcome, so each launch needs a fresh request before it.
  reviewInfo = nullptr;
  if (error != engine::kReviewNoError)
    engine::Application::OpenURL(engine::StoreSettings::current().storeDetailsLink);
}

void GameManager::HandlePlayerReview(const std::string& result) {
  if (result == "liked") LaunchTheInAppReview();
  // Any answer is final: only "liked" launches the review, but the key is stored for every result,
  // without waiting for the launch routine to finish.
  engine::Preferences::SetInt(kReviewKey, 1);
}
