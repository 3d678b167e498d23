// The mix stage levels a band as one: clips that carry their block powers get the one gain
// that brings the band to the loudness its members have alone, summed; everything else
// plays as it always has.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/ClipLoudness.h"
#include "engine/audio/MixStage.h"

using engine::AudioClip;
using engine::AudioClipRef;
using engine::MixStage;
namespace loudness = engine::loudness;

namespace {

constexpr int kRate = 44100;
constexpr int kLoop = kRate * 2;  // two seconds

// Seeded noise, sounding only in the first `share` of the loop: a dense or a sparse member
// of a band.
std::shared_ptr<AudioClip> Noise(uint32_t seed, double share, float level, bool band = true) {
  std::vector<float> s(kLoop);
  for (int i = 0; i < kLoop; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const bool on = i < share * kLoop;
    s[static_cast<size_t>(i)] = on ? level * static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0) : 0.f;
  }
  auto clip = AudioClip::FromFloats("noise", 1, kRate, s);
  if (band) clip->blockPowers = loudness::BlockPowers(*clip);
  return clip;
}

// Gated loudness of the left channel of a rendered loop, by the same meter the clips carry.
double LoopLufs(const std::vector<float>& stereo) {
  std::vector<float> left(stereo.size() / 2);
  for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i] / 0.70710678f;
  AudioClip c;
  c.SetFloats(left);
  const auto p = loudness::BlockPowers(c);
  return loudness::Lufs(loudness::GatedPower(p.data(), p.size()));
}

double AloneLufs(const AudioClip& c) { return loudness::Lufs(loudness::GatedPower(c.blockPowers.data(), c.blockPowers.size())); }

std::vector<float> Render(MixStage& mix, int frames, int block) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  for (int at = 0; at < frames; at += block) mix.Render(out.data() + static_cast<size_t>(at) * 2, std::min(block, frames - at));
  return out;
}

}  // namespace

TEST(BandLevel, TheMeterReadsKnownSignals) {
  // A 1 kHz sine at -6 dBFS reads -9.03 LUFS (the meter's offset cancels K-weighting's gain
  // at 1 kHz).
  std::vector<float> s(kLoop);
  for (int i = 0; i < kLoop; ++i) s[static_cast<size_t>(i)] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 1000 * i / kRate));
  AudioClip sine;
  sine.SetFloats(s);
  const auto p = loudness::BlockPowers(sine);
  ASSERT_EQ(p.size(), 20u);
  EXPECT_NEAR(loudness::Lufs(loudness::GatedPower(p.data(), p.size())), -9.03, 0.1);
  // Silence is under the absolute gate; a clip too long for a mix's room has no profile.
  AudioClip quiet;
  quiet.SetFloats(std::vector<float>(kLoop, 0.f));
  const auto q = loudness::BlockPowers(quiet);
  EXPECT_EQ(loudness::GatedPower(q.data(), q.size()), 0);
  AudioClip longClip;
  longClip.samples.assign(static_cast<size_t>(kRate) * 30, 100);
  EXPECT_TRUE(loudness::BlockPowers(longClip).empty());
}

TEST(BandLevel, ABandOfSparseAndDenseSoundsPlaysAsLoudAsItsMembersSummed) {
  // Sparse sounds are levelled over the time they sound; in a band their silences are
  // filled, so summed plainly they come out quieter than their levels say.
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<AudioClip>> members;
  };
  const Case cases[] = {
      {"sparse with dense", {Noise(1, 1.0, 0.05f), Noise(2, 0.25, 0.1f), Noise(3, 0.25, 0.1f)}},
      {"sparse, apart", {Noise(4, 0.2, 0.1f), Noise(5, 0.3, 0.1f), Noise(11, 0.1, 0.2f), Noise(12, 1.0, 0.01f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double summed = 0;
    for (const auto& m : c.members) summed += std::pow(10, (AloneLufs(*m) + 0.691) / 10);
    const double want = loudness::Lufs(summed);
    double got[2];
    for (int levelled = 0; levelled < 2; ++levelled) {
      MixStage mix(kRate);
      mix.limiterEnabled = false;
      for (const auto& m : c.members) {
        AudioClipRef clip = m;
        if (!levelled) {
          auto plain = std::make_shared<AudioClip>(*m);
          plain->blockPowers.clear();
          clip = plain;
        }
        mix.Start(clip, {}, 0);
      }
      const std::vector<float> out = Render(mix, kLoop, 512);
      // Past the band gain's first ramp.
      got[levelled] = LoopLufs(out);
    }
    EXPECT_GT(std::abs(got[0] - want), 1.0) << "a case the band level has nothing to do in";
    EXPECT_NEAR(got[1], want, 0.2);
  }
}

TEST(BandLevel, OneMemberAloneAndClipsWithoutPowersPlayAtTheirOwnGain) {
  const auto band = Noise(6, 0.25, 0.1f);
  const auto plain = Noise(6, 0.25, 0.1f, false);
  const auto effect = Noise(7, 1.0, 0.05f, false);
  MixStage a(kRate), b(kRate);
  a.Start(band, {0.8f}, 100);
  b.Start(plain, {0.8f}, 100);
  a.Start(effect, {}, 300);  // an effect over a lone member does not make a band
  b.Start(effect, {}, 300);
  EXPECT_EQ(Render(a, kLoop, 256), Render(b, kLoop, 256));
  EXPECT_EQ(a.bandGain(), 1.f);
}

TEST(BandLevel, TheBandIsWeighedOnItsFramesWhateverTheBlocksAndAgainWhenItChanges) {
  // The live mix renders 256 frames at a time and a recording larger blocks: both must give
  // the same samples, so the band's gain moves on the frames of starts and changes only.
  auto play = [](int block, float* gainAfterMute) {
    MixStage mix(kRate);
    const auto dense = Noise(8, 1.0, 0.05f), sparse = Noise(9, 0.25, 0.1f), other = Noise(10, 0.25, 0.1f);
    const MixStage::Params looping{1, 1, true};
    mix.Start(dense, looping, 37);
    mix.Start(sparse, looping, 37 + kLoop / 3);  // joins mid-loop, on its own phase
    const int v = mix.Start(other, looping, 1001);
    mix.Update(v, {0.f}, kLoop + 77);  // muted: two members left
    std::vector<float> out = Render(mix, kLoop + 77 + MixStage::kBandRamp, block);
    if (gainAfterMute) *gainAfterMute = mix.bandGain();
    std::vector<float> rest = Render(mix, kLoop, block);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  float afterMute = 0;
  const std::vector<float> whole = play(4096, &afterMute);
  EXPECT_EQ(play(256, nullptr), whole);
  EXPECT_EQ(play(333, nullptr), whole);
  EXPECT_GT(afterMute, 1.f);
  EXPECT_LE(afterMute, MixStage::kMaxBandGain);
}
