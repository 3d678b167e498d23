// The sound bank prepared a slice at a time (builds without threads): the same sounds as
// the workers make, published only once the last slice is done.
#include <gtest/gtest.h>

#include "content/SoundBank.h"

namespace {

bool SameClip(const engine::AudioClipRef& a, const engine::AudioClipRef& b) {
  return a && b && a->channels == b->channels && a->frequency == b->frequency && a->samples == b->samples;
}

TEST(SoundBankSliced, OneSoundPerSliceThenTheSameBankAsThreads) {
  content::SoundBank bank;
  bank.StartSliced();
  bank.Start();  // a second start does nothing: no workers join in
  constexpr int kSlices = sounds::kStageCount * sounds::kSoundsPerStage + 1;  // + interface sounds
  float last = bank.progress();
  for (int k = 0; k < kSlices - 1; ++k) {
    bank.PrepareSlice(0);  // no time to spare: still one sound
    ASSERT_FALSE(bank.ready()) << "slice " << k;
    EXPECT_FALSE(bank.Loops(1, 1).loop_1) << "lookups stay empty until everything is ready";
    EXPECT_GT(bank.progress(), last) << "slice " << k;
    last = bank.progress();
  }
  EXPECT_EQ(bank.MenuMusic(), nullptr);
  bank.PrepareSlice(0);
  ASSERT_TRUE(bank.ready());
  EXPECT_EQ(bank.progress(), 1.f);
  bank.PrepareSlice(1);  // nothing left: harmless

  for (auto [stage, id] : {std::pair{1, 1}, {2, sounds::kDarkSoundId}, {4, sounds::kSoundsPerStage}}) {
    sounds::SoundLoops want = sounds::SynthesizeSound(stage, id);
    sounds::SoundLoops got = bank.Loops(stage, id);
    EXPECT_TRUE(SameClip(got.loop_1, want.loop_1)) << stage << "_" << id;
    EXPECT_TRUE(SameClip(got.loop_2, want.loop_2)) << stage << "_" << id;
  }
  for (sounds::EffectKind kind : sounds::kAllEffects) EXPECT_NE(bank.Effect(kind), nullptr);
  EXPECT_NE(bank.MenuMusic(), nullptr);
}

TEST(SoundBankSliced, WaitFinishesWhatTheSlicesLeft) {
  content::SoundBank bank;
  bank.StartSliced();
  bank.PrepareSlice(0);
  bank.Wait();
  ASSERT_TRUE(bank.ready());
  EXPECT_TRUE(bank.Loops(3, 7).loop_1);
  EXPECT_NE(bank.Effect(sounds::EffectKind::Click), nullptr);
}

}  // namespace
