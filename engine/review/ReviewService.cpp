/*
 * Simulates a store's review flow: a successful request yields a one-use token, and a launch
 * spends it, then either completes after a delay or opens a star dialog built from engine UI. The
 * state is one ReviewState per World::CurrentHost(), made on first use by S(). Completions go
 * through Schedule, which queues them for the host object's Update; PumpFrom closes a dialog whose
 * time is up, then runs the due steps. A request has to complete before its launch, since the
 * token is issued in the completion step. When the host object is made anew under an open dialog,
 * hostObject rebuilds the dialog from the state.
 */
#include "engine/review/ReviewService.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/platform/OverlayUi.h"
#include "engine/platform/ServiceScheduler.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

struct ReviewState {
  ReviewServiceConfig config;
  int requests = 0, launches = 0, submitted = 0, lastRating = 0;
  // Starts at 1, so a default ReviewInfo, whose token is 0, never matches an issued one.
  unsigned long long nextToken = 1;
  std::set<unsigned long long> issued;  // tokens handed out and not yet launched
  ServiceScheduler steps{ServiceScheduler::Order::AsQueued};

  // the open dialog
  bool dialogOpen = false;
  AsyncOperation<int> dialogOperation;
  // Unscaled time at which PumpFrom dismisses the dialog; negative means no time limit.
  double dialogAutoCloseAt = -1;
  int chosenStars = 0;
  Ref<GameObject> dialog;
  Ref<Button> submit;
  Ref<Image> stars[5];
};

std::unique_ptr<ReviewState>& Holder() { return World::CurrentHost().Get<std::unique_ptr<ReviewState>>(); }

ReviewState& S() {
  auto& h = Holder();
  if (!h) h = std::make_unique<ReviewState>();
  return *h;
}

double Now() {
  if (GameObject* h = S().steps.host()) return h->world().unscaledTime();
  return S().steps.lastNow();
}

// Runs `run` after `delay` seconds, never inside the caller's frame step. Without a world
// nothing can pump, so it runs at once.
void Schedule(double delay, std::function<void()> run) {
  // Asked for before Now() is read, so that the due time comes from the clock of the host's own
  // world.
  GameObject* host = ReviewService::hostObject();
  if (!host) {
    run();
    return;
  }
  // The negated test turns NaN into 0 as well as negative delays.
  if (!(delay > 0)) delay = 0;
  S().steps.Queue(Now() + delay, std::move(run));
}

const Color kStarOn{1.0f, 0.8f, 0.2f, 1};
const Color kStarOff{0.85f, 0.85f, 0.88f, 1};

// Draws from chosenStars alone, so it serves both a new choice and a rebuilt dialog. With 3
// chosen, stars[0] to stars[2] are lit and the last two are not; with 0 the submit button cannot
// be used.
void RefreshStars() {
  ReviewState& s = S();
  for (int i = 0; i < 5; ++i)
    if (Image* img = s.stars[i].get()) img->color = i < s.chosenStars ? kStarOn : kStarOff;
  if (Button* b = s.submit.get()) b->interactable = s.chosenStars > 0;
}

void BuildDialog() {
  ReviewState& s = S();
  if (GameObject* d = s.dialog.get(); d && !d->markedForDestroy()) return;
  GameObject* host = ReviewService::hostObject();
  if (!host) return;
  GameObject& dialog = overlay::AddFill(*host, "ReviewDialog", {0, 0, 0, 0.55f});
  GameObject& box = overlay::AddBox(dialog, "ReviewBox", {1000, 620}, {0, 0}, {0.98f, 0.98f, 1, 1});
  Text& title =
      overlay::AddText(box, "ReviewTitle", {900, 80}, {0, 220}, 54, {0.1f, 0.1f, 0.12f, 1}, Msg("Rate this game"));
  title.bold = true;
  overlay::AddText(box, "ReviewNote", {900, 60}, {0, 140}, 32, {0.4f, 0.4f, 0.45f, 1},
                   Msg("Simulated store review: nothing is sent"));
  // The touch target only ever enlarges: 120 leaves the stars at 130 and raises the buttons from
  // 110 to 120.
  const float star = std::max(130.f, s.config.touchTarget), button = std::max(110.f, s.config.touchTarget);
  for (int i = 0; i < 5; ++i) {
    const std::string name = "ReviewStar" + std::to_string(i + 1);
    Button& b = overlay::AddButton(box, name.c_str(), {star, star}, {-300.f + 150.f * static_cast<float>(i), 10},
                                   std::to_string(i + 1), kStarOff);
    b.onClick.AddListener([i] { ReviewService::ChooseStars(i + 1); });
    s.stars[i] = b.GetComponent<Image>();
  }
  Button& submit =
      overlay::AddButton(box, "ReviewSubmitButton", {320, button}, {180, -210}, Msg("Submit"), {0.55f, 0.8f, 1, 1});
  submit.onClick.AddListener([] { ReviewService::SubmitDialog(); });
  s.submit = &submit;
  Button& notNow = overlay::AddButton(box, "ReviewNotNowButton", {320, button}, {-180, -210}, Msg("Not now"));
  notNow.onClick.AddListener([] { ReviewService::DismissDialog(); });
  s.dialog = &dialog;
}

// Submit, "Not now" and the timer all end here. The first one clears dialogOpen and later calls
// return at once, so one launch completes once and a rating is counted once.
void CloseDialog(int rating) {
  ReviewState& s = S();
  if (!s.dialogOpen) return;
  s.dialogOpen = false;
  s.dialogAutoCloseAt = -1;
  if (rating > 0) {
    ++s.submitted;
    s.lastRating = rating;
  }
  if (GameObject* d = s.dialog.get()) d->SetActive(false);
  Log(rating > 0 ? "ReviewService => review dialog closed with " + std::to_string(rating) + " stars"
                 : std::string("ReviewService => review dialog closed without a review"));
  // The flow is over either way; the store never tells which.
  AsyncOperation<int> op = s.dialogOperation;
  // The step holds its own copy of the operation, because a new launch may replace dialogOperation
  // before the step runs.
  Schedule(0, [op] { op.Complete(kReviewNoError); });
}

void OpenDialog(AsyncOperation<int> op) {
  ReviewState& s = S();
  s.dialogOpen = true;
  s.dialogOperation = op;
  // The dialog object is reused between launches, so the previous choice has to be cleared here
  // and redrawn by RefreshStars.
  s.chosenStars = 0;
  // With a limit of 5 seconds and a dialog opened at time 12, the dialog closes in the first pump
  // at 17 or later.
  s.dialogAutoCloseAt = s.config.dialogAutoCloseSeconds >= 0 ? Now() + s.config.dialogAutoCloseSeconds : -1;
  BuildDialog();
  RefreshStars();
  if (GameObject* d = s.dialog.get()) {
    d->SetActive(true);
    d->SetAsLastSibling();
  }
  Log("ReviewService => review dialog shown");
  if (!s.dialog) CloseDialog(0);  // no world to show it in
}

}  // namespace

AsyncOperation<ReviewFlowRequest> ReviewService::RequestReviewFlow() {
  ReviewState& s = S();
  ++s.requests;
  AsyncOperation<ReviewFlowRequest> op;
  // Read at the call, so a later SetConfig does not change a request that is already under way.
  const int error = s.config.requestError;
  Schedule(s.config.requestDelaySeconds, [op, error] {
    ReviewFlowRequest r;
    r.error = error;
    if (error == kReviewNoError) {
      auto info = std::make_shared<ReviewInfo>();
      info->token = S().nextToken++;
      S().issued.insert(info->token);
      r.reviewInfo = info;
    }
    op.Complete(r);
  });
  return op;
}

AsyncOperation<int> ReviewService::LaunchReviewFlow(ReviewInfoRef reviewInfo) {
  ReviewState& s = S();
  ++s.launches;
  AsyncOperation<int> op;
  int error = kReviewNoError;
  // The erase spends the token before the other checks, so a launch that then fails as busy or
  // with launchError needs a new request too. A second launch with the same information gets
  // kReviewInvalidRequest.
  if (!reviewInfo || s.issued.erase(reviewInfo->token) == 0)
    error = kReviewInvalidRequest;
  else if (s.dialogOpen)
    error = kReviewDialogBusy;
  else
    error = s.config.launchError;
  if (error != kReviewNoError || !s.config.dialog) {
    if (error == kReviewNoError) Log("ReviewService => review flow launched");
    Schedule(s.config.launchDelaySeconds, [op, error] { op.Complete(error); });
    return op;
  }
  OpenDialog(op);
  return op;
}

void ReviewService::SetConfig(const ReviewServiceConfig& config) { S().config = config; }
const ReviewServiceConfig& ReviewService::config() { return S().config; }
int ReviewService::requestCount() { return S().requests; }
int ReviewService::launchCount() { return S().launches; }
bool ReviewService::dialogOpen() { return S().dialogOpen; }
int ReviewService::lastRating() { return S().lastRating; }
int ReviewService::submittedReviews() { return S().submitted; }

void ReviewService::ChooseStars(int stars) {
  if (!S().dialogOpen || stars < 1 || stars > 5) return;
  S().chosenStars = stars;
  RefreshStars();
}

void ReviewService::SubmitDialog() {
  if (S().chosenStars > 0) CloseDialog(S().chosenStars);
}

void ReviewService::DismissDialog() { CloseDialog(0); }

GameObject* ReviewService::hostObject() {
  ReviewState& s = S();
  bool made = false;
  GameObject* g = s.steps.EnsureHost<ReviewServiceHost>("ReviewService", kCanvasSortingOrder, made);
  // The old dialog belonged to the previous host, so the reference is cleared to make BuildDialog
  // build another. The chosen stars are kept in the state and shown again.
  if (made && s.dialogOpen) {
    s.dialog = nullptr;
    BuildDialog();
    RefreshStars();
  }
  return g;
}

void ReviewService::PumpFrom(const GameObject& host) {
  ReviewState& s = S();
  if (!s.steps.BeginPump(host)) return;  // an old service object on its way out
  const double now = s.steps.lastNow();
  if (s.dialogOpen && s.dialogAutoCloseAt >= 0 && now >= s.dialogAutoCloseAt) CloseDialog(0);
  // Due steps in the order they were queued; a step may queue more (they wait a frame).
  s.steps.RunDue();
}

void ReviewServiceHost::Update() { ReviewService::PumpFrom(gameObject()); }

void ReviewService::ResetForTests() {
  if (auto& h = Holder()) {
    h->steps.DestroyHost();
    h.reset();
  }
  S();
}

}  // namespace engine
