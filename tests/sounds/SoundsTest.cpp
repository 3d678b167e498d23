/*
 * Checks the synthesized audio: stage loops, single sounds, interface effects and the menu track.
 * Small helpers reduce a clip to a peak, an RMS level or a hash, or compare two clips bit for bit,
 * and the tests hold the results against bounds or recorded values. Loop lengths follow from tempo
 * and beats, and the clips must match them to the frame. The concurrency test and the fingerprints
 * together pin the samples as a function of stage and sound id, whichever thread makes them.
 */
#include "content/sounds/Sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>

#include "content/stages/StageDescription.h"

namespace {

const int kStages = static_cast<int>(stages::GameStages().size());

using engine::AudioClipRef;

float Peak(const engine::AudioClip& c) {
  float p = 0;
  // A NaN would not raise the peak, because the comparison inside std::max is false for it. That
  // is why the tests check AllFinite next to the peak.
  for (float v : c.ToFloats()) p = std::max(p, std::abs(v));
  return p;
}

double Rms(const engine::AudioClip& c) {
  double s = 0;
  for (float v : c.ToFloats()) s += static_cast<double>(v) * v;
  // The divisor is at least 1, so an empty clip gives 0 and fails the loudness checks instead of
  // dividing by zero.
  return std::sqrt(s / std::max<size_t>(1, c.samples.size()));
}

bool AllFinite(const engine::AudioClip& c) {
  for (float v : c.ToFloats())
    if (!std::isfinite(v)) return false;
  return true;
}

// FNV-1a over the stored 16-bit samples: equal only when every sample is bit-identical.
uint64_t Hash(const engine::AudioClip& c) {
  uint64_t h = 1469598103934665603ull;
  for (int16_t v : c.samples) {
    // The cast to unsigned keeps the sign bit from spreading when shifting. A sample of -2 becomes
    // 0xFFFE and is hashed as 0xFE, then 0xFF: low byte first on any machine, so the recorded
    // values do not depend on byte order.
    const auto bits = static_cast<uint16_t>(v);
    for (int k = 0; k < 2; ++k) h = (h ^ ((bits >> (8 * k)) & 0xFFu)) * 1099511628211ull;
  }
  return h;
}

bool SameSamples(const AudioClipRef& a, const AudioClipRef& b) {
  // A null clip equals nothing, not even another null. The sizes are compared before memcmp so
  // that it never reads past the shorter clip.
  return a && b && a->samples.size() == b->samples.size() &&
         std::memcmp(a->samples.data(), b->samples.data(), a->samples.size() * sizeof(int16_t)) == 0;
}

TEST(StageMusicTest, LoopLengthIsTheClockLoopRoundedToTheNearestFrame) {
  struct Case {
    int stage;
    float tempo;
    int frames;
  };
  // All four cases are 16 beats long. At 124 beats per minute that is 16 * 60 / 124 = 7.7419 s, or
  // 341419.35 frames, which rounds to 341419; the other three come out whole.
  for (const Case c : {Case{1, 120, 352800}, Case{2, 100, 423360}, Case{3, 124, 341419}, Case{4, 90, 470400}}) {
    const sounds::StageMusic& m = sounds::Stage(c.stage);
    EXPECT_EQ(m.tempo, c.tempo) << c.stage;
    EXPECT_EQ(m.loopFrames, c.frames) << c.stage;
  }
  for (int stage = 1; stage <= kStages; ++stage) {
    const sounds::StageMusic& m = sounds::Stage(stage);
    EXPECT_EQ(m.stageNumber, stage);
    EXPECT_EQ(m.beatsPerLoop, static_cast<float>(stages::GameStages()[static_cast<size_t>(stage - 1)].music.beats));
    EXPECT_DOUBLE_EQ(m.loopSeconds, m.beatsPerLoop * 60.0 / m.tempo);
    // Half a frame is the largest error that rounding to the nearest frame can leave.
    EXPECT_LE(std::abs(m.loopFrames - m.loopSeconds * sounds::kSampleRate), 0.5) << stage;
  }
  EXPECT_EQ(sounds::Stage(1).stageName, "Sunny Street");
  EXPECT_EQ(sounds::Stage(2).key, "A minor");
}

TEST(StageMusicTest, UnknownStagesAreRefused) {
  for (int bad : {0, kStages + 1, -1}) {
    EXPECT_FALSE(sounds::IsStage(bad));
    // The description of an unknown stage falls back to stage 1, while synthesis returns nothing.
    // A caller therefore can't tell from Stage() that the number was bad and has to ask IsStage().
    EXPECT_EQ(sounds::Stage(bad).stageNumber, 1);
    EXPECT_TRUE(sounds::SynthesizeStage(bad).loops.empty());
    EXPECT_FALSE(sounds::SynthesizeSound(bad, 1).loop_1);
  }
  for (int badId : {0, 21})
    EXPECT_FALSE(sounds::SynthesizeSound(1, badId).loop_2) << badId;
}

TEST(SoundInfoTest, TwentyNamedSoundsInFiveKindsAndOneDarkPerformer) {
  const sounds::Kind kinds[] = {sounds::Kind::Beat, sounds::Kind::Effect, sounds::Kind::Melody, sounds::Kind::Bass,
                                sounds::Kind::Voice};
  int darkCount = 0;
  for (int stage = 1; stage <= kStages; ++stage) {
    const auto& list = sounds::Sounds(stage);
    // This has to end the test on a mismatch: kinds[i / 4] below has five entries and would be
    // read out of bounds by a list longer than 20.
    ASSERT_EQ(list.size(), 20u);
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
      const sounds::SoundInfo& s = list[i];
      EXPECT_EQ(s.id, static_cast<int>(i) + 1);
      // Sounds come in blocks of four per kind: id 17 has i = 16, and 16 / 4 = 4 picks Voice.
      EXPECT_EQ(s.kind, kinds[i / 4]) << stage << " " << s.id;
      EXPECT_FALSE(s.name.empty());
      EXPECT_LE(s.name.size(), 14u) << s.name;  // fits under an icon
      names.insert(s.name);
      // Both conditions must hold. The same id on another stage is not dark, which is what makes
      // the total over all stages 1.
      EXPECT_EQ(s.dark, stage == stages::HorrorStage(stages::GameStages()) &&
                            s.id == stages::GameStages()[static_cast<size_t>(stage - 1)].DarkSoundId())
          << stage << " " << s.id;
      darkCount += s.dark;
    }
    EXPECT_EQ(names.size(), 20u) << "names repeat on stage " << stage;
  }
  EXPECT_EQ(darkCount, 1);
}

// One stage per test process: lengths, levels and seams of all 40 loops.
class StageLoopsTest : public testing::TestWithParam<int> {};

TEST_P(StageLoopsTest, EveryLoopIsExactAudibleWithinHeadroomAndJoinsWithoutAClick) {
  const int stage = GetParam();
  const int frames = sounds::Stage(stage).loopFrames;
  const sounds::StageSounds s = sounds::SynthesizeStage(stage);
  ASSERT_EQ(s.stageNumber, stage);
  ASSERT_EQ(s.loops.size(), 20u);
  for (int id = 1; id <= 20; ++id) {
    const sounds::SoundLoops& l = s.ForId(id);
    // Both clips are dereferenced below. SameSamples also returns false for a null clip, so
    // without this check the test that the loops differ could pass on a missing one.
    ASSERT_TRUE(l.loop_1 && l.loop_2) << id;
    const std::string where = std::to_string(stage) + "/" + std::to_string(id) + " " + sounds::Sounds(stage)[id - 1].name;
    for (const AudioClipRef& c : {l.loop_1, l.loop_2}) {
      EXPECT_EQ(c->channels, 1) << where;
      EXPECT_EQ(c->frequency, 44100) << where;
      EXPECT_EQ(c->frameCount(), frames) << where;
      EXPECT_TRUE(AllFinite(*c)) << where;
      EXPECT_LE(Peak(*c), 0.89f) << where;  // -1 dBFS; true peaks are held in LoudnessTest
      EXPECT_GT(Peak(*c), 0.05f) << where << " " << c->name;  // not silent
      EXPECT_GT(Rms(*c), 0.003) << where << " " << c->name;
    }
    EXPECT_EQ(l.loop_1->name, std::to_string(stage) + "_" + std::to_string(id) + "_loop_1");
    EXPECT_EQ(l.loop_2->name, std::to_string(stage) + "_" + std::to_string(id) + "_loop_2");
    EXPECT_FALSE(SameSamples(l.loop_1, l.loop_2)) << where << ": the two loops should differ";
    // Any loop may follow any other (loop_1 -> loop_2 -> loop_1, or a loop repeating).
    for (const AudioClipRef& a : {l.loop_1, l.loop_2})
      for (const AudioClipRef& b : {l.loop_1, l.loop_2}) {
        // The four pairs include each clip with itself, which is the case of a loop repeating. The
        // jump is measured from the last sample of one to the first of the next.
        EXPECT_LE(std::abs(a->at(a->samples.size() - 1) - b->at(0)), 1e-3f) << where;
      }
    // ... and the end is reached smoothly, not by a cut from full level.
    for (const AudioClipRef& a : {l.loop_1, l.loop_2}) {
      float tail = 0;
      // k starts at 1 because size() - 1 is the last sample. Sixteen frames are about 0.36 ms at
      // 44100 Hz, enough to tell a fade from a single zero sample at the end.
      for (size_t k = 1; k <= 16; ++k) tail = std::max(tail, std::abs(a->at(a->samples.size() - k)));
      EXPECT_LE(tail, 0.01f) << where;
    }
  }
}

// Range leaves out its upper end, so + 1 is needed to reach the last stage.
INSTANTIATE_TEST_SUITE_P(AllStages, StageLoopsTest, testing::Range(1, kStages + 1));

TEST(SynthesisTest, ConcurrentRunsGiveIdenticalSamplesAndReportProgress) {
  // Two workers synthesize the same stage at once while this thread watches the progress.
  std::atomic<float> progressA{0}, progressB{0};
  sounds::StageSounds a, b;
  // Each thread writes its own result and its own progress value. The results are plain objects,
  // so they may be read here only after the joins.
  std::thread ta([&] { a = sounds::SynthesizeStage(3, &progressA); });
  std::thread tb([&] { b = sounds::SynthesizeStage(3, &progressB); });
  float last = 0;
  bool monotonic = true;
  // The number of polls is bounded, so a progress value that never reaches 1 can't hang this loop.
  // It may also end before the work is done, which is why the final values are checked after the
  // joins.
  for (int i = 0; i < 2000 && progressA.load() < 1; ++i) {
    const float p = progressA.load();
    monotonic = monotonic && p >= last;
    last = p;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ta.join();
  tb.join();
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(progressA.load(), 1.f);
  EXPECT_EQ(progressB.load(), 1.f);
  ASSERT_EQ(a.loops.size(), 20u);
  ASSERT_EQ(b.loops.size(), 20u);
  for (int id = 1; id <= 20; ++id) {
    EXPECT_TRUE(SameSamples(a.ForId(id).loop_1, b.ForId(id).loop_1)) << id;
    EXPECT_TRUE(SameSamples(a.ForId(id).loop_2, b.ForId(id).loop_2)) << id;
  }
  // A sound made on its own equals the one made with its stage: no state carries over.
  EXPECT_TRUE(SameSamples(sounds::SynthesizeSound(3, 12).loop_2, a.ForId(12).loop_2));
}

TEST(SynthesisTest, SamplesMatchTheRecordedFingerprints) {
  // Guards "same samples on every machine": a math-library call, a fused multiply-add or a
  // seed from the clock changes these. After an intended change to a sound, record the new
  // values printed here.
  struct Case {
    int stage, id;
    uint64_t loop1, loop2;
  };
  const Case cases[] = {
      {1, 1, 0xd12c2f3a1c270e37ull, 0x3eeadfdae5b18c8full},
      {2, 20, 0x1d9e7ca6eecd5282ull, 0x6a3971be19e22429ull},
      {3, 17, 0x8cba0ed9c29c7100ull, 0x7ac841525e9d94e1ull},
  };
  // Each sound is made alone through SynthesizeSound, so a changed fingerprint can be traced to
  // one stage and id.
  for (const Case& c : cases) {
    const sounds::SoundLoops l = sounds::SynthesizeSound(c.stage, c.id);
    EXPECT_EQ(Hash(*l.loop_1), c.loop1) << c.stage << "/" << c.id << " loop_1: 0x" << std::hex << Hash(*l.loop_1);
    EXPECT_EQ(Hash(*l.loop_2), c.loop2) << c.stage << "/" << c.id << " loop_2: 0x" << std::hex << Hash(*l.loop_2);
  }
  EXPECT_EQ(Hash(*sounds::MenuMusic()), 0xf36aae4853be6a99ull) << "menu: 0x" << std::hex << Hash(*sounds::MenuMusic());
}

TEST(EffectsTest, InterfaceSoundsAreShortAudibleAndEndInSilence) {
  std::set<std::string> names;
  for (sounds::EffectKind k : sounds::kAllEffects) {
    const AudioClipRef c = sounds::Effect(k);
    ASSERT_TRUE(c);
    names.insert(c->name);
    EXPECT_EQ(c->name, sounds::EffectName(k));
    EXPECT_TRUE(AllFinite(*c)) << c->name;
    EXPECT_LE(Peak(*c), 0.89f) << c->name;  // -1 dBFS
    EXPECT_GT(Peak(*c), 0.05f) << c->name;
    // 1000 frames are about 23 ms at 44100 Hz; anything shorter would hardly be heard as more than
    // a click.
    EXPECT_GT(c->frameCount(), 1000) << c->name;
    EXPECT_LT(c->length(), 2.f) << c->name;
    EXPECT_LE(std::abs(c->at(0)), 0.01f) << c->name;
    // The bound is ten times tighter at the end than at the start, since a clip that stops away
    // from zero clicks.
    EXPECT_LE(std::abs(c->at(c->samples.size() - 1)), 1e-3f) << c->name;
  }
  // The set drops duplicates, so this also fails when two effects share a name.
  EXPECT_EQ(names.size(), 5u);
}

TEST(EffectsTest, MenuMusicIsSixteenSecondsAndLoopsOnItself) {
  const AudioClipRef m = sounds::MenuMusic();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, sounds::kMenuMusicName);
  EXPECT_EQ(m->frameCount(), 16 * 44100);
  EXPECT_TRUE(AllFinite(*m));
  EXPECT_LE(Peak(*m), 0.89f);
  EXPECT_GT(Rms(*m), 0.02);
  // The wrap from the end to the start is no bigger a step than the music takes anyway.
  float biggest = 0;
  // The largest step between neighbouring samples serves as the scale for the wrap, so the limit
  // follows the music's own level and brightness.
  for (size_t i = 1; i < m->samples.size(); ++i) biggest = std::max(biggest, std::abs(m->at(i) - m->at(i - 1)));
  const float wrap = std::abs(m->at(0) - m->at(m->samples.size() - 1));
  EXPECT_LE(wrap, biggest * 0.5f);
  EXPECT_GT(std::abs(m->at(0)), 1e-4f) << "sound carries across the wrap, not a fade";
}

}  // namespace
