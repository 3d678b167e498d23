// The simulated in-app review service: requests and launches complete in later frames with
// review information or error codes, information is good for one launch, and a good launch
// shows the review dialog until the player closes it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/review/ReviewService.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// At 20 frames a second the default request delay falls between 3 frames (0.15 s) and 5 frames
// (0.25 s), so the 6 frames used below (0.3 s) are past it.
constexpr float kFrame = 0.05f;

struct Review : ::testing::Test {
  std::unique_ptr<World> world = std::make_unique<World>();
  LogCapture log;
  ReviewService service;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->Tick(kFrame);
  }
  // Needs a config without a request error. Its six frames also move on a launch already in
  // flight, which matters to tests that count seconds.
  ReviewInfoRef GoodInfo() {
    auto op = service.RequestReviewFlow();
    Frames(6);
    EXPECT_TRUE(op.isDone());
    return op.result().reviewInfo;
  }
  // Needs the service's host to exist. It finds a closed dialog too, because closing deactivates
  // the object and does not destroy it.
  GameObject* Dialog() { return ReviewService::hostObject()->Find("ReviewDialog"); }
  // Presses and releases at the centre of the control's rectangle, so layout, hit testing and the
  // button's interactable state all take part, as with a real tap.
  void Click(const char* name) {
    GameObject* g = Dialog()->Find(name);
    // This returns from Click alone; the calling test goes on without the press.
    ASSERT_NE(g, nullptr) << name;
    const Vec2 at = g->GetComponent<RectTransform>()->GetWorldRect().Center();
    EventSystem::PointerDown(*world, at);
    EventSystem::PointerUp(*world, at);
  }
};

TEST_F(Review, ARequestCompletesAfterItsDelayWithInformation) {
  auto op = service.RequestReviewFlow();
  EXPECT_FALSE(op.isDone());  // never inside the call
  Frames(3);                  // 0.15 s
  EXPECT_FALSE(op.isDone());
  Frames(2);  // 0.25 s
  ASSERT_TRUE(op.isDone());
  EXPECT_EQ(op.result().error, kReviewNoError);
  EXPECT_NE(op.result().reviewInfo, nullptr);
  EXPECT_EQ(ReviewService::requestCount(), 1);
}

TEST_F(Review, AConfiguredRequestErrorComesWithoutInformation) {
  ReviewServiceConfig c;
  c.requestError = kReviewServiceUnavailable;
  ReviewService::SetConfig(c);
  auto op = service.RequestReviewFlow();
  Frames(6);
  ASSERT_TRUE(op.isDone());
  EXPECT_EQ(op.result().error, kReviewServiceUnavailable);
  EXPECT_EQ(op.result().reviewInfo, nullptr);
}

TEST_F(Review, LaunchesWithoutGoodInformationFailAndShowNoDialog) {
  ReviewInfoRef info = GoodInfo();
  // Built here and not handed out by the service, so a well-formed object alone must not be enough
  // to launch.
  auto forged = std::make_shared<ReviewInfo>(ReviewInfo{999});
  struct Case {
    const char* name;
    ReviewInfoRef info;
  };
  // This launch uses the information up, which is what makes the "used" row below fail with the
  // same pointer.
  auto first = service.LaunchReviewFlow(info);  // good: the dialog opens
  ReviewService::DismissDialog();
  Frames(2);
  ASSERT_TRUE(first.isDone());
  EXPECT_EQ(first.result(), kReviewNoError);
  for (const Case& c : {Case{"none", nullptr}, Case{"used", info}, Case{"forged", forged}}) {
    SCOPED_TRACE(c.name);
    auto op = service.LaunchReviewFlow(c.info);
    // The refusal shows no dialog even at once, but its error code arrives through the operation
    // in a later frame.
    EXPECT_FALSE(ReviewService::dialogOpen());
    Frames(6);
    ASSERT_TRUE(op.isDone());
    EXPECT_EQ(op.result(), kReviewInvalidRequest);
  }
}

TEST_F(Review, TheDialogWaitsForTheStarsAndSubmit) {
  auto op = service.LaunchReviewFlow(GoodInfo());
  ASSERT_TRUE(ReviewService::dialogOpen());
  ASSERT_TRUE(Dialog()->activeInHierarchy());
  EXPECT_TRUE(log.Contains("ReviewService => review dialog shown"));
  // 100 frames are 5 s: with the default config the dialog does not close by itself and the launch
  // stays open.
  Frames(100);  // the player takes their time
  EXPECT_FALSE(op.isDone());

  Click("ReviewSubmitButton");  // no star chosen yet: nothing happens
  Frames(1);
  EXPECT_TRUE(ReviewService::dialogOpen());
  EXPECT_FALSE(Dialog()->Find("ReviewSubmitButton")->GetComponent<Button>()->interactable);

  // Choosing a star is what enables the submit button, so the same press that did nothing above
  // now counts.
  Click("ReviewStar4");
  Click("ReviewSubmitButton");
  EXPECT_FALSE(ReviewService::dialogOpen());
  EXPECT_FALSE(Dialog()->activeSelf());
  EXPECT_EQ(ReviewService::lastRating(), 4);
  EXPECT_EQ(ReviewService::submittedReviews(), 1);
  // The dialog is already closed by the tap; the operation gets one frame to deliver its result.
  Frames(1);
  ASSERT_TRUE(op.isDone());
  EXPECT_EQ(op.result(), kReviewNoError);
}

TEST_F(Review, NotNowEndsTheFlowWithoutAReviewAndStillReportsNoError) {
  auto op = service.LaunchReviewFlow(GoodInfo());
  Click("ReviewNotNowButton");
  Frames(1);
  ASSERT_TRUE(op.isDone());
  // Submitting gives the same code, so a caller cannot tell from the result whether a review was
  // written.
  EXPECT_EQ(op.result(), kReviewNoError);
  EXPECT_EQ(ReviewService::submittedReviews(), 0);
  EXPECT_TRUE(log.Contains("ReviewService => review dialog closed without a review"));
}

TEST_F(Review, ConfiguredLaunchesWithoutTheDialog) {
  struct Case {
    const char* name;
    int launchError;
    bool dialog;
    int expected;
  };
  // The first row fails although a dialog is allowed. The second succeeds without showing one, so
  // a good result does not prove that the player saw anything.
  for (const Case& c : {Case{"launch error", kReviewServiceUnavailable, true, kReviewServiceUnavailable},
                        Case{"no dialog", kReviewNoError, false, kReviewNoError}}) {
    SCOPED_TRACE(c.name);
    ReviewServiceConfig cfg;
    cfg.launchError = c.launchError;
    cfg.dialog = c.dialog;
    ReviewService::SetConfig(cfg);
    // The information is requested under the row's config, so a row must not set a request error
    // as well.
    auto op = service.LaunchReviewFlow(GoodInfo());
    EXPECT_FALSE(ReviewService::dialogOpen());
    Frames(6);
    ASSERT_TRUE(op.isDone());
    EXPECT_EQ(op.result(), c.expected);
  }
}

TEST_F(Review, TheDialogCanCloseByItselfAndRefusesASecondLaunchMeanwhile) {
  ReviewServiceConfig cfg;
  cfg.dialogAutoCloseSeconds = 1;
  ReviewService::SetConfig(cfg);
  auto op = service.LaunchReviewFlow(GoodInfo());
  // GoodInfo runs 6 frames with the first dialog open, so that dialog is 0.3 s old when this
  // launch is refused. It is 0.6 s old after the next 6 frames, still under its 1 s, and 1.4 s old
  // after the last 16.
  auto second = service.LaunchReviewFlow(GoodInfo());
  Frames(6);
  ASSERT_TRUE(second.isDone());
  EXPECT_EQ(second.result(), kReviewDialogBusy);
  EXPECT_FALSE(op.isDone());
  Frames(16);
  EXPECT_TRUE(op.isDone());
  EXPECT_FALSE(ReviewService::dialogOpen());
}

TEST_F(Review, PendingOperationsSurviveASceneLoad) {
  auto op = service.RequestReviewFlow();
  // The load comes while the request is still waiting out its delay, so whatever carries the step
  // must outlive the scene.
  world->LoadScene([](World& w) { w.CreateObject("Next scene"); });
  Frames(6);
  ASSERT_TRUE(op.isDone());
  EXPECT_EQ(op.result().error, kReviewNoError);
}

}  // namespace

// On a touch screen a finger must hit every star and button; with a mouse they keep their size.
TEST_F(Review, TheDialogsStarsAndButtonsAreAFingersSizeWhereTheConfigAsks) {
  for (float finger : {0.f, 132.f}) {
    SCOPED_TRACE(finger);
    ReviewService::ResetForTests();  // the dialog is made anew
    Frames(1);
    ReviewServiceConfig c;
    c.touchTarget = finger;
    ReviewService::SetConfig(c);
    auto op = service.LaunchReviewFlow(GoodInfo());
    ASSERT_TRUE(ReviewService::dialogOpen());
    Rect stars[5];
    for (int i = 0; i < 5; ++i) {
      stars[i] = Dialog()->Find("ReviewStar" + std::to_string(i + 1))->GetComponent<RectTransform>()->GetWorldRect();
      // A target of 0 keeps the designed sizes, stars 130 wide and buttons 110 high; 132 makes
      // both 132.
      EXPECT_EQ(stars[i].width, finger > 0 ? finger : 130.f);
      EXPECT_EQ(stars[i].height, stars[i].width);
      if (i > 0) {
        // Edges may touch. At 132 wide, neighbouring left edges must be at least 132 apart, so the
        // spacing has to grow with the stars.
        EXPECT_GE(stars[i].x, stars[i - 1].x + stars[i - 1].width) << "stars never overlap";
      }
    }
    for (const char* name : {"ReviewSubmitButton", "ReviewNotNowButton"})
      EXPECT_EQ(Dialog()->Find(name)->GetComponent<RectTransform>()->GetWorldRect().height, finger > 0 ? finger : 110.f)
          << name;
    Click("ReviewStar5");
    Click("ReviewSubmitButton");
    EXPECT_EQ(ReviewService::lastRating(), 5) << "a tap on the grown star and button lands";
    Frames(1);
    EXPECT_TRUE(op.isDone());
  }
}
