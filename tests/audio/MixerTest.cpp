/*
 * Checks how an AudioMixer turns decibel settings into gains. A setting is stored under an exposed
 * name, converted to a linear factor, and multiplied along a group's chain of parents up to the
 * master. The tests also cover what is refused or repaired, such as unknown names, NaN, foreign
 * parents and cycles, and the version number that tells a reader something changed. Each test
 * builds its own mixers, so none depends on another.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/audio/AudioMixer.h"

using engine::AudioMixer;

TEST(AudioMixer, DbToLinear) {
  struct Case {
    float db, linear;
  } cases[] = {
      {0, 1},
      {-6.0206f, 0.5f},
      {-20, 0.1f},
      {6.0206f, 2},
      {20, 10},
      {40, 10},  // above the range: +20 dB
      {-79.9f, 1.0116e-4f},
      {-80, 0},  // the bottom of the range is silence
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.db);
    float got = AudioMixer::DbToLinear(c.db);
    EXPECT_FALSE(std::isnan(got));
    // The tolerance shrinks with the expected value: 0.01 at a gain of 10, but 1e-9 where silence
    // is expected, so a faint leftover such as the 1e-4 of -79.9 dB would fail at -80.
    EXPECT_NEAR(got, c.linear, c.linear * 1e-3f + 1e-9f);
  }
}

TEST(AudioMixer, ExposedParametersAreTheOnlyOnesThatCanBeSet) {
  AudioMixer mixer;
  // A marker value: a failed GetFloat must leave the caller's variable as it was.
  float v = 123;
  EXPECT_FALSE(mixer.SetFloat("MusicVolume", -3));
  EXPECT_FALSE(mixer.GetFloat("MusicVolume", v));
  EXPECT_EQ(v, 123);

  mixer.ExposeParameter("MusicVolume", -10);
  ASSERT_TRUE(mixer.GetFloat("MusicVolume", v));
  EXPECT_EQ(v, -10);
  EXPECT_TRUE(mixer.SetFloat("MusicVolume", -3));
  mixer.GetFloat("MusicVolume", v);
  EXPECT_EQ(v, -3);

  // NaN is refused and leaves the value alone.
  EXPECT_FALSE(mixer.SetFloat("MusicVolume", std::numeric_limits<float>::quiet_NaN()));
  mixer.GetFloat("MusicVolume", v);
  EXPECT_EQ(v, -3);
}

TEST(AudioMixer, GroupGainIsTheProductOfItsChain) {
  AudioMixer mixer("MasterVolume");
  auto& music = mixer.AddGroup("Music", nullptr, "MusicVolume");
  auto& sfx = mixer.AddGroup("Sfx", &mixer.master(), "SfxVolume");
  auto& ui = mixer.AddGroup("UI", &sfx, "");  // no parameter of its own
  EXPECT_EQ(music.parent, &mixer.master());
  EXPECT_EQ(mixer.FindGroup("UI"), &ui);
  EXPECT_EQ(mixer.FindGroup("Master"), &mixer.master());
  EXPECT_EQ(mixer.FindGroup("Nope"), nullptr);

  // Every group starts at 0 dB.
  EXPECT_FLOAT_EQ(ui.Gain(), 1);

  mixer.SetFloat("MasterVolume", -6.0206f);
  mixer.SetFloat("SfxVolume", -20);
  EXPECT_NEAR(mixer.master().Gain(), 0.5f, 1e-4f);
  EXPECT_NEAR(music.Gain(), 0.5f, 1e-4f);
  // Master at 0.5 times Sfx at 0.1 gives 0.05. UI adds no factor, so it has the same gain.
  EXPECT_NEAR(sfx.Gain(), 0.05f, 1e-5f);
  EXPECT_NEAR(ui.Gain(), 0.05f, 1e-5f);

  mixer.SetFloat("MusicVolume", -80);
  EXPECT_EQ(music.Gain(), 0);
  EXPECT_NEAR(sfx.Gain(), 0.05f, 1e-5f);  // siblings are independent
}

TEST(AudioMixer, GroupsOfAnotherMixerAreNotParents) {
  AudioMixer a, b;
  auto& foreign = b.AddGroup("Foreign", nullptr, "X");
  auto& g = a.AddGroup("G", &foreign, "");
  // The foreign parent is replaced by this mixer's own master, which keeps the chain within one
  // mixer.
  EXPECT_EQ(g.parent, &a.master());
}

TEST(AudioMixer, ACycleOfGroupsDoesNotHang) {
  AudioMixer mixer;
  auto& a = mixer.AddGroup("A", nullptr, "A");
  auto& b = mixer.AddGroup("B", &a, "B");
  a.parent = &b;  // a set-up mistake
  mixer.SetFloat("A", -6.0206f);
  float g = b.Gain();
  // No exact gain is promised for a cycle, just that the walk up the parents ends with a value in
  // range.
  EXPECT_GE(g, 0);
  EXPECT_LE(g, 1);
}

TEST(AudioMixer, VersionChangesWithEveryChange) {
  AudioMixer mixer;
  unsigned v0 = mixer.version();
  mixer.AddGroup("Sfx", nullptr, "SfxVolume");
  unsigned v1 = mixer.version();
  EXPECT_NE(v0, v1);
  mixer.SetFloat("SfxVolume", -1);
  // Inequality is the whole promise checked here, so compare with the version last seen rather
  // than relying on its size.
  EXPECT_NE(mixer.version(), v1);
}
