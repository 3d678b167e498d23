// Sources on the silent backend: is-playing follows the clip, the pitch and game time.
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"

using audiotest::ConstantClip;
using engine::AudioBackend;
using engine::AudioSource;
using engine::SilentAudioBackend;
using engine::World;

namespace {

// Members initialise in the order declared, so the world must come before the host object and the
// host before its source. Tests compare the silent backend's voice count with absolute numbers, so
// a voice left over in it would upset them.
struct SourceFixture : ::testing::Test {
  World world;
  engine::GameObject& host = world.CreateObject("Audio");
  AudioSource& source = host.AddComponent<AudioSource>();
  SilentAudioBackend& silent = SilentAudioBackend::Default();

  // Runs frames of dt until `seconds` of game time have passed; returns the game time of
  // the first frame at which `source` no longer plays (or -1).
  double RunUntilSilent(AudioSource& s, double seconds, float dt = 0.01f) {
    // Playing is checked after each tick, never before the first, so the time returned can be up
    // to one frame later than the true end. Callers therefore allow 0.0101 s: one 0.01 s frame
    // plus rounding.
    double end = world.time() + seconds;
    // Game time is a sum of many small steps; without the tolerance, a sum landing a hair under
    // the end would run one frame too many.
    while (world.time() < end - 1e-9) {
      world.Tick(dt);
      if (!s.isPlaying()) return world.time();
    }
    return -1;
  }
};

}  // namespace

TEST_F(SourceFixture, SilentBackendIsTheDefault) {
  EXPECT_EQ(&AudioBackend::Current(), &silent);
}

TEST_F(SourceFixture, PlayingLastsTheClipLengthOverThePitch) {
  struct Case {
    float pitch;
    // Clip length over pitch, for the 1 s clip below: 1 / 1.25 = 0.8, and 1 / 0.5 = 2.0, which
    // still fits the 3 s search.
    double expectedEnd;  // game seconds after the start
  } cases[] = {{1, 1.0}, {2, 0.5}, {0.5f, 2.0}, {1.25f, 0.8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    source.clip = ConstantClip(1.0);
    source.pitch = c.pitch;
    world.Tick(0.01f);
    double started = world.time();
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    double ended = RunUntilSilent(source, 3);
    ASSERT_GT(ended, 0);
    EXPECT_NEAR(ended - started, c.expectedEnd, 0.0101);
    source.Stop();
  }
}

TEST_F(SourceFixture, PitchChangeMidwayKeepsWhatWasPlayed) {
  source.clip = ConstantClip(1.0);
  source.Play();
  for (int i = 0; i < 50; ++i) world.Tick(0.01f);  // half the clip at pitch 1
  EXPECT_NEAR(source.time(), 0.5f, 1e-4f);
  // The position has to be accumulated: taking elapsed time times the current pitch would give 0.5
  // * 2 = 1.0 and end the clip at once. The remaining 0.5 s of clip at pitch 2 lasts 0.25 s.
  source.pitch = 2;  // the rest takes a quarter second
  double started = world.time();
  double ended = RunUntilSilent(source, 2);
  EXPECT_NEAR(ended - started, 0.25, 0.0101);
}

TEST_F(SourceFixture, ALoopingSourcePlaysUntilStopped) {
  source.clip = ConstantClip(0.3);
  source.loop = true;
  source.Play();
  // Five seconds is more than sixteen passes of the 0.3 s clip, and -1 means no frame found the
  // source silent, wraps included.
  EXPECT_EQ(RunUntilSilent(source, 5), -1);
  EXPECT_GE(source.time(), 0);
  EXPECT_LT(source.time(), 0.3f);
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  // No tick separates Stop from this check, so the voice has to be released by the call itself.
  EXPECT_EQ(silent.voiceCount(), 0u);
}

TEST_F(SourceFixture, PositionFollowsGameTimeAndWraps) {
  source.clip = ConstantClip(1.0);
  source.loop = true;
  source.pitch = 1.5f;
  source.Play();
  for (int i = 0; i < 100; ++i) world.Tick(0.01f);  // 1 s of game time, 1.5 s of clip
  EXPECT_NEAR(source.time(), 0.5f, 1e-3f);
}

TEST_F(SourceFixture, OneShotsOverlapOnOneSource) {
  auto longClip = ConstantClip(1.0);
  auto shortClip = ConstantClip(0.2);
  source.PlayOneShot(longClip);
  world.Tick(0.1f);
  source.PlayOneShot(shortClip);
  source.PlayOneShot(shortClip);
  // The same clip played twice at the same moment still gets two voices; nothing is merged or
  // replaced.
  EXPECT_EQ(silent.voiceCount(), 3u);
  EXPECT_TRUE(source.isPlaying());

  // The short clips began at 0.1 s and end at 0.3 s; these ticks reach 0.4 s, well inside the long
  // clip.
  for (int i = 0; i < 3; ++i) world.Tick(0.1f);  // the short ones are over
  EXPECT_TRUE(source.isPlaying());                // the long one goes on
  EXPECT_EQ(silent.voiceCount(), 1u);             // ended one-shots are released

  double ended = RunUntilSilent(source, 2);
  // Compared with game time itself, because the long clip started at time 0, before the first
  // tick.
  EXPECT_NEAR(ended, 1.0, 0.0101);
}

TEST_F(SourceFixture, OneShotsLeaveTheMainVoiceAlone) {
  source.clip = ConstantClip(0.5);
  source.Play();
  source.PlayOneShot(ConstantClip(2.0));
  for (int i = 0; i < 60; ++i) world.Tick(0.01f);
  EXPECT_TRUE(source.isPlaying());  // the one-shot
  EXPECT_EQ(source.time(), 0);      // the main voice has ended
  source.Stop();                    // stops one-shots too
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(SourceFixture, PlayRestartsTheMainVoice) {
  source.clip = ConstantClip(1.0);
  source.Play();
  for (int i = 0; i < 60; ++i) world.Tick(0.01f);
  source.Play();
  EXPECT_EQ(source.time(), 0);
  // Unlike a one-shot, a second Play replaces the main voice instead of adding to it.
  EXPECT_EQ(silent.voiceCount(), 1u);
  double started = world.time();
  // The full second again, not the 0.4 s that was left before the restart.
  EXPECT_NEAR(RunUntilSilent(source, 2) - started, 1.0, 0.0101);
}

TEST_F(SourceFixture, PlayWithoutAClipIsSilent) {
  source.Play();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(silent.voiceCount(), 0u);
}

TEST_F(SourceFixture, AssigningAnotherClipStopsTheMainVoice) {
  source.clip = ConstantClip(1.0);
  source.loop = true;
  source.Play();
  source.clip = nullptr;
  EXPECT_FALSE(source.isPlaying());
  // The source reports silence as soon as the clip changes, but the voice count is checked only
  // after a tick.
  world.Tick(0.01f);
  EXPECT_EQ(silent.voiceCount(), 0u);
}

TEST_F(SourceFixture, PausedVoicesHoldTheirPlace) {
  source.clip = ConstantClip(1.0);
  source.Play();
  for (int i = 0; i < 30; ++i) world.Tick(0.01f);
  source.Pause();
  EXPECT_FALSE(source.isPlaying());
  // Two seconds, twice the clip's length: a voice that kept counting while paused would have run
  // out.
  for (int i = 0; i < 200; ++i) world.Tick(0.01f);
  EXPECT_NEAR(source.time(), 0.3f, 1e-3f);
  source.UnPause();
  EXPECT_TRUE(source.isPlaying());
  double resumed = world.time();
  EXPECT_NEAR(RunUntilSilent(source, 2) - resumed, 0.7, 0.0101);
}

TEST_F(SourceFixture, GainIsVolumeTimesTheGroupChainAndMuteSilences) {
  engine::AudioMixer mixer("MasterVolume");
  auto& sfx = mixer.AddGroup("Sfx", nullptr, "SfxVolume");
  source.outputAudioMixerGroup = &sfx;
  source.clip = ConstantClip(10);
  source.volume = 0.8f;
  // -6.0206 dB is a factor of 10^(-6.0206 / 20) = 0.5, so the gain sent is 0.8 * 0.5 = 0.4.
  mixer.SetFloat("MasterVolume", -6.0206f);
  source.Play();
  world.Tick(0.01f);  // Start
  // Reads the newest voice afresh on each call and dereferences the result unchecked, so a voice
  // must exist; the 10 s clip outlasts all the steps.
  auto sent = [&]() -> float { return silent.Params(silent.newestVoice())->gain; };
  EXPECT_NEAR(sent(), 0.4f, 1e-4f);

  // The steps build on each other. -20 dB is a factor of 0.1, giving 0.8 * 0.5 * 0.1 = 0.04;
  // volume 3 held to 1 gives 0.05. With the master at -80 dB the product is at most 0.00001, which
  // the tolerance accepts as 0.
  struct Step {
    const char* what;
    std::function<void()> change;
    float gain;
  } steps[] = {
      {"sfx -20 dB", [&] { mixer.SetFloat("SfxVolume", -20); }, 0.04f},
      {"volume above 1 counts as 1", [&] { source.volume = 3; }, 0.05f},
      {"negative volume is silence", [&] { source.volume = -1; }, 0},
      {"volume back", [&] { source.volume = 1; }, 0.05f},
      {"mute", [&] { source.mute = true; }, 0},
      {"unmute", [&] { source.mute = false; }, 0.05f},
      {"master -80 dB", [&] { mixer.SetFloat("MasterVolume", -80); }, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    world.Tick(0.01f);
    EXPECT_NEAR(sent(), s.gain, 1e-4f);
  }
}

TEST_F(SourceFixture, PlayOnAwakeStartsWhenTheSourceIsCreatedActive) {
  auto prefab = engine::MakePrefab("Jingle", [clip = ConstantClip(1.0)](engine::GameObject& root) {
    auto& s = root.AddComponent<AudioSource>();
    s.clip = clip;
    s.playOnAwake = true;
  });
  engine::GameObject* copy = world.Instantiate(prefab);
  // Checked without a tick, so playback must have begun within Instantiate.
  EXPECT_TRUE(copy->GetComponent<AudioSource>()->isPlaying());
}

TEST_F(SourceFixture, DisabledSourcesDoNotPlayAndDisablingStops) {
  engine::LogCapture log;
  source.clip = ConstantClip(1.0);
  source.Play();
  host.SetActive(false);
  EXPECT_FALSE(source.isPlaying());
  // Deactivating the host releases the voice at once, and the Play that follows must only log the
  // warning.
  EXPECT_EQ(silent.voiceCount(), 0u);
  source.Play();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Can not play a disabled audio source"));
}

TEST_F(SourceFixture, DestroyingTheSourceReleasesItsVoices) {
  source.clip = ConstantClip(1.0);
  source.loop = true;
  source.Play();
  // One looping main voice and one one-shot, so both kinds must be released; the loop would not
  // end by itself.
  source.PlayOneShot(ConstantClip(1.0));
  world.Destroy(&host);
  world.Tick(0.01f);
  EXPECT_EQ(silent.voiceCount(), 0u);
}

// ---------------------------------------------------------------- backend traffic

namespace {

// Counts what a source asks of its backend.
struct CountingBackend : AudioBackend {
  int starts = 0, updates = 0, stops = 0;
  std::vector<VoiceParams> started;
  int Start(const engine::AudioClipRef&, const VoiceParams& p, double) override {
    started.push_back(p);
    // The running count doubles as the voice id, so ids are distinct and begin at 1.
    return ++starts;
  }
  void Update(int, const VoiceParams&) override { ++updates; }
  void Stop(int) override { ++stops; }
  void SetPaused(int, bool) override {}
  // Voices here do not end, so the source has no reason to drop or restart one while traffic is
  // counted.
  bool IsPlaying(int) const override { return true; }
  float Position(int) const override { return 0; }
  void Advance(double) override {}
  double Clock() const override { return 0; }
};

}  // namespace

TEST_F(SourceFixture, ChangesReachTheBackendOncePerChangeAndAtOnceOnPlay) {
  CountingBackend counting;
  // Declared after the backend, so it is destroyed first and the backend outlives its
  // installation.
  audiotest::InstalledBackend installed(&counting);
  source.clip = ConstantClip(1.0);
  source.volume = 0.25f;
  source.pitch = 1.5f;
  source.loop = true;
  source.Play();
  ASSERT_EQ(counting.starts, 1);
  EXPECT_FLOAT_EQ(counting.started[0].gain, 0.25f);
  EXPECT_FLOAT_EQ(counting.started[0].pitch, 1.5f);
  EXPECT_TRUE(counting.started[0].loop);

  for (int i = 0; i < 10; ++i) world.Tick(0.01f);
  EXPECT_EQ(counting.updates, 0);  // nothing changed: no traffic
  source.volume = 0.5f;
  world.Tick(0.01f);
  // The second tick shows that the new volume is sent once, not on every frame after the change.
  world.Tick(0.01f);
  EXPECT_EQ(counting.updates, 1);
}

TEST_F(SourceFixture, VoicesOfAnUninstalledBackendAreForgotten) {
  source.clip = ConstantClip(1.0);
  {
    CountingBackend counting;
    audiotest::InstalledBackend installed(&counting);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
  }  // uninstalled and gone: the source must not call it again
  // The counting backend answered true for every voice, so false here shows that the source no
  // longer relies on it.
  EXPECT_FALSE(source.isPlaying());
  world.Tick(0.01f);
  // Stopping with only a forgotten voice must be harmless and must not prevent the next Play.
  source.Stop();
  source.Play();
  EXPECT_TRUE(source.isPlaying());  // now on the silent backend
  EXPECT_EQ(silent.voiceCount(), 1u);
}
