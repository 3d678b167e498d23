#include "content/TakeRecorder.h"

#include <cmath>
#include <ctime>

#include "content/MixSaver.h"
#include "content/MixShelf.h"
#include "content/MyMixesPanel.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Limiter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Translations.h"
#include "engine/platform/Notice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/KeyboardNavigation.h"
#include "game/flow/GameManager.h"
#include "game/flow/MixCodePlayer.h"
#include "game/stage/Conductor.h"
#include "game/stage/Stage.h"

namespace content {

namespace {
int Rate() { return engine::AudioBackend::Current().ClockRate(); }
}  // namespace

long long TakeRecorder::Now() const { return std::llround(engine::AudioSource::ClockTime() * Rate()); }

long long TakeRecorder::BoundaryAfter(long long frame) const {
  if (!gridKnown_ || gridLoop_ <= 0 || frame <= gridOrigin_) return gridKnown_ ? std::max(frame, gridOrigin_) : frame;
  const long long k = (frame - gridOrigin_ + gridLoop_ - 1) / gridLoop_;
  return gridOrigin_ + k * gridLoop_;
}

// The clock's boundaries as output frames, kept while its stage lives.
void TakeRecorder::Track(Stage* stage) {
  Conductor* clock = stage ? stage->GetConductor() : nullptr;
  if (!clock || !clock->isPlaying) {
    // A running take keeps the beat it started on: leaving ends it on that beat's boundary.
    if (stage && !take_) gridKnown_ = false;
    return;
  }
  gridOrigin_ = std::llround(clock->LoopStartTime() * Rate());
  gridLoop_ = std::llround(engine::AudioSource::SnapToClock(clock->LoopLength()) * Rate());
  gridKnown_ = gridLoop_ > 0;
}

void TakeRecorder::Toggle() {
  if (take_) {
    RequestEnd("the record button");
    return;
  }
  GameManager* gm = GameManager::Instance();
  if (Stage* stage = gm ? gm->CurrentStage() : nullptr) Begin(*stage);
}

void TakeRecorder::Begin(Stage& stage) {
  engine::AudioBackend& out = engine::AudioBackend::Current();
  if (!out.CanTap()) {
    engine::Notice::Show(engine::Msg("A take needs a sound output, and there is none"));
    return;
  }
  GameManager* gm = GameManager::Instance();
  stageNumber_ = gm ? gm->CurrentStageNumber() : 0;
  stageName_ = stage.stageName;
  Track(&stage);
  // Where the blocks come on the device's own thread, a writer thread drains the ring; where
  // they come on the game thread (the mix rendered in step with game time, or sent back by
  // the browser's worklet), it does.
  writerThread_ = !out.TapsOnGameThread();
  const std::string where = folder.empty() ? MixSaver::Folder() : folder;
  // Where the shelf is bounded, the take must end before it would pass the bound.
  roomFrames_ = -1;
  if (const uint64_t budget = ShelfBudget(gameObject().world()); budget > 0) {
    const uint64_t used = MixShelf(where).UsedBytes() + 4096;
    roomFrames_ = used < budget ? static_cast<long long>((budget - used) / (2 * sizeof(int16_t))) : 0;
    if (roomFrames_ < 2LL * Rate()) {
      engine::Notice::Show(engine::Msg("My mixes is full: delete a mix there to record another"), 6);
      return;
    }
  }
  auto take = std::make_unique<Take>(where, Rate(), kRingSeconds, writerThread_);
  MixTag tag;
  tag.stage = stageNumber_;
  tag.sampleRate = static_cast<uint32_t>(Rate());
  // The band the take begins with: its code rebuilds the start of the performance.
  if (MixCode code; MixCodePlayer::Capture(stage, stageNumber_, code)) tag.code = code.Encode();
  std::tm local{};
  const std::time_t when = std::time(nullptr);
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  std::string error;
  if (!take->Open(tag, stageName_ + " take", stageName_ + " take " + stamp, error)) {
    engine::Notice::Show(engine::Format(engine::Tr("The take could not start: {0}"), error));
    return;
  }
  // What is heard of a boundary comes out of the limiter its latency later.
  const long long start = BoundaryAfter(Now()) + engine::Limiter::kLatency;
  take->SetStart(start);
  out.SetBlockTap(take.get());
  take_ = std::move(take);
  overrunTold_ = false;
  runningTold_ = false;
  engine::Log(engine::Format("TakeRecorder => take starts at output frame {0}", start));
}

void TakeRecorder::RequestEnd(const char* why) {
  if (!take_ || take_->end() != Take::kOpen) return;
  // The boundary after this moment (never one already begun), or now when no clock runs.
  const long long now = Now();
  const long long end = std::max(take_->start(), BoundaryAfter(now + 1) + engine::Limiter::kLatency);
  take_->SetEnd(end);
  engine::Log(engine::Format("TakeRecorder => take ends at output frame {0} ({1})", end, std::string(why)));
}

void TakeRecorder::Close() {
  engine::AudioBackend::Current().SetBlockTap(nullptr);
  const bool overrun = take_->overrun();
  const std::string path = take_->Finish(static_cast<uint32_t>(stageNumber_));
  const double seconds = static_cast<double>(take_->taken()) / Rate();
  take_.reset();
  if (path.empty()) {
    engine::Notice::Show(engine::Msg("The take could not be saved"));
    return;
  }
  engine::Log(engine::Format("TakeRecorder => {0} s to {1}", seconds, path));
  engine::Notice::Show(engine::Format(engine::Tr(overrun ? engine::Msg("The take ended early (the disk fell behind); saved to {0}")
                                                       : engine::Msg("Take saved to {0}")),
                                      MixSaver::ShownPath(path)),
                       6);
}

void TakeRecorder::ShowControls(Stage* stage) {
  TakeControls* controls = stage ? stage->GetComponent<TakeControls>() : nullptr;
  if (controls && controls != wired_.get()) {
    wired_ = controls;
    if (engine::Button* b = controls->recordButton.get()) b->onClick.AddListener(this, &TakeRecorder::Toggle);
  }
  if (!controls) return;
  if (engine::GameObject* dot = controls->indicator.get()) dot->SetActive(static_cast<bool>(take_));
  if (!take_) {
    shown_ = -1;
    return;
  }
  engine::Text* t = controls->timeText.get();
  const long long got = take_->taken();
  const long long second = std::llround(static_cast<double>(got) / Rate());
  // The text changes once a second at most: no new text, layout or drawing in between.
  const long long shown = got == 0 ? 0 : 1 + second * 2 + (ending() ? 1 : 0);
  if (!t || shown == shown_) return;
  shown_ = shown;
  const std::string time = LengthLabel(static_cast<double>(got) / Rate());
  if (got == 0) t->text = "REC  " + engine::Tr(engine::Msg("on the beat"));
  else if (ending()) t->text = "REC " + time + "  " + engine::Tr(engine::Msg("ends on the beat"));
  else t->text = "REC " + time;
}

void TakeRecorder::Update() {
  GameManager* gm = GameManager::Instance();
  Stage* stage = gm ? gm->CurrentStage() : nullptr;
  Track(stage);
  ShowControls(stage);
  // The key is the button: it works where a tap on it would.
  if (TakeControls* c = wired_.get(); c && engine::Input::GetKeyDown("R")) {
    engine::Button* b = c->recordButton.get();
    if (b && engine::KeyboardNavigation::Reachable(gameObject().world(), b->gameObject()))
      engine::KeyboardNavigation::Click(gameObject().world(), b->gameObject());
  }
  if (!take_) return;
  if (!writerThread_) take_->Drain();
  if (!runningTold_ && take_->taken() > 0) {
    runningTold_ = true;
    engine::Log("TakeRecorder => the take runs");
  }
  if (!stage) RequestEnd("the stage was left");
  if (take_->end() == Take::kOpen && Now() - take_->start() >= static_cast<long long>(kMaxSeconds * Rate()))
    RequestEnd("ten minutes");
  // The end waits for a boundary: a loop and a second to spare.
  if (roomFrames_ >= 0 && take_->end() == Take::kOpen && take_->taken() + gridLoop_ + Rate() >= roomFrames_)
    RequestEnd("the shelf is full");
  if (take_->overrun() && !overrunTold_) {
    overrunTold_ = true;
    engine::LogWarning("TakeRecorder => the ring overran: the take ends here");
  }
  if (take_->Done()) Close();
}

void TakeRecorder::OnDestroy() {
  if (!take_) return;
  // Quitting: what was taken is kept.
  take_->SetEnd(take_->reached());
  Close();
}

}  // namespace content
