#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;

// What a successful request hands back; opaque to the game, good for one launch.
struct ReviewInfo {
  unsigned long long token = 0;
};
using ReviewInfoRef = std::shared_ptr<const ReviewInfo>;

// Error codes of the review service; 0 means no error.
enum ReviewErrorCode : int {
  kReviewNoError = 0,
  kReviewInvalidRequest = 1,      // a launch without good review information (none, used, stale)
  kReviewServiceUnavailable = 2,  // the store cannot be reached (a config choice here)
  kReviewDialogBusy = 3,          // a launch while the review dialog is already up
};

// How a request completes.
struct ReviewFlowRequest {
  int error = kReviewNoError;
  ReviewInfoRef reviewInfo;  // set when error is 0
};

// The simulated store's behaviour. Delays are seconds of unscaled time.
struct ReviewServiceConfig {
  int requestError = kReviewNoError;  // every request completes with this; 0: with information
  int launchError = kReviewNoError;   // a launch with good information completes with this
  double requestDelaySeconds = 0.2;
  double launchDelaySeconds = 0.2;  // without the dialog, or before a launch error
  // A good launch shows the review dialog and completes when the player closes it.
  bool dialog = true;
  double dialogAutoCloseSeconds = -1;  // >= 0: the dialog closes by itself after this long
  // Canvas units a finger needs: the dialog's stars and buttons are at least this in both
  // directions (0: the pointer's sizes).
  float touchTarget = 0;
};

// The app store's in-app review, simulated: no network. The game makes one service object,
// requests a review flow (completing with review information or an error code) and launches
// it with that information (completing with an error code, 0 meaning none). Like the real
// store it never says whether the player wrote a review.
//
// Operations complete during a frame's update pass, in a later frame than the call, through
// the service's own top-level object "ReviewService" (kept across scene loads), which also
// carries the canvas of the review dialog: "ReviewDialog" with star buttons "ReviewStar1" to
// "ReviewStar5", "ReviewSubmitButton" (once a star is chosen) and "ReviewNotNowButton".
class ReviewService {
 public:
  static constexpr int kCanvasSortingOrder = 30100;

  ReviewService() = default;
  AsyncOperation<ReviewFlowRequest> RequestReviewFlow();
  AsyncOperation<int> LaunchReviewFlow(ReviewInfoRef reviewInfo);

  // ---- the simulation, shared by every service object
  static void SetConfig(const ReviewServiceConfig& config);
  static const ReviewServiceConfig& config();
  static int requestCount();
  static int launchCount();
  static bool dialogOpen();
  static void ChooseStars(int stars);  // 1 to 5; other values are ignored
  static void SubmitDialog();          // only once stars are chosen
  static void DismissDialog();         // "Not now"
  static int lastRating();             // stars of the last submitted review, 0 if none
  static int submittedReviews();
  static GameObject* hostObject();  // made in the current world if missing
  static void ResetForTests();

 private:
  friend class ReviewServiceHost;
  static void PumpFrom(const GameObject& host);
};

// The service's per-frame pump, on its own object.
class ReviewServiceHost : public Component {
 protected:
  void Update() override;
};

}  // namespace engine
