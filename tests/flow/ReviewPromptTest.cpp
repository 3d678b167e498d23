// The review prompt: when the question is asked, what each answer does, and the store
// review's request and launch through the service, with the store page as the fallback.
#include "FlowScene.h"

using namespace engine;
using flowfx::kDt;

namespace {

struct Prompt : flowfx::FlowScene {
  void SetUp() override { FlowScene::SetUp(); }
  // Gives the winning answer straight to the manager, without the panel, then runs 20 frames so
  // that a launch which fails in a later frame has reported back before the caller checks.
  void Launch() {
    gm->HandlePlayerReview("liked");
    Frames(20);
  }
};

TEST_F(Prompt, TheQuestionNeedsFiveMixesAndNoAnswerYet) {
  Build();
  struct Case {
    int mixes;
    int review;  // -1: never stored
    bool asked;
  };
  // The rows pin the count as a lower bound (4 fails; 5 and 6 pass) and the stored answer as
  // exactly zero: a missing key passes like 0, while 1, 2 and even -1000 count as answered.
  const Case cases[] = {{0, -1, false}, {4, 0, false},   {5, -1, true}, {5, 0, true},
                        {6, 0, true},   {100, 1, false}, {5, 2, false}, {5, -1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mixes) + " mixes, REVIEW " + std::to_string(c.review));
    Preferences::SetInt("MixMusicCount", c.mixes);
    // The marker is never written. Deleting the key also removes the value the row before stored,
    // so the row really tests the default.
    if (c.review == -1)
      Preferences::DeleteKey("REVIEW");
    else
      Preferences::SetInt("REVIEW", c.review);
    // A YES line from an earlier row would otherwise satisfy or break this row's log check.
    log.Clear();
    EXPECT_EQ(gm->IsThisTimeForShowInAppReview(), c.asked);
    EXPECT_EQ(log.Contains("GameManager => IsThisTimeForShowInAppReview() => YES, THIS TIME...."), c.asked);
  }
}

TEST_F(Prompt, TheFifthCountedMixShowsThePanelAndAnAnswerEndsTheQuestion) {
  Build();
  // The handler adds the mix before it asks, so 4 + 1 = 5 just reaches the limit.
  Preferences::SetInt("MixMusicCount", 4);
  gm->HandleAllLoopsStopedEvent();
  EXPECT_EQ(MixCount(), 5);
  ASSERT_TRUE(review->isShown());
  Tap(*review->gameObject().Find("Content/DislikeButton"));
  EXPECT_FALSE(review->isShown());
  EXPECT_EQ(Preferences::GetInt("REVIEW", 0), 1);
  EXPECT_FALSE(log.Contains("GameManager => LaunchTheInAppReview()"));
  // The count still meets the limit here, so only the stored answer can keep the panel hidden.
  gm->HandleAllLoopsStopedEvent();
  EXPECT_FALSE(review->isShown());
}

TEST_F(Prompt, ClosingThePanelIsNoAnswerAndTheQuestionComesBack) {
  Build();
  Preferences::SetInt("MixMusicCount", 4);
  gm->HandleAllLoopsStopedEvent();
  ASSERT_TRUE(review->isShown());
  Tap(*review->gameObject().Find("Content/CloseButton"));
  EXPECT_FALSE(review->isShown());
  // Closing leaves the value at 0, which the check treats like a missing key, so the next stop
  // asks again.
  EXPECT_EQ(Preferences::GetInt("REVIEW", 0), 0);
  gm->HandleAllLoopsStopedEvent();
  EXPECT_TRUE(review->isShown());
}

TEST_F(Prompt, WithoutAPanelTheQuestionIsAnsweredYesButNothingShows) {
  flowfx::SceneOptions o;
  o.reviewPanel = false;
  Build(o);
  Preferences::SetInt("MixMusicCount", 4);
  // The check and the showing are separate steps: the check logs its YES, then the missing panel
  // must be passed over without a crash or a show line.
  gm->HandleAllLoopsStopedEvent();
  EXPECT_TRUE(log.Contains("GameManager => IsThisTimeForShowInAppReview() => YES, THIS TIME...."));
  EXPECT_FALSE(log.Contains("GameManger => Show Review Panel"));
}

TEST_F(Prompt, OnlyAnExactLikeLaunchesTheStoreReviewAndEveryAnswerIsStored) {
  Build();
  struct Case {
    const char* answer;
    bool launches;
  };
  // The comparison is exact and case sensitive: "Liked" and the empty text are stored as answers
  // but launch nothing.
  for (const Case& c :
       {Case{"liked", true}, Case{"disliked", false}, Case{"Liked", false}, Case{"", false}}) {
    SCOPED_TRACE(c.answer);
    // Back to unanswered, so that the 1 found below was written by this row.
    Preferences::SetInt("REVIEW", 0);
    // The service's count runs on across the rows, so each row compares with the value it started
    // from.
    const int launches = ReviewService::launchCount();
    log.Clear();
    gm->HandlePlayerReview(c.answer);
    EXPECT_EQ(Preferences::GetInt("REVIEW", 0), 1);
    EXPECT_EQ(log.Contains("GameManager => LaunchTheInAppReview()"), c.launches);
    EXPECT_EQ(ReviewService::launchCount(), launches + (c.launches ? 1 : 0));
    // Closes a dialog the row may have opened and gives its launch two frames to finish, so that
    // nothing is pending when the next row starts.
    ReviewService::DismissDialog();
    Frames(2);
  }
}

TEST_F(Prompt, EachStageStartRequestsAndAGoodLaunchConsumesTheInformation) {
  Build();
  gm->StartNewStage(1);
  w.Tick(kDt);
  EXPECT_TRUE(log.Contains("GameManager => RequestInAppReview()"));
  EXPECT_EQ(ReviewService::requestCount(), 1);
  // Half a second is longer than the service's delay, so the information has arrived by the next
  // line.
  For(0.5f);
  ASSERT_NE(gm->ReviewInfo(), nullptr);
  // Information is already held here, and a second request must still go out: the count goes from
  // 1 to 2.
  gm->StartNewStage(3);
  w.Tick(kDt);
  EXPECT_EQ(ReviewService::requestCount(), 2);

  gm->HandlePlayerReview("liked");
  ASSERT_TRUE(ReviewService::dialogOpen());
  ReviewService::DismissDialog();
  // The launch completes in a frame after the dialog closes, and only then does the manager drop
  // the information.
  Frames(3);
  EXPECT_EQ(gm->ReviewInfo(), nullptr);
  EXPECT_TRUE(Application::openedURLs().empty());
}

TEST_F(Prompt, AFailedRequestKeepsTheEarlierInformation) {
  Build();
  gm->RequestInAppReview();
  For(0.5f);
  // Holding this reference keeps the first object alive, so equality below means the very same
  // information and not a new one at a reused address.
  const ReviewInfoRef first = gm->ReviewInfo();
  ASSERT_NE(first, nullptr);
  ReviewServiceConfig failing;
  failing.requestError = kReviewServiceUnavailable;
  ReviewService::SetConfig(failing);
  log.Clear();
  gm->RequestInAppReview();
  For(0.5f);
  EXPECT_EQ(gm->ReviewInfo(), first);
  // The whole log is compared: the failure adds no line of its own after the request's.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"GameManager => RequestInAppReview()"});
}

TEST_F(Prompt, AFailedLaunchOpensTheStorePageOnce) {
  StoreSettings::current().storeDetailsLink = "market://details?id=org.example.mix";
  struct Case {
    const char* name;
    bool request;  // false: no information was ever obtained
    int launchError;
  };
  for (const Case& c :
       {Case{"launch error", true, kReviewServiceUnavailable}, Case{"no information", false, 0}}) {
    SCOPED_TRACE(c.name);
    // Each row starts from reset services. The link is set after the reset, so the row does not
    // depend on what the reset clears.
    ResetServices();
    StoreSettings::current().storeDetailsLink = "market://details?id=org.example.mix";
    Build();
    ReviewServiceConfig cfg;
    cfg.launchError = c.launchError;
    ReviewService::SetConfig(cfg);
    if (c.request) {
      gm->RequestInAppReview();
      For(0.5f);
      ASSERT_NE(gm->ReviewInfo(), nullptr);
    }
    Launch();
    // A list of exactly one link shows both that the fallback ran and that it did not run twice.
    EXPECT_EQ(Application::openedURLs(), std::vector<std::string>{"market://details?id=org.example.mix"});
    EXPECT_TRUE(log.Contains("OpenURL (headless) => market://details?id=org.example.mix"));
    EXPECT_EQ(gm->ReviewInfo(), nullptr);
    // Each scene is torn down before the next is built.
    for (auto& r : w.roots()) w.Destroy(r.get());
    // Destroy takes effect at the end of a frame, so this tick is what removes the old scene.
    w.Tick(kDt);
  }
}

TEST_F(Prompt, WithTheStoreReviewTurnedOffTheQuestionStillWorksButNothingIsRequestedOrOpened) {
  flowfx::SceneOptions o;
  o.allowInAppReview = false;
  Build(o);
  gm->StartNewStage(1);
  w.Tick(kDt);
  EXPECT_FALSE(log.Contains("GameManager => RequestInAppReview()"));
  EXPECT_EQ(ReviewService::requestCount(), 0);
  Preferences::SetInt("MixMusicCount", 4);
  gm->HandleAllLoopsStopedEvent();
  ASSERT_TRUE(review->isShown());
  Tap(*review->gameObject().Find("Content/LikeButton"));
  // Gives an unwanted launch or store page time to appear before the checks that there is none.
  Frames(20);
  EXPECT_EQ(Preferences::GetInt("REVIEW", 0), 1);
  EXPECT_EQ(ReviewService::launchCount(), 0);
  EXPECT_FALSE(log.Contains("GameManager => LaunchTheInAppReview()"));
  EXPECT_TRUE(Application::openedURLs().empty());
}

TEST_F(Prompt, AStageThatAsksBeforeTheManagerStartedStillGetsItsRequestThrough) {
  // No manager in the scene: the stage's start makes one on first use.
  World& world = w;
  auto stagePrefab = stagefx::MakeStagePrefab(SmallStage("Stage 1", false));
  Canvas& c = Canvas::Create(world, "Canvas");
  world.Instantiate(stagePrefab, &c.gameObject());
  world.Tick(kDt);
  // One tick has to cover both steps: the stage's start makes the manager, and the manager's
  // request reaches the service.
  EXPECT_EQ(ReviewService::requestCount(), 1);
  For(0.5f);
  ASSERT_NE(GameManager::Instance(), nullptr);
  EXPECT_NE(GameManager::Instance()->ReviewInfo(), nullptr);
}

}  // namespace
