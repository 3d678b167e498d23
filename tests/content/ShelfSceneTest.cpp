// The shelf over the menu: a saved mix played there holds the menu music (a short fade, then a
// pause where it was) until it ends, is stopped or the shelf closes, and the music goes on from
// there; a row says what the file holds in the player's language while the log keeps English.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/scene/SceneFixture.h"
#include "content/MixShelf.h"
#include "content/MixTag.h"
#include "content/MusicPause.h"
#include "content/MyMixesPanel.h"
#include "content/SceneAudio.h"
#include "engine/audio/AudioMixer.h"
#include "content/Language.h"
#include "content/locale/Catalogs.h"
#include "engine/audio/Wav.h"
#include "engine/core/Input.h"
#include "engine/core/Translations.h"
#include "engine/ui/Graphic.h"
#include "game/audio/AudioManager.h"
#include "tests/support/TempFolder.h"

using namespace scene_test;
namespace fs = std::filesystem;

namespace {

struct ShelfScene : SceneTest {
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  content::MyMixesPanel* shelf = nullptr;

  void SetUp() override {
    fs::create_directories(dir);
    SceneTest::SetUp();
    PassAgeGate();
    Seconds(1.5f);  // the menu music has faded in
    engine::GameObject* g = world->FindObject("MyMixesPanel");
    ASSERT_NE(g, nullptr);
    shelf = g->GetComponent<content::MyMixesPanel>();
    ASSERT_NE(shelf, nullptr);
    shelf->folder = dir.string();
  }

  void Save(const std::string& name, int stage, const std::string& code, double seconds) {
    content::MixTag tag;
    tag.stage = stage;
    tag.frames = static_cast<uint32_t>(seconds * 44100);
    tag.code = code;
    const engine::WavTags tags = tag.WavTags(name);
    std::vector<float> samples(size_t{tag.frames} * 2, 0.25f);
    ASSERT_TRUE(engine::WriteWavFile((dir / name).string(), samples.data(), tag.frames, 2, 44100,
                                     engine::WavFormat::Pcm16, 1, engine::SafeFile::Mode::Replace, nullptr, nullptr,
                                     &tags));
  }

  engine::AudioSource& Music() const { return *AudioManager::Instance.get()->musicAudioSource.get(); }
  // What reaches the output of the menu music, over its volume: the hold and the settings.
  float MusicGain() const { return Music().outputAudioMixerGroup->Gain(); }
  std::string RowText(int row, const char* part) const {
    engine::GameObject* r = shelf->rows[static_cast<size_t>(row)].root.get();
    engine::GameObject* t = r ? r->Find(part) : nullptr;
    return t ? t->GetComponent<engine::Text>()->text : "?";
  }
  std::string PlayLabel(int row) const { return shelf->rows[static_cast<size_t>(row)].playLabel->text; }
  void Tap(engine::Button* b) {
    ASSERT_NE(b, nullptr);
    const engine::Vec2 p = b->GetComponent<engine::RectTransform>()->GetWorldRect().Center();
    engine::EventSystem::PointerMove(*world, p);
    engine::EventSystem::PointerDown(*world, p);
    Frames(1);
    engine::EventSystem::PointerUp(*world, p);
    Frames(1);
  }
  // The world's texts with every shipped catalog at hand.
  engine::Translations& Languages() {
    auto& t = world->host().Get<engine::Translations>();
    for (const content::ShippedLanguage& l : content::ShippedLanguages()) {
      std::string error;
      auto file = content::ReadShippedCatalog(l.code, error);
      EXPECT_TRUE(file) << error;
      if (file) t.Provide(std::move(file));
    }
    return t;
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : log.lines())
      if (l.text == text) return true;
    return false;
  }
};

TEST_F(ShelfScene, APlayedMixHoldsTheMenuMusicWhereItWasUntilTheMixEnds) {
  Save("Band.wav", 2, "", 1.0);
  Click("MyMixesButton");
  ASSERT_TRUE(Music().isPlaying());
  ASSERT_FLOAT_EQ(MusicGain(), 1);
  Tap(shelf->rows[0].play.get());
  EXPECT_EQ(PlayLabel(0), "Stop");

  // A fade, not a cut: a few frames in the music still sounds, lower.
  Frames(4);
  EXPECT_TRUE(Music().isPlaying());
  EXPECT_GT(MusicGain(), 0.f);
  EXPECT_LT(MusicGain(), 0.9f);
  // Then silent and standing still.
  Seconds(content::MusicPause::kFadeOutSeconds);
  EXPECT_FALSE(Music().isPlaying());
  EXPECT_EQ(MusicGain(), 0.f);
  const float heldAt = Music().time();
  Seconds(0.3f);
  EXPECT_EQ(Music().time(), heldAt);

  // The mix runs out: the row offers Play again, the music goes on from where it stood.
  Seconds(0.5f);
  EXPECT_TRUE(Logged("MyMixes => ended Band.wav"));
  EXPECT_EQ(PlayLabel(0), "Play");
  EXPECT_TRUE(Music().isPlaying());
  EXPECT_GT(Music().time(), heldAt);
  EXPECT_LT(Music().time(), heldAt + 0.2f);
  EXPECT_LT(MusicGain(), 0.5f);  // fading back in
  Seconds(content::MusicPause::kFadeInSeconds);
  EXPECT_FLOAT_EQ(MusicGain(), 1);
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(ShelfScene, StoppingTheMixOrClosingTheShelfBringsTheMusicBack) {
  Save("Long.wav", 1, "", 20.0);
  const struct {
    const char* how;
    std::function<void()> end;
  } ways[] = {
      {"the row's Stop", [&] { Tap(shelf->rows[0].play.get()); }},
      {"the shelf's close button", [&] { Tap(shelf->closeButton); }},
      {"Escape", [&] { engine::Input::PressKey("Escape"); Frames(2); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    if (!shelf->isShown()) Click("MyMixesButton");
    Tap(shelf->rows[0].play.get());
    Seconds(0.5f);
    ASSERT_FALSE(Music().isPlaying());
    way.end();
    EXPECT_FALSE(shelf->player->isPlaying());
    EXPECT_TRUE(Music().isPlaying());
    Seconds(content::MusicPause::kFadeInSeconds);
    EXPECT_FLOAT_EQ(MusicGain(), 1);
  }
}

TEST_F(ShelfScene, TheMusicStartedWhileHeldWaitsForTheMixToEnd) {
  // The menu music changed (or began late) while a mix plays: it must not break in.
  Save("Band.wav", 2, "", 2.0);
  Click("MyMixesButton");
  Tap(shelf->rows[0].play.get());
  Seconds(0.5f);
  AudioManager::Instance.get()->StopMusic(nullptr);
  Seconds(1.2f);
  AudioManager::Instance.get()->PlayMusic(content::clip::kMenuMusic, 0.8f);
  Frames(3);
  EXPECT_FALSE(Music().isPlaying());
  EXPECT_EQ(MusicGain(), 0.f);
  Seconds(0.5f);  // the mix ends
  EXPECT_TRUE(Music().isPlaying());
}

TEST_F(ShelfScene, ARowSaysWhatItHoldsInThePlayersLanguageAndTheLogInEnglish) {
  Save("Mine.wav", 2, "1AB2C3D4E5F6G7H", 16.0);
  engine::Translations& t = Languages();
  t.SetLanguage("de");
  Click("MyMixesButton");
  EXPECT_EQ(RowText(0, "MixName"), "Mine");
  EXPECT_EQ(RowText(0, "MixDetails"), "Mitternachtslabor   0:16   Code 1AB2C3D4E5F6G7H");
  EXPECT_TRUE(Logged("MyMixes => Mine | Midnight Lab   0:16   code 1AB2C3D4E5F6G7H"));
  EXPECT_EQ(PlayLabel(0), "Abspielen");
}

// The line itself, for every kind of stage a file can name, in English and in each language.
TEST_F(ShelfScene, DetailsLines) {
  engine::Translations& t = Languages();
  content::MixTag withCode, session, newer;
  withCode.stage = 1;
  withCode.frames = 44100 * 75;
  withCode.code = "XYZ";
  session.stage = 0;
  session.frames = 44100 * 3 + 22050;  // 3.5 s rounds up
  newer.stage = 9;
  newer.frames = 0;
  const struct {
    const char* language;
    const content::MixTag& tag;
    const char* line;
  } cases[] = {
      {"en", withCode, "Sunny Street   1:15   code XYZ"},
      {"en", session, "Session   0:04"},
      {"en", newer, "Stage 9   0:00"},
      {"de", withCode, "Sonnenstraße   1:15   Code XYZ"},
      {"de", session, "Sitzung   0:04"},
      {"de", newer, "Bühne 9   0:00"},
      {"es", withCode, "Calle Soleada   1:15   código XYZ"},
      {"fr", withCode, "Rue Ensoleillée   1:15   code XYZ"},
      {"fr", session, "Session   0:04"},
      {"pt_BR", withCode, "Rua Ensolarada   1:15   código XYZ"},
      {"pt_BR", newer, "Palco 9   0:00"},
  };
  for (const auto& c : cases) {
    t.SetLanguage(c.language);
    EXPECT_EQ(content::MixDetails(c.tag, true), c.line) << c.language;
  }
  t.SetLanguage("de");
  EXPECT_EQ(content::MixDetails(withCode, false), "Sunny Street   1:15   code XYZ");  // the log's
}

// Where the shelf is bounded (the browser keeps every file in the page's memory), a save that
// would pass the bound is refused and writes nothing; under the bound it is saved.
TEST_F(ShelfScene, ASaveThatWouldPassTheShelfsBoundIsRefusedAndWritesNothing) {
  const fs::path music = dir / "music";
  const char* old = std::getenv("XDG_MUSIC_DIR");
  const std::string kept = old ? old : "";
  ::setenv("XDG_MUSIC_DIR", music.c_str(), 1);
  Click("Stage1Button");
  SharedBank()->Wait();
  Seconds(1.2f);
  Drag("LoopIcon 1", "IdleGuy 2");
  Seconds(1);
  const auto saved = [&] {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(music / "Glimbo", ec), end; !ec && it != end; it.increment(ec))
      out.push_back(it->path().filename().string());
    return out;
  };
  const auto told = [&](const std::string& text) {
    for (auto& l : log.lines())
      if (l.text.find(text) != std::string::npos) return true;
    return false;
  };
  content::SetShelfBudget(*world, 1u << 20);  // two loops of Sunny Street take about 2.8 MB
  Click("SaveMixButton");
  EXPECT_TRUE(told("My mixes is full: delete a mix there to save another"));
  EXPECT_TRUE(saved().empty());
  content::SetShelfBudget(*world, 64u << 20);
  Click("SaveMixButton");
  EXPECT_EQ(saved().size(), 1u);
  if (old) ::setenv("XDG_MUSIC_DIR", kept.c_str(), 1);
  else ::unsetenv("XDG_MUSIC_DIR");
}

}  // namespace
