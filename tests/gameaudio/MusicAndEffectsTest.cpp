// Music with one-second fades and effects on a growing pool of sources.
#include <cmath>

#include "AudioManagerFixture.h"
#include "engine/core/Random.h"

using engine::AudioClipRef;

namespace {

AudioClipRef Clip(const char* name, float seconds) {
  auto c = std::make_shared<engine::AudioClip>();
  c->name = name;
  c->frequency = 1000;
  c->samples.assign(static_cast<size_t>(seconds * 1000), engine::AudioClip::ToSample(0.1f));
  return c;
}

struct MusicAndEffects : AudioManagerFixture {
  AudioClipRef themeA = Clip("A", 30), themeB = Clip("B", 30), click = Clip("click", 0.3f), pop = Clip("pop", 0.3f);

  void SetUp() override {
    AudioManagerFixture::SetUp();
    Create();
    manager->clips = {{"ThemeA", themeA}, {"ThemeB", themeB}, {"Click", click}, {"Pop", pop}};
    Frames(1);
  }
};

}  // namespace

TEST_F(MusicAndEffects, MusicStartsAtOnceAndFadesInOverOneSecond) {
  engine::LogCapture log;
  manager->PlayMusic("ThemeA", 0.8f);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"AudioMaster => PlayMusic(ThemeA)"});
  EXPECT_EQ(music->clip, themeA);
  EXPECT_TRUE(music->loop);
  EXPECT_TRUE(manager->IsPlayingMusic());
  // The first step is taken in the call, with the frame's delta.
  EXPECT_FLOAT_EQ(music->volume, 0.8f * kDt);
  for (int k = 2; k <= 16; ++k) {
    Frames(1);
    EXPECT_FLOAT_EQ(music->volume, 0.8f * std::min(1.f, k * kDt)) << k;
  }
  Frames(10);
  EXPECT_FLOAT_EQ(music->volume, 0.8f);
  EXPECT_EQ(world->routineCount(), 0u);
}

TEST_F(MusicAndEffects, PlayMusicWithoutVolumeFadesToFull) {
  manager->PlayMusic("ThemeA");
  Frames(20);
  EXPECT_FLOAT_EQ(music->volume, 1.f);
}

TEST_F(MusicAndEffects, TheSameMusicAgainChangesNothingNotEvenTheVolume) {
  manager->PlayMusic("ThemeA", 0.8f);
  Frames(7);  // halfway through the fade-in
  const float during = music->volume;
  manager->PlayMusic("ThemeA", 0.1f);
  EXPECT_FLOAT_EQ(music->volume, during);
  Frames(20);
  EXPECT_FLOAT_EQ(music->volume, 0.8f);  // the first fade ran on, alone
  music->volume = 0.5f;
  manager->PlayMusic("ThemeA");
  Frames(40);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  EXPECT_EQ(music->clip, themeA);
}

TEST_F(MusicAndEffects, ChangingTheMusicTakesTwoSeconds) {
  manager->PlayMusic("ThemeA", 0.8f);
  Frames(20);
  manager->PlayMusic("ThemeB", 0.6f);
  // Down from the current volume over one second, the old clip still on...
  EXPECT_FLOAT_EQ(music->volume, 0.8f * (1 - kDt));
  for (int k = 2; k <= 15; ++k) {
    Frames(1);
    EXPECT_EQ(music->clip, themeA) << k;
    EXPECT_NEAR(music->volume, 0.8f * (1 - k * kDt), 1e-6f) << k;
  }
  Frames(1);  // progress reached 1: volume 0, still waiting for the frame to end
  EXPECT_FLOAT_EQ(music->volume, 0.f);
  EXPECT_EQ(music->clip, themeA);
  // ...then the new one from 0 up to its volume over the next second.
  Frames(1);
  EXPECT_EQ(music->clip, themeB);
  EXPECT_TRUE(manager->IsPlayingMusic());
  EXPECT_FLOAT_EQ(music->volume, 0.6f * kDt);
  Frames(15);
  EXPECT_FLOAT_EQ(music->volume, 0.6f);
  Frames(5);
  EXPECT_FLOAT_EQ(music->volume, 0.6f);
  EXPECT_EQ(world->routineCount(), 0u);
}

TEST_F(MusicAndEffects, StopMusicFadesOutClearsTheClipThenCallsBack) {
  manager->PlayMusic("ThemeA", 1);
  Frames(20);
  int called = 0;
  manager->StopMusic([&] { ++called; });
  Frames(14);
  EXPECT_NEAR(music->volume, 1 - 15 * kDt, 1e-6f);
  EXPECT_TRUE(manager->IsPlayingMusic());
  Frames(1);
  EXPECT_EQ(music->volume, 0.f);
  EXPECT_EQ(called, 0);
  Frames(1);  // one second after the call
  EXPECT_EQ(called, 1);
  EXPECT_EQ(music->clip, nullptr);
  EXPECT_EQ(music->volume, 0.f);
  EXPECT_FALSE(manager->IsPlayingMusic());
  Frames(30);
  EXPECT_EQ(called, 1);

  // Silent again: new music starts at once.
  manager->PlayMusic("ThemeB", 1);
  EXPECT_EQ(music->clip, themeB);
  EXPECT_TRUE(manager->IsPlayingMusic());
}

TEST_F(MusicAndEffects, StopMusicWithAnEmptyCompletion) {
  manager->PlayMusic("ThemeA", 1);
  Frames(2);
  manager->StopMusic(nullptr);
  Frames(20);
  EXPECT_FALSE(manager->IsPlayingMusic());
}

TEST_F(MusicAndEffects, AnUnknownMusicNameIsAnErrorAndLeavesPlayingMusicAlone) {
  manager->PlayMusic("ThemeA", 0.8f);
  Frames(20);
  engine::LogCapture log;
  manager->PlayMusic("Nope", 1);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"AudioMaster => PlayMusic(Nope)", "Clip Nope not found!"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Clip Nope not found!"));
  Frames(40);
  EXPECT_EQ(music->clip, themeA);
  EXPECT_FLOAT_EQ(music->volume, 0.8f);
  EXPECT_TRUE(manager->IsPlayingMusic());
}

TEST_F(MusicAndEffects, AnUnknownMusicNameWithNothingPlayingStartsASilentSource) {
  engine::LogCapture log;
  manager->PlayMusic("nope", 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Clip nope not found!"));
  EXPECT_EQ(music->clip, nullptr);
  EXPECT_TRUE(music->loop);
  EXPECT_FALSE(manager->IsPlayingMusic());
  Frames(20);
  EXPECT_FLOAT_EQ(music->volume, 1.f);  // the fade still ran
}

TEST_F(MusicAndEffects, NamesAreCaseSensitiveAndTheFirstOfTwoEntriesWins) {
  auto other = Clip("other", 30);
  manager->clips.insert(manager->clips.begin() + 1, SoundClip{"ThemeA", other});
  manager->PlayMusic("themea", 1);
  EXPECT_EQ(music->clip, nullptr);
  manager->PlayMusic("ThemeA", 1);
  EXPECT_EQ(music->clip, themeA);

  // A long "Click" ahead of the short one: the effect still plays after the short one's end.
  manager->clips.insert(manager->clips.begin(), SoundClip{"Click", Clip("long", 2)});
  manager->PlaySound("Click");
  Frames(10);
  EXPECT_TRUE(sfx->isPlaying());
}

TEST_F(MusicAndEffects, WithoutAMusicSourceOnlyTheInfoLineIsWritten) {
  Create(false);
  Frames(1);
  engine::LogCapture log;
  manager->PlayMusic("ThemeA", 1);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"AudioMaster => PlayMusic(ThemeA)"});
  int called = 0;
  manager->StopMusic([&] { ++called; });
  Frames(30);
  EXPECT_EQ(called, 0);
  EXPECT_FALSE(manager->IsPlayingMusic());
  EXPECT_EQ(world->routineCount(), 0u);
}

TEST_F(MusicAndEffects, AMusicSourceDestroyedDuringAFadeEndsTheFadeQuietly) {
  manager->PlayMusic("ThemeA", 1);
  Frames(20);
  int called = 0;
  manager->StopMusic([&] { ++called; });
  Frames(3);
  world->Destroy(music);
  Frames(30);
  EXPECT_EQ(called, 0);
  EXPECT_FALSE(manager->IsPlayingMusic());
}

TEST_F(MusicAndEffects, EffectVolumesAndPitches) {
  struct Case {
    const char* what;
    float sfxVolume;
    std::function<void()> play;
    float pitch, volume;
  } cases[] = {
      {"default: sfxVolume squared", 0.5f, [&] { manager->PlaySound("Click"); }, 1, 0.25f},
      {"pitch only: sfxVolume squared", 0.5f, [&] { manager->PlaySound("Click", 1.5f); }, 1.5f, 0.25f},
      {"pitch and volume", 0.8f, [&] { manager->PlaySound("Click", 1.2f, 0.5f); }, 1.2f, 0.4f},
      {"pitch range of one value", 1, [&] { manager->PlaySound("Click", 0.9f, 0.9f, 0.3f); }, 0.9f, 0.3f},
  };
  auto& silent = engine::SilentAudioBackend::Default();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager->SetSfxVolume(c.sfxVolume);
    sfx->volume = 123;
    c.play();
    EXPECT_FLOAT_EQ(sfx->pitch, c.pitch);
    EXPECT_FLOAT_EQ(sfx->volume, c.volume);
    EXPECT_EQ(sfx->outputAudioMixerGroup, &sfxGroup);
    EXPECT_EQ(sfx->clip, nullptr);  // a one-shot: the source's clip is untouched
    // What sounds: the source volume through the effects group at sfxVolume in dB.
    const auto* sent = silent.Params(silent.newestVoice());
    ASSERT_NE(sent, nullptr);
    EXPECT_NEAR(sent->gain, c.volume * c.sfxVolume, 1e-5f);
    EXPECT_FLOAT_EQ(sent->pitch, c.pitch);
    Frames(10);  // over
  }
}

TEST_F(MusicAndEffects, ARandomPitchComesFromTheRangeBothEndsIncluded) {
  engine::Random::InitState(7);
  for (int i = 0; i < 50; ++i) {
    manager->PlaySound("Click", 0.8f, 1.2f, 1);
    float p = manager->sfxAudioSourcesList.back()->pitch;
    EXPECT_GE(p, 0.8f);
    EXPECT_LE(p, 1.2f);
  }
}

TEST_F(MusicAndEffects, ThreeEffectsInOneFrameGrowThePoolByTwo) {
  ASSERT_EQ(manager->sfxAudioSourcesList.size(), 1u);
  EXPECT_EQ(manager->sfxAudioSourcesList[0].get(), sfx);
  const size_t before = SourcesOnManager();
  manager->PlaySound("Click");
  manager->PlaySound("Pop");
  manager->PlaySound("Click", 1.1f, 0.5f);
  ASSERT_EQ(manager->sfxAudioSourcesList.size(), 3u);
  EXPECT_EQ(SourcesOnManager(), before + 2);
  for (auto& s : manager->sfxAudioSourcesList) {
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(s->playOnAwake);
    EXPECT_EQ(s->outputAudioMixerGroup, &sfxGroup);
  }
  EXPECT_FLOAT_EQ(manager->sfxAudioSourcesList[2]->pitch, 1.1f);

  // Once they are over the first idle source is taken again; the pool does not grow.
  Frames(10);
  manager->PlaySound("Pop");
  EXPECT_TRUE(sfx->isPlaying());
  EXPECT_FALSE(manager->sfxAudioSourcesList[1]->isPlaying());
  EXPECT_EQ(manager->sfxAudioSourcesList.size(), 3u);
}

TEST_F(MusicAndEffects, AnUnknownEffectIsAWarningAndTakesNoSource) {
  manager->PlaySound("Click");  // the main source is busy
  engine::LogCapture log;
  manager->PlaySound("Nope");
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Trying to play a null clip"));
  EXPECT_EQ(manager->sfxAudioSourcesList.size(), 1u);
}

TEST_F(MusicAndEffects, RemovingUnnecessarySourcesKeepsTheMainOneUsable) {
  for (int i = 0; i < 4; ++i) manager->PlaySound("Click");
  ASSERT_EQ(manager->sfxAudioSourcesList.size(), 4u);
  // The main source need not be first.
  std::swap(manager->sfxAudioSourcesList[0], manager->sfxAudioSourcesList[2]);
  manager->RemoveUnnecessarySfxAudioSources();
  ASSERT_EQ(manager->sfxAudioSourcesList.size(), 1u);
  EXPECT_EQ(manager->sfxAudioSourcesList[0].get(), sfx);
  Frames(1);  // the others are destroyed at the end of the frame
  EXPECT_EQ(SourcesOnManager(), 2u);  // the main effects source and the music source
  EXPECT_TRUE(music != nullptr);

  Frames(10);
  manager->PlaySound("Pop");
  EXPECT_TRUE(sfx->isPlaying());
  EXPECT_EQ(manager->sfxAudioSourcesList.size(), 1u);
}

TEST_F(MusicAndEffects, AddAndRemoveSoundClips) {
  manager->clips.clear();
  SoundClip a{"A", themeA}, b{"B", themeB}, a2{"A", themeB};
  manager->AddSoundClips({a, b, a});
  manager->AddSoundClips({a2});
  ASSERT_EQ(manager->clips.size(), 4u);
  EXPECT_EQ(manager->clips[3], a2);

  // Only the first occurrence of each given entry goes; absent entries are skipped.
  manager->RemoveSoundClips({a, SoundClip{"Z", click}});
  ASSERT_EQ(manager->clips.size(), 3u);
  EXPECT_EQ(manager->clips[0], b);
  EXPECT_EQ(manager->clips[1], a);
  EXPECT_EQ(manager->clips[2], a2);
  manager->PlayMusic("A", 1);
  EXPECT_EQ(music->clip, themeA);  // the remaining first "A"
}
