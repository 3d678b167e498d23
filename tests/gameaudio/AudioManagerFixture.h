#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/Device.h"
#include "game/audio/AudioManager.h"
#include "tests/support/TempFolder.h"

// The manager as the scene sets it up: a mixer with the three exposed volumes, and on the
// manager's object an effects source (routed to the effects group) and a looping music
// source. The preferences live in a file of the test's own, so flushes can be seen.
struct AudioManagerFixture : ::testing::Test {
  static constexpr float kDt = 1.f / 16;  // exact in binary: a one-second fade is 16 frames

  testsupport::TempFolder folder;
  std::filesystem::path dir = folder.path();
  std::string prefsFile = (dir / "prefs.json").string();
  engine::AudioMixer mixer{"MasterVolume"};
  engine::AudioMixerGroup& musicGroup = mixer.AddGroup("Music", nullptr, "MusicVolume");
  engine::AudioMixerGroup& sfxGroup = mixer.AddGroup("Sfx", nullptr, "SfxVolume");
  std::unique_ptr<engine::World> world;
  AudioManager* manager = nullptr;
  engine::AudioSource* sfx = nullptr;
  engine::AudioSource* music = nullptr;

  void SetUp() override {
    std::filesystem::create_directories(dir);
    engine::Preferences::Open(prefsFile);
    engine::LogHub::SetConsoleEnabled(false);
  }
  void TearDown() override {
    world.reset();
    engine::LogHub::SetConsoleEnabled(true);
    engine::Preferences::OpenInMemory();
  }

  // Builds the manager's object (creation runs at once); Start runs in the first Tick.
  void Create(bool withMusicSource = true) {
    world.reset();  // worlds go last-made-first; the old manager saves as it goes
    world = std::make_unique<engine::World>();
    auto prefab = engine::MakePrefab("AudioManager", [this, withMusicSource](engine::GameObject& root) {
      auto& s = root.AddComponent<engine::AudioSource>();
      s.outputAudioMixerGroup = &sfxGroup;
      engine::AudioSource* m = nullptr;
      if (withMusicSource) {
        m = &root.AddComponent<engine::AudioSource>();
        m->loop = true;
        m->outputAudioMixerGroup = &musicGroup;
      }
      auto& a = root.AddComponent<AudioManager>();
      a.mixer = &mixer;
      a.musicMixerGroup = &musicGroup;
      a.sfxMixerGroup = &sfxGroup;
      a.sfxAudioSource = &s;
      a.musicAudioSource = m;
      sfx = &s;
      music = m;
      manager = &a;
    });
    world->Instantiate(prefab);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->Tick(kDt);
  }
  float Param(const char* name) const {
    float v = 12345;
    EXPECT_TRUE(mixer.GetFloat(name, v)) << name;
    return v;
  }
  nlohmann::json StoredFile() const {
    std::ifstream in(prefsFile);
    if (!in) return nlohmann::json();
    return nlohmann::json::parse(in, nullptr, false);
  }
  size_t SourcesOnManager() const {
    size_t n = 0;
    for (auto& c : manager->gameObject().components())
      if (dynamic_cast<engine::AudioSource*>(c.get()) && !c->markedForDestroy()) ++n;
    return n;
  }
};
