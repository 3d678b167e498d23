// Stored volumes and the vibration switch, applied to the mixer in decibels.
#include <cmath>
#include <functional>
#include <limits>

#include "AudioManagerFixture.h"

using engine::Preferences;

// Creation and start are told apart here: Create() already sets Instance, but the mixer keeps its
// -33 until the first Tick runs Start. With nothing stored, each volume falls back to 1, which is
// 0 dB.
TEST_F(AudioManagerFixture, FirstRunSetsZeroDecibelsAndVibrationOn) {
  engine::LogCapture log;
  mixer.SetFloat("MasterVolume", -33);  // to see that start really applies
  mixer.SetFloat("SfxVolume", -33);
  mixer.SetFloat("MusicVolume", -33);
  Create();
  EXPECT_EQ(AudioManager::Instance.get(), manager);
  EXPECT_FLOAT_EQ(Param("MasterVolume"), -33);  // nothing before start
  Frames(1);
  EXPECT_FLOAT_EQ(Param("MasterVolume"), 0);
  EXPECT_FLOAT_EQ(Param("SfxVolume"), 0);
  EXPECT_FLOAT_EQ(Param("MusicVolume"), 0);
  EXPECT_TRUE(manager->enableVibration());
  EXPECT_EQ(manager->masterVolume(), 1);
  EXPECT_EQ(manager->sfxVolume(), 1);
  EXPECT_EQ(manager->musicVolume(), 1);
  // Compares the whole list, so one extra line during creation or start fails the test. The
  // capture is therefore opened before Create().
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"SaveSetting  masterVolume = 1  sfxVolume = 1"});
}

TEST_F(AudioManagerFixture, StoredVolumesAreLoadedAndApplied) {
  Preferences::SetFloat("MasterVolume", 0.5f);
  Preferences::SetFloat("SfxVolume", 0.1f);
  Preferences::SetFloat("MusicVolume", 0.f);
  engine::LogCapture log;
  Create();
  Frames(1);
  EXPECT_FLOAT_EQ(manager->masterVolume(), 0.5f);
  EXPECT_FLOAT_EQ(manager->sfxVolume(), 0.1f);
  EXPECT_FLOAT_EQ(manager->musicVolume(), 0.f);
  // 20 * log10(volume): 0.5 gives -6.0206 and 0.1 gives -20. For 0 the logarithm has no finite
  // value, so the floor of -80 is used.
  EXPECT_NEAR(Param("MasterVolume"), -6.0206f, 1e-3f);
  EXPECT_NEAR(Param("SfxVolume"), -20.f, 1e-4f);
  EXPECT_FLOAT_EQ(Param("MusicVolume"), -80.f);  // not minus infinity
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "SaveSetting  masterVolume = 0.5  sfxVolume = 0.1"));
  // Exactly 0, although -80 dB taken literally would be a factor of 0.0001: the mixer treats its
  // floor as silence.
  EXPECT_EQ(musicGroup.Gain(), 0);
}

TEST_F(AudioManagerFixture, StoredVibrationIsOnOnlyForOne) {
  struct Case {
    int stored;  // -99: absent
    bool on;
  } cases[] = {{-99, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    world.reset();  // the previous manager saves its own switch as it goes
    // Has to follow the reset, or the switch saved by the departing manager would still be there
    // in the "absent" case. Leaving the reset to Create() would be too late as well: that save
    // would overwrite the value set below.
    Preferences::DeleteAll();
    if (c.stored != -99) Preferences::SetInt("EnableVibration", c.stored);
    Create();
    Frames(1);
    EXPECT_EQ(manager->enableVibration(), c.on);
  }
}

// The conversion is static, so no manager, mixer or world is needed. Results are held between -80
// and 20: 1000 would be 60 dB and gives 20, 1e-6 would be -120 and gives -80, while 1e-4 lands on
// the floor by itself.
TEST(AudioManagerDecibels, ConversionAndItsClamp) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float volume, db;
  } cases[] = {
      {1, 0},     {0.5f, -6.0206f}, {0.25f, -12.0412f}, {0.1f, -20},    {2, 6.0206f}, {10, 20},
      {1000, 20}, {inf, 20},        {1e-4f, -80},       {1e-6f, -80},   {0, -80},
      // Below zero the logarithm is undefined; they are silence, never NaN.
      {-0.5f, -80}, {-inf, -80}, {std::numeric_limits<float>::quiet_NaN(), -80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    float db = AudioManager::VolumeToDecibel(c.volume);
    EXPECT_FALSE(std::isnan(db));
    EXPECT_NEAR(db, c.db, 1e-3f);
  }
}

TEST_F(AudioManagerFixture, SetMusicVolumeAppliesAllThreeAndSavesAllFour) {
  // Saves close together are coalesced: drive the store's clock to see the last one land.
  double now = 100;
  engine::Preferences::SetClockForTests([&now] { return now; });
  // The clock lambda refers to the local `now`, so it must be removed before `now` goes. A
  // destructor does that even when the ASSERT below leaves the test early, and being declared
  // later, it runs first.
  struct ClockReset {
    ~ClockReset() { engine::Preferences::SetClockForTests(nullptr); }
  } reset;
  Create();
  Frames(1);
  manager->SetMasterVolume(0.5f);
  manager->SetSfxVolume(0.1f);
  mixer.SetFloat("MasterVolume", 7);  // changed behind the manager's back
  mixer.SetFloat("SfxVolume", 7);
  // With the file gone, whatever is read back below must have been written by a later save.
  std::filesystem::remove(prefsFile);

  engine::LogCapture log;
  manager->SetMusicVolume(0.25f);
  EXPECT_NEAR(Param("MusicVolume"), -12.0412f, 1e-3f);
  EXPECT_NEAR(Param("MasterVolume"), -6.0206f, 1e-3f);
  EXPECT_NEAR(Param("SfxVolume"), -20.f, 1e-3f);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"SaveSetting"});

  // The store holds back a write that follows another too soon. Moving the clock by the minimum
  // gap and pumping lets the held one out without a real wait.
  now += engine::Preferences::kMinSecondsBetweenWrites;
  engine::Preferences::Pump();
  nlohmann::json stored = StoredFile();  // flushed to the device
  // A missing file is read as null and a malformed one as a discarded value; value() throws on
  // both, so stop here first.
  ASSERT_TRUE(stored.is_object());
  EXPECT_FLOAT_EQ(stored.value("MasterVolume", -1.f), 0.5f);
  EXPECT_FLOAT_EQ(stored.value("SfxVolume", -1.f), 0.1f);
  EXPECT_FLOAT_EQ(stored.value("MusicVolume", -1.f), 0.25f);
  EXPECT_EQ(stored.value("EnableVibration", -1), 1);
}

TEST_F(AudioManagerFixture, VolumesAreStoredAsGivenButTheMixerOnlyGetsNumbersInRange) {
  Create();
  Frames(1);
  struct Case {
    const char* what;
    std::function<void(AudioManager&, float)> set;
    const char* parameter;
    float volume, db;
  } cases[] = {
      {"negative master", [](AudioManager& m, float v) { m.SetMasterVolume(v); }, "MasterVolume", -0.5f, -80},
      {"negative sfx", [](AudioManager& m, float v) { m.SetSfxVolume(v); }, "SfxVolume", -2, -80},
      {"loud music", [](AudioManager& m, float v) { m.SetMusicVolume(v); }, "MusicVolume", 50, 20},
      {"NaN music", [](AudioManager& m, float v) { m.SetMusicVolume(v); }, "MusicVolume", std::numeric_limits<float>::quiet_NaN(), -80},
  };
  // One manager serves all the cases, so the values add up: the negative master volume is still
  // set when the music cases run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(*manager, c.volume);
    float db = Param(c.parameter);
    EXPECT_FALSE(std::isnan(db));
    EXPECT_FLOAT_EQ(db, c.db);
    float stored = Preferences::GetFloat(c.parameter, 12345);
    // NaN compares unequal even to itself, so it needs its own check.
    if (std::isnan(c.volume)) {
      EXPECT_TRUE(std::isnan(stored));
    } else {
      EXPECT_EQ(stored, c.volume);  // unclamped
    }
  }
  EXPECT_EQ(manager->masterVolume(), -0.5f);

  // A negative volume read back on the next run is silence as well.
  world.reset();
  // Opened again once the old manager has gone and saved, so the next one gets -0.5 from storage
  // and not from memory.
  Preferences::Open(prefsFile);
  Create();
  Frames(1);
  EXPECT_EQ(manager->masterVolume(), -0.5f);
  EXPECT_FLOAT_EQ(Param("MasterVolume"), -80);
  EXPECT_EQ(mixer.master().Gain(), 0);
}

TEST_F(AudioManagerFixture, NegativeEffectsVolumeNeverGivesANegativeGain) {
  Create();
  Frames(1);
  manager->clips = {{"click", engine::AudioClip::FromFloats("click", 1, 100, std::vector<float>(50))}};
  // The effects volume counts twice, in the source's volume and in the group's decibels: a sound
  // played at 0.5 with sfxVolume 0.8 has source volume 0.4 and sounds at 0.32. The gain sent to
  // the backend is the place to see both factors together.
  manager->SetSfxVolume(-0.5f);
  manager->PlaySound("click", 1, 1);
  auto& silent = engine::SilentAudioBackend::Default();
  const auto* sent = silent.Params(silent.newestVoice());
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->gain, 0);
}

TEST_F(AudioManagerFixture, ToggleVibrationWritesWithoutFlushingAndVibratesWhenOn) {
  Create();
  Frames(1);
  // From here on, the file's existence shows whether anything was flushed.
  std::filesystem::remove(prefsFile);

  manager->ToggleEnableVibration();  // off
  EXPECT_FALSE(manager->enableVibration());
  EXPECT_EQ(Preferences::GetInt("EnableVibration", -1), 0);
  EXPECT_EQ(engine::Handheld::vibrationCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(prefsFile));  // not flushed

  manager->ToggleEnableVibration();  // on
  EXPECT_TRUE(manager->enableVibration());
  EXPECT_EQ(Preferences::GetInt("EnableVibration", -1), 1);
  EXPECT_EQ(engine::Handheld::vibrationCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(prefsFile));

  manager->ToggleEnableVibration();  // off, flushed with the next save
  manager->SetSfxVolume(0.7f);
  EXPECT_EQ(StoredFile().value("EnableVibration", -1), 0);
}

TEST_F(AudioManagerFixture, DisablingSavesEverything) {
  Create();
  Frames(1);
  // Moves the switch off its default of 1, so the 0 found in the file can't be mistaken for an
  // untouched setting.
  manager->ToggleEnableVibration();
  std::filesystem::remove(prefsFile);
  engine::LogCapture log;
  manager->setEnabled(false);
  EXPECT_TRUE(log.Contains("SaveSetting"));
  nlohmann::json stored = StoredFile();
  EXPECT_EQ(stored.value("EnableVibration", -1), 0);
  EXPECT_FLOAT_EQ(stored.value("MasterVolume", -1.f), 1.f);
}

TEST_F(AudioManagerFixture, ASecondManagerReplacesTheFirst) {
  Create();
  AudioManager* first = manager;
  auto& other = world->CreateObject("Other").AddComponent<AudioManager>();
  EXPECT_EQ(AudioManager::Instance.get(), &other);
  EXPECT_NE(first, &other);
  // Set before the first Tick, since a manager without a mixer logs an error when it applies its
  // volumes. Its sources and groups stay unset, so the frame also runs a start without them.
  other.mixer = &mixer;
  Frames(1);
}

// The components are a, looping, b, the manager and c, at indices 0 to 4; leaving out the looping
// source and the manager gives 0, 2 and 4. No frame is run, so the pool is already filled when
// Instantiate returns.
TEST_F(AudioManagerFixture, TheEffectsPoolHoldsTheNonLoopingSourcesInOrder) {
  world.reset();
  world = std::make_unique<engine::World>();
  auto prefab = engine::MakePrefab("AudioManager", [this](engine::GameObject& root) {
    auto& a = root.AddComponent<engine::AudioSource>();
    auto& looping = root.AddComponent<engine::AudioSource>();
    looping.loop = true;
    auto& b = root.AddComponent<engine::AudioSource>();
    manager = &root.AddComponent<AudioManager>();
    manager->mixer = &mixer;
    auto& c = root.AddComponent<engine::AudioSource>();  // after the manager: found as well
    sfx = &a;
    (void)b;
    (void)c;
  });
  world->Instantiate(prefab);
  const auto& comps = manager->gameObject().components();
  ASSERT_EQ(manager->sfxAudioSourcesList.size(), 3u);
  EXPECT_EQ(manager->sfxAudioSourcesList[0].get(), comps[0].get());
  EXPECT_EQ(manager->sfxAudioSourcesList[1].get(), comps[2].get());
  EXPECT_EQ(manager->sfxAudioSourcesList[2].get(), comps[4].get());
}

TEST_F(AudioManagerFixture, WithoutAMixerTheSettingsAreNotAppliedAndNothingBreaks) {
  Create();
  // Cleared between creation and the first Tick, so Start already runs without a mixer.
  manager->mixer = nullptr;
  engine::LogCapture log;
  Frames(1);
  manager->SetMasterVolume(0.3f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AudioManager has no mixer: volumes are not applied"));
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MasterVolume", -1), 0.3f);  // still stored
}
