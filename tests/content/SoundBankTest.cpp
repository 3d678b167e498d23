// The sound bank: the interface sounds first, the stage in play ahead of a guess, one stage
// let go once the next is complete. Sliced banks run exactly one sound per PrepareSlice(0),
// so the order of the work can be read off slice by slice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "content/SoundBank.h"

namespace {

using content::SoundBank;

const int kStages = static_cast<int>(stages::GameStages().size());
constexpr int kInterfaceSounds = static_cast<int>(std::size(sounds::kAllEffects)) + 1;

bool SameClip(const engine::AudioClipRef& a, const engine::AudioClipRef& b) {
  return a && b && a->channels == b->channels && a->frequency == b->frequency && a->samples == b->samples;
}

void Slices(SoundBank& bank, int n) {
  for (int k = 0; k < n; ++k) bank.PrepareSlice(0);
}

TEST(SoundBank, InterfaceFirstThenTheStageInPlayAheadOfAGuess) {
  SoundBank bank;
  bank.StartSliced();
  bank.Start();  // a second start does nothing: no workers join in
  bank.Use(2);
  bank.Prefetch(3);  // e.g. the horror icon pointed at: a guess made while a stage is in play
  EXPECT_EQ(bank.stageInUse(), 2);

  float last = bank.progress();
  for (int k = 0; k < kInterfaceSounds; ++k) {
    EXPECT_FALSE(bank.InterfaceReady()) << "slice " << k;
    bank.PrepareSlice(0);  // no time to spare: still one sound
    EXPECT_GT(bank.progress(), last) << "slice " << k;
    last = bank.progress();
  }
  EXPECT_TRUE(bank.InterfaceReady());
  EXPECT_TRUE(bank.StagesHeld().empty()) << "no stage sound before the interface sounds";
  for (sounds::EffectKind kind : sounds::kAllEffects) EXPECT_NE(bank.Effect(kind), nullptr);
  EXPECT_NE(bank.MenuMusic(), nullptr);

  for (int k = 0; k < sounds::kSoundsPerStage; ++k) {
    EXPECT_FALSE(bank.ready()) << "slice " << k;
    bank.PrepareSlice(0);
    EXPECT_EQ(bank.StagesHeld(), std::vector<int>{2}) << "the guess waits behind the stage in play";
    EXPECT_GE(bank.progress(), last);
    last = bank.progress();
  }
  EXPECT_TRUE(bank.ready());
  EXPECT_EQ(bank.progress(), 1.f);
  EXPECT_TRUE(bank.StageReady(2));
  for (int id = 1; id <= sounds::kSoundsPerStage; ++id) {
    sounds::SoundLoops got = bank.Loops(2, id);
    EXPECT_TRUE(got.loop_1 && got.loop_2) << id;
  }
  // The same samples as made directly, whoever makes them.
  EXPECT_TRUE(SameClip(bank.Loops(2, 7).loop_2, sounds::SynthesizeSound(2, 7).loop_2));

  bank.PrepareSlice(0);
  EXPECT_EQ(bank.StagesHeld(), (std::vector<int>{2, 3})) << "then the guess";
  EXPECT_FALSE(bank.StageReady(3));
}

TEST(SoundBank, AGuessTakenKeepsWhatItMadeAndOneNotTakenIsDropped) {
  SoundBank bank;
  bank.StartSliced();
  bank.Prefetch(4);
  Slices(bank, kInterfaceSounds + 5);
  bank.Prefetch(4);  // the same guess again: nothing is lost
  bank.Prefetch(1);  // another guess in its place
  bank.Prefetch(4);
  Slices(bank, 3);
  EXPECT_EQ(bank.StagesHeld(), std::vector<int>{4});
  bank.Use(4);
  // 20 - 3 sounds: the five made before the other guess were dropped with it.
  int slices = 0;
  while (!bank.ready() && slices < 100) {
    bank.PrepareSlice(0);
    ++slices;
  }
  EXPECT_EQ(slices, sounds::kSoundsPerStage - 3);
  EXPECT_TRUE(bank.StageReady(4));
  EXPECT_EQ(bank.StagesHeld(), std::vector<int>{4});
}

TEST(SoundBank, TheStageReplacedIsLetGoAndTheStageLeftIsTheNextGuess) {
  SoundBank bank;
  bank.StartSliced();
  bank.Use(3);
  bank.Wait();  // sliced: the rest is made here
  ASSERT_TRUE(bank.ready());
  std::weak_ptr<const engine::AudioClip> old = bank.Loops(3, 1).loop_1;
  engine::AudioClipRef heldByAPerformer = bank.Loops(3, 2).loop_2;

  bank.Use(1);
  EXPECT_FALSE(bank.ready());
  EXPECT_TRUE(old.expired()) << "the bank holds one stage in play";
  EXPECT_FALSE(bank.Loops(3, 1).loop_1);
  EXPECT_EQ(heldByAPerformer.use_count(), 1) << "a sound still playing stays with whoever holds it";
  bank.Wait();
  EXPECT_EQ(bank.StagesHeld(), std::vector<int>{1});

  // Back at the menu: nothing to wait for, and the stage left is kept as the guess.
  bank.Leave(2);  // not the stage in play: nothing happens
  EXPECT_EQ(bank.stageInUse(), 1);
  bank.Leave(1);
  EXPECT_EQ(bank.stageInUse(), 0);
  EXPECT_TRUE(bank.ready());
  bank.Use(1);
  EXPECT_TRUE(bank.ready()) << "chosen again: nothing to make";
  bank.Leave(1);
  old = bank.Loops(1, 5).loop_1;
  bank.Prefetch(4);  // another card pointed at takes its place
  EXPECT_TRUE(old.expired());
  EXPECT_TRUE(bank.StagesHeld().empty());
}

TEST(SoundBank, ThreadsMakeAStageAndAQuitWithWorkQueuedEndsAtOnce) {
  auto bank = std::make_unique<SoundBank>();
  bank->Start(3);
  bank->Use(1);
  bank->Wait();
  ASSERT_TRUE(bank->ready());
  for (int id = 1; id <= sounds::kSoundsPerStage; ++id) EXPECT_TRUE(bank->Loops(1, id).loop_2) << id;
  EXPECT_NE(bank->MenuMusic(), nullptr);
  bank->Prefetch(2);
  bank->Use(4);
  bank.reset();  // joins the workers: what is queued is not made
}

// A player flicking between cards and stages while the workers run: a sound being made when
// its stage is asked for again is queued again, and must not count twice, so a stage is
// ready only with all of its sounds.
TEST(SoundBank, ChangesOfMindWhileWorkersRunLeaveACompleteStage) {
  SoundBank bank;
  bank.Start(4);
  bank.Wait();  // the menu's sounds
  bank.Prefetch(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the workers take up stage 3
  bank.Use(3);  // the guess taken while four of its sounds are being made
  bank.Wait();
  ASSERT_TRUE(bank.StageReady(3));
  for (int id = 1; id <= sounds::kSoundsPerStage; ++id) {
    sounds::SoundLoops got = bank.Loops(3, id);
    EXPECT_TRUE(got.loop_1 && got.loop_2) << id;
  }

  for (int k = 0; k < 24; ++k) {
    const int stage = k % kStages + 1;
    bank.Prefetch(stage);
    if (k % 3 == 0) bank.Use(stage % kStages + 1);
    if (k % 5 == 0) bank.Leave(bank.stageInUse());
    if (k % 7 == 0) bank.Use(stage);
  }
  bank.Use(2);
  bank.Wait();
  for (int id = 1; id <= sounds::kSoundsPerStage; ++id) EXPECT_TRUE(bank.Loops(2, id).loop_1) << id;
  EXPECT_LE(bank.StagesHeld().size(), 2u);
}

TEST(SoundBank, NotStartedMakesWhatIsWaitedForOnTheCallingThread) {
  SoundBank bank;
  EXPECT_FALSE(bank.ready());
  bank.PrepareSlice(1);  // not sliced: does nothing
  EXPECT_FALSE(bank.InterfaceReady());
  bank.Wait();
  EXPECT_TRUE(bank.ready());
  EXPECT_TRUE(bank.StagesHeld().empty());
}

TEST(SoundBank, UnknownStagesAndIdsGiveNothing) {
  SoundBank bank;
  bank.StartSliced();
  for (int stage : {0, -1, kStages + 1, 999}) {
    bank.Use(stage);
    bank.Prefetch(stage);
    EXPECT_FALSE(bank.Loops(stage, 1).loop_1) << stage;
    EXPECT_FALSE(bank.StageReady(stage)) << stage;
  }
  EXPECT_EQ(bank.stageInUse(), 0);
  for (int id : {0, -3, sounds::kSoundsPerStage + 1}) EXPECT_FALSE(bank.Loops(1, id).loop_1) << id;
  EXPECT_EQ(bank.Effect(sounds::EffectKind::Click), nullptr) << "nothing before it is made";
}

}  // namespace

// Made elsewhere (the browser's worker): jobs go out in the bank's order, each once, and what
// comes back is taken once; a stray or empty delivery changes nothing.
TEST(SoundBank, JobsMadeOutsideGoOutInOrderAndComeBackOnce) {
  SoundBank bank;
  bank.StartOutside();
  bank.Use(3);
  bank.Prefetch(4);
  std::vector<SoundBank::Ticket> taken;
  for (SoundBank::Ticket t; bank.TakeJob(t);) taken.push_back(t);
  ASSERT_EQ(taken.size(), static_cast<size_t>(kInterfaceSounds + 2 * sounds::kSoundsPerStage));
  for (int k = 0; k < kInterfaceSounds; ++k) EXPECT_EQ(taken[static_cast<size_t>(k)].stage, 0) << k;
  std::vector<int> ids;
  for (int k = 0; k < sounds::kSoundsPerStage; ++k) {
    const SoundBank::Ticket in = taken[static_cast<size_t>(kInterfaceSounds + k)];
    const SoundBank::Ticket guess = taken[static_cast<size_t>(kInterfaceSounds + sounds::kSoundsPerStage + k)];
    EXPECT_EQ(in.stage, 3) << k;
    EXPECT_EQ(guess.stage, 4) << k;
    ids.push_back(in.index);
  }
  std::sort(ids.begin(), ids.end());
  for (int id = 1; id <= sounds::kSoundsPerStage; ++id) EXPECT_EQ(ids[static_cast<size_t>(id - 1)], id);
  EXPECT_EQ(bank.jobsOutside(), taken.size());

  auto tiny = [] { return engine::AudioClip::FromFloats("tiny", 1, 44100, std::vector<float>(16, 0.25f)); };
  bank.Deliver({3, 1}, {});                // empty: the job stays out
  bank.Deliver({2, 1}, {tiny(), tiny()});  // never asked for
  EXPECT_EQ(bank.jobsOutside(), taken.size());
  EXPECT_TRUE(bank.StagesHeld().empty());

  const SoundBank::Ticket made{3, 6};
  for (const SoundBank::Ticket& t : taken) {
    if (t.stage == 4) continue;
    if (t.stage == 3 && t.index == made.index) {
      bank.Deliver(t, SoundBank::Make(t));
    } else {
      bank.Deliver(t, {tiny(), t.stage ? tiny() : nullptr});
    }
  }
  EXPECT_TRUE(bank.ready());
  EXPECT_FALSE(bank.StageReady(4));
  EXPECT_EQ(bank.jobsOutside(), static_cast<size_t>(sounds::kSoundsPerStage));
  const float progress = bank.progress();
  bank.Deliver({3, 1}, {tiny(), tiny()});  // a second time
  EXPECT_EQ(bank.progress(), progress);
  EXPECT_EQ(bank.Loops(3, 1).loop_1->frameCount(), 16);
  EXPECT_TRUE(SameClip(bank.Loops(3, made.index).loop_2, sounds::SynthesizeSound(3, made.index).loop_2));
  EXPECT_NE(bank.MenuMusic(), nullptr);
}
