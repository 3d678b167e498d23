// The mix stage on its own: voices on their scheduled frame, changes on theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioTestUtil.h"
#include "engine/audio/MixStage.h"
#include "engine/audio/OfflineMix.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/OpenAlBackend.h"

using engine::MixStage;

namespace {

// One over the square root of two, the factor at which a mono clip's sample reaches the left
// channel. Expected outputs here are therefore clip level times kMono: a clip at 0.5 comes out at
// about 0.354.
constexpr float kMono = 0.70710678f;

// A mono clip whose frame i is a distinct level, so any shift shows.
engine::AudioClipRef Ramp(int frames, int rate = 44100, float from = 0.1f) {
  // With the defaults the levels climb from 0.1 to just under 0.4. A caller's `from` must keep the
  // range off zero, as -0.4 does (it ends just under -0.1), because the tests read an exact zero
  // as silence.
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = from + 0.3f * static_cast<float>(i) / frames;
  return engine::AudioClip::FromFloats("ramp", 1, rate, s);
}

// A mix plus what it has rendered so far. The limiter is off because it delays its output by its
// latency; without it, index i of `out` is mix frame i and can be compared with the clip directly.
struct Stage {
  MixStage mix{44100};
  std::vector<float> out;  // left channel of everything rendered
  Stage() { mix.limiterEnabled = false; }
  // Appends to `out`, so successive calls continue one timeline. The last block is cut to what
  // remains: 7000 frames in blocks of 64 make 109 full blocks and one of 24.
  void Render(int frames, int block) {
    std::vector<float> buf(static_cast<size_t>(block) * 2);
    for (int done = 0; done < frames; done += block) {
      const int n = std::min(block, frames - done);
      mix.Render(buf.data(), n);
      for (int i = 0; i < n; ++i) out.push_back(buf[static_cast<size_t>(i) * 2]);
    }
  }
  long long FirstSounding() const {
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i] != 0) return static_cast<long long>(i);
    return -1;
  }
};

}  // namespace

// The start frames are picked against the block edges: 1024 opens the third block of 512, 1023 is
// the last frame of the second, and 1000 lies 40 frames into a block of 64. A start rounded to a
// block would miss the expected frame in the last two of these.
TEST(MixStage, AVoiceBeginsOnItsFrameWhateverTheBlocks) {
  struct Case {
    long long start;
    int block;
  } cases[] = {{0, 64}, {1000, 64}, {1024, 512}, {1023, 512}, {5000, 735}, {777, 1}};
  const auto clip = Ramp(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", blocks of " << c.block);
    Stage s;
    s.mix.Start(clip, {}, c.start);
    s.Render(7000, c.block);
    ASSERT_EQ(s.FirstSounding(), c.start);
    for (int i = 0; i < 300; ++i) ASSERT_FLOAT_EQ(s.out[static_cast<size_t>(c.start + i)], clip->at(i) * kMono) << i;
    EXPECT_EQ(s.out[static_cast<size_t>(c.start + 300)], 0.f);  // ends on its last frame
  }
}

TEST(MixStage, ALateVoiceStartsAsFarIntoItsClipAsItWouldBe) {
  Stage s;
  const auto clip = Ramp(2000);
  s.Render(1000, 256);
  s.mix.Start(clip, {}, 700);  // 300 frames already rendered without it
  s.Render(2000, 256);
  EXPECT_EQ(s.out[999], 0.f);
  // Output frame 1000 must play clip frame 300, not frame 0. The end stays where the schedule put
  // it, at 700 + 2000 = 2700, so lateness costs the beginning of the clip and never moves its end.
  for (int i = 1000; i < 2700; ++i) ASSERT_FLOAT_EQ(s.out[static_cast<size_t>(i)], clip->at(i - 700) * kMono) << i;
  EXPECT_EQ(s.out[2700], 0.f);
}

TEST(MixStage, LoopsScheduledBackToBackJoinWithoutGapOrOverlap) {
  Stage s;
  // The two clips have opposite signs and no zero in them, so a gap at a join would show as 0 and
  // an overlap as a sum that matches neither clip.
  const auto a = Ramp(1500, 44100, 0.1f), b = Ramp(1500, 44100, -0.4f);
  s.mix.Start(a, {}, 100);
  s.mix.Start(b, {}, 1600);
  s.mix.Start(a, {}, 3100);
  s.Render(5000, 333);
  for (int i = 0; i < 4500; ++i) {
    const long long f = 100 + i;
    const auto& clip = i < 1500 || i >= 3000 ? a : b;
    ASSERT_FLOAT_EQ(s.out[static_cast<size_t>(f)], clip->at(i % 1500) * kMono) << f;
  }
}

// The changes are queued with their frames before anything is rendered, so the mix has to apply
// each one inside a block: with blocks of 512, frame 2000 is 464 frames into its block.
TEST(MixStage, ChangesTakeEffectOnTheirFrame) {
  Stage s;
  const auto clip = engine::AudioClip::FromFloats("dc", 1, 44100, std::vector<float>(10000, 0.5f));
  const int held = s.mix.Start(clip, {}, 0);
  const int stopped = s.mix.Start(clip, {}, 0);
  s.mix.Update(held, {0.5f, 1, false}, 3000);  // glides down from 3000
  s.mix.Stop(stopped, 2000);                   // its last frame is 1999
  s.mix.SetPaused(held, true, 6000);
  s.mix.SetPaused(held, false, 7000);
  EXPECT_FALSE(s.mix.IsPlaying(stopped, 0));  // the game sees it gone at once
  s.Render(20000, 512);
  const float one = 0.5f * kMono;
  EXPECT_FLOAT_EQ(s.out[1999], 2 * one);
  EXPECT_FLOAT_EQ(s.out[2000], one);
  EXPECT_FLOAT_EQ(s.out[2999], one);
  // The new gain is approached rather than jumped to: already below the old level at 3000, still
  // above the new one at 3010, and there by 3100.
  EXPECT_LT(s.out[3000], one);
  EXPECT_GT(s.out[3010], 0.5f * one);
  EXPECT_FLOAT_EQ(s.out[3100], 0.5f * one);
  EXPECT_EQ(s.out[6500], 0.f);  // paused
  // Resumed where it stopped: 6000 clip frames played, 4000 left.
  EXPECT_FLOAT_EQ(s.out[10999], 0.5f * one);
  EXPECT_EQ(s.out[11000], 0.f);
  // The stopped voice has been let go, but the one that ran out at 11000 is still counted.
  EXPECT_EQ(s.mix.voiceCount(), 1u);
}

TEST(MixStage, PitchAndClipRateSetHowFastTheClipIsRead) {
  struct Case {
    int clipRate;
    float pitch;
    long long sounding;  // output frames
  } cases[] = {{44100, 1, 4410}, {44100, 2, 2205}, {22050, 1, 8820}, {44100, 0.5f, 8820}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clipRate << " Hz at pitch " << c.pitch);
    Stage s;
    const auto clip = Ramp(4410, c.clipRate);
    const int v = s.mix.Start(clip, {1, c.pitch, false}, 0);
    // Asked before anything is rendered, so the answer has to come from the start frame, clip
    // length and reading speed. The frame just before the end is left unchecked here; the rendered
    // output below covers it.
    EXPECT_TRUE(s.mix.IsPlaying(v, c.sounding - 2));
    EXPECT_FALSE(s.mix.IsPlaying(v, c.sounding));
    s.Render(12000, 1000);
    EXPECT_NE(s.out[static_cast<size_t>(c.sounding - 1)], 0.f);
    EXPECT_EQ(s.out[static_cast<size_t>(c.sounding)], 0.f);
    // Position is in seconds of the clip, not of output. At pitch 2 the halfway frame 2205 / 2
    // truncates to 1102, which is clip frame 2204 instead of 2205, about 0.00002 s short and
    // within the tolerance.
    EXPECT_NEAR(s.mix.Position(v, c.sounding / 2), 0.5 * 4410 / c.clipRate, 1e-4);  // half way
  }
}

TEST(OfflineMix, RendersWhatTheLiveOutputPlaysWithoutTouchingIt) {
  auto live = engine::OpenAlBackend::Open(engine::OpenAlBackend::Mode::Loopback);
  live->SetRecording(true);
  audiotest::InstalledBackend installed(live.get());
  engine::World w;
  auto& g = w.CreateObject("Band");
  auto& a = g.AddComponent<engine::AudioSource>();
  auto& b = g.AddComponent<engine::AudioSource>();
  const auto loopA = Ramp(30000), loopB = Ramp(20000, 44100, -0.35f);
  a.clip = loopA;
  b.clip = loopB;
  b.volume = 0.5f;
  b.loop = true;
  for (int i = 0; i < 3; ++i) audiotest::Step(w, 1.f / 60);
  a.Play();
  // Game time stands at frame 2205, so this start is frame 1764. The live output runs one step
  // behind and has rendered 1470 frames, so the start is still ahead of it and the offline render
  // can use the same frame, at - 441.
  b.PlayScheduled(w.time() - 0.01);  // 441 frames into its clip
  const long long at = std::llround(w.time() * 44100);
  for (int i = 0; i < 90; ++i) audiotest::Step(w, 1.f / 60);
  live->Flush();
  const long long clockBefore = live->renderedFrames();

  const std::vector<float> offline = engine::RenderOffline(
      {{loopA, 1, 1, at, false}, {loopB, 0.5f, 1, at - 441, true}}, 60000);
  ASSERT_EQ(offline.size(), 120000u);
  EXPECT_EQ(live->renderedFrames(), clockBefore);
  const std::vector<float>& rec = live->recorded();
  const auto lat = static_cast<size_t>(engine::Limiter::kLatency) * 2;
  // The recording carries the limiter's latency and the offline result does not, hence the shift,
  // doubled for interleaved stereo. The comparison is exact, so both paths must do the same
  // arithmetic in the same order.
  for (size_t i = 0; i < offline.size() && i + lat < rec.size(); ++i) ASSERT_EQ(offline[i], rec[i + lat]) << i / 2;
  EXPECT_TRUE(b.isPlaying());  // the live voices carry on
}

// The live mix's shaping: hard edges become short fades, frame-stepped gains become lines.
TEST(MixStage, ALiveMixDeclicksStopsAndLateStartsAndGlidesBetweenChanges) {
  constexpr int D = MixStage::kDeclickFrames;
  // A constant clip, so a departure from `level` comes from a fade or a gain change and not from
  // the clip.
  const auto clip = audiotest::ConstantClip(1.0, 0.5f);
  const float level = 0.5f * kMono;
  {
    SCOPED_TRACE("a stop fades out over the declick, then the voice is gone");
    Stage s;
    s.mix.shaping = {true, 0};
    const int v = s.mix.Start(clip, {}, 0);
    s.mix.Stop(v, 1000);
    s.Render(1000 + 2 * D, 256);
    // The fade begins on the stop frame instead of ending there: 999 is at full level, 1000 barely
    // below it, and silence comes D frames later.
    EXPECT_FLOAT_EQ(s.out[999], level);
    EXPECT_GT(s.out[1000], 0.9f * level);
    EXPECT_NEAR(s.out[1000 + D / 2], 0.5f * level, 0.02f);
    EXPECT_EQ(s.out[1000 + D], 0.f);
    EXPECT_FALSE(s.mix.Holds(v));
  }
  {
    SCOPED_TRACE("a start that came late fades in from its place in the clip");
    Stage s;
    s.mix.shaping = {true, 0};
    s.Render(500, 256);
    s.mix.Start(clip, {}, 100);
    s.Render(2 * D, 256);
    EXPECT_LT(s.out[500], 0.02f * level);
    EXPECT_NEAR(s.out[500 + D / 2], 0.5f * level, 0.02f);
    EXPECT_FLOAT_EQ(s.out[500 + D + 1], level);
  }
  {
    SCOPED_TRACE("a start on time is not faded, and without shaping a stop cuts");
    Stage s;
    const int v = s.mix.Start(clip, {}, 10);
    s.mix.Stop(v, 1000);
    s.Render(1100, 256);
    EXPECT_FLOAT_EQ(s.out[10], level);
    EXPECT_FLOAT_EQ(s.out[999], level);
    EXPECT_EQ(s.out[1000], 0.f);
  }
  {
    SCOPED_TRACE("a pause fades out and a resume fades in from where the game paused it");
    Stage s;
    s.mix.shaping = {true, 0};
    const auto ramp = Ramp(20000);
    const int v = s.mix.Start(ramp, {}, 0);
    s.mix.SetPaused(v, true, 1000);
    s.mix.SetPaused(v, false, 4000);
    s.Render(6000, 256);
    EXPECT_GT(s.out[1000], 0.9f * s.out[999]);
    EXPECT_EQ(s.out[1000 + D], 0.f);
    EXPECT_EQ(s.out[3999], 0.f);
    EXPECT_LT(s.out[4000], 0.02f * s.out[999]);
    // Position leaves out the fade's tail and the pause: 1000 frames before it and 6000 - 4000 =
    // 2000 after the resume make 3000.
    EXPECT_NEAR(s.mix.Position(v, 6000), (1000 + 2000) / 44100.0, 1e-6);
    // Past the fade in, the clip goes on from frame 1000 (frame 4000 + k plays clip frame 1000 + k).
    EXPECT_FLOAT_EQ(s.out[4000 + D + 50], ramp->at(1000 + D + 50) * kMono);
  }
  {
    SCOPED_TRACE("gain steps 735 frames apart join as a line");
    Stage s;
    s.mix.shaping = {false, 2205};
    const int v = s.mix.Start(clip, {}, 0);
    s.mix.Update(v, {0.8f}, 1000);
    s.mix.Update(v, {0.6f}, 1735);
    s.Render(3000, 256);
    // Each step is spread over the time since the change before it. The second starts at 1735 from
    // 0.8 and takes 735 frames to reach 0.6, so 367 frames in it is at about 0.7, and it arrives
    // at 2470.
    EXPECT_NEAR(s.out[1735 + 367], 0.7f * level, 0.002f);  // halfway down the second step
    EXPECT_FLOAT_EQ(s.out[1735 + 735], 0.6f * level);
  }
}

// The game's copy of a mix rendered elsewhere only skips: stops and changes it holds are
// taken on the way, and what it would render next is what a rendering copy renders there.
TEST(MixStage, SkippingTakesChangesOnTheWayAndKeepsWhatFollows) {
  const auto clip = Ramp(4000);
  Stage rendered, skipped;
  for (Stage* s : {&rendered, &skipped}) {
    const int held = s->mix.Start(clip, {}, 100);
    const int gone = s->mix.Start(clip, {}, 200);
    s->mix.Update(held, {0.5f, 1, false}, 900);
    s->mix.Stop(gone, 1200);
    s->mix.Update(held, {0.25f, 1, false}, 2600);  // after the skip: still to come
  }
  rendered.Render(2000, 256);
  // The gain change at 900 and the stop at 1200 both fall inside this first skip, and the split at
  // 1500 must make no difference.
  skipped.mix.Skip(1500);
  skipped.mix.Skip(500);
  ASSERT_EQ(skipped.mix.clock(), 2000);
  EXPECT_EQ(skipped.mix.voiceCount(), 1u);
  // The literal 1 is the id of `held`, the first voice started in each stage; starting another
  // voice before it would break these checks.
  EXPECT_TRUE(skipped.mix.IsPlaying(1, 2000));
  EXPECT_DOUBLE_EQ(skipped.mix.Position(1, 2000), rendered.mix.Position(1, 2000));
  // Skipping wrote nothing to `skipped.out`, so clearing this one makes index 0 frame 2000 in
  // both. The change due at 2600 then shows from index 600.
  rendered.out.clear();
  rendered.Render(1000, 256);
  skipped.Render(1000, 256);
  // Started before the skip, the voice is as far into its clip as the rendering copy's.
  for (size_t i = 0; i < 1000; ++i) ASSERT_FLOAT_EQ(skipped.out[i], rendered.out[i]) << i;
}
