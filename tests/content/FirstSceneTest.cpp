// The first scene: it builds cleanly with every name scripts rely on, asks the age once,
// plays the menu music, and its settings, information and debug controls work.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "tests/scene/SceneFixture.h"
#include "content/Game.h"
#include "engine/audio/AudioMixer.h"
#include "engine/platform/Application.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLayout.h"
#include "game/audio/AudioManager.h"
#include "game/foundation/GenericPanel.h"

#include "content/Pages.h"
#include "content/SettingsPanel.h"
#include "engine/core/Prefs.h"
#include "content/SoundMark.h"
#include "engine/audio/SoundDevice.h"
#include "engine/platform/Device.h"
#include "engine/platform/Notice.h"
#include "engine/ui/Button.h"
#include "tests/support/TempFolder.h"

using namespace scene_test;

namespace {

// Drives the first scene as a player would, with clicks, held presses and simulated time, then
// checks what is visible, what the audio manager holds and what was stored in the preferences.
// Most cases use the fixture's scene and pass the age question first; opening the scene again
// stands for the next run, with the preferences carried over. The two GameCreate cases build a
// world and a game themselves, to check preparation and volumes changed from outside. The last
// case swaps in a fake sound device to follow the warning mark.
TEST_F(SceneTest, BuildsWithoutErrorsAndShowsTheMenuUnderTheAgeQuestion) {
  Frames(3);
  EXPECT_EQ(ErrorCount(), 0) << Errors();
  // Shown on a first run.
  for (const char* name : {"MainMenuPanel", "Stage1Button", "Stage2Button", "Stage3Button", "Stage4Button",
                           "ShareButton", "InfoButton", "SettingsButton", "WelcomePanel", "AgeSlider",
                           "AgeText", "AcceptButton"})
    EXPECT_NE(Shown(name), nullptr) << name;
  // There, but hidden until asked for.
  for (const char* name :
       {"InformationPanel", "ReviewPanel", "LikeButton", "DislikeButton", "ScreenBlocker", "MobileDebug",
        "SettingsPanel", "MasterVolumeSlider", "MusicVolumeSlider", "SfxVolumeSlider", "VibrationButton",
        "InformationPanel/CloseButton", "ReviewPanel/CloseButton", "SettingsPanel/CloseButton",
        "MobileDebug/CloseButton", "DebugButton", "DeveloperButton"}) {
    // Find also returns hidden objects, while Shown gives null for them, so the two loops tell
    // "built but hidden" from "not built at all".
    ASSERT_NE(root->Find(name), nullptr) << name;
  }
  // Panels are checked through their Content child, the part that appears and disappears as they
  // open and close.
  for (const char* name : {"LikeButton", "SettingsPanel/Content", "InformationPanel/Content",
                           "ScreenBlocker/Content", "MobileDebug/Content", "DebugButton"})
    EXPECT_EQ(Shown(name), nullptr) << name;
}

TEST_F(SceneTest, TheAgeQuestionStoresTheSliderAgeAndIsNotAskedAgain) {
  Frames(1);
  auto* slider = Shown("AgeSlider")->GetComponent<engine::Slider>();
  auto* text = Shown("AgeText")->GetComponent<engine::Text>();
  // No age is suggested: a press on "Let's play!" before a choice stores nothing.
  EXPECT_EQ(text->text, "?");
  EXPECT_FLOAT_EQ(slider->minValue, 1);
  EXPECT_FLOAT_EQ(slider->maxValue, 100);
  EXPECT_FALSE(Shown("AcceptButton")->GetComponent<engine::Button>()->interactable);
  // The button is not interactable yet, so this click must neither store the answer nor close the
  // question.
  Click("AcceptButton");
  EXPECT_FALSE(engine::Preferences::HasKey("GDPR"));
  EXPECT_NE(Shown("AgeSlider"), nullptr);
  // A press on the slider at 40 % of its width picks a whole age near 40.
  engine::Rect r = Shown("AgeSlider")->GetComponent<engine::RectTransform>()->GetWorldRect();
  // The range 1 to 100 spans 99 steps, so age 40 lies 39 steps from the left edge: 1 + 99 * 39/99
  // = 40.
  engine::Vec2 at{r.x + r.width * (39.f / 99.f), r.Center().y};
  engine::EventSystem::PointerMove(*world, at);
  engine::EventSystem::PointerDown(*world, at);
  engine::EventSystem::PointerUp(*world, at);
  EXPECT_EQ(text->text, "40");

  Click("AcceptButton");
  // Accepting stores two values: GDPR marks the question as answered, and the age has a key of its
  // own.
  EXPECT_EQ(engine::Preferences::GetInt("GDPR"), 1);
  EXPECT_EQ(engine::Preferences::GetInt("PLAYER_YEAR_OLD"), 40);
  EXPECT_EQ(Shown("AgeSlider"), nullptr);

  // The scene is built anew but the preferences stay, so the question is missing now because of
  // the stored answer.
  Open();  // the next run
  Frames(1);
  EXPECT_EQ(Shown("WelcomePanel"), nullptr);
  EXPECT_NE(Shown("MainMenuPanel/Content"), nullptr);
}

TEST_F(SceneTest, MenuMusicPlaysOnTheMenuAndFadesWhenAStageStarts) {
  PassAgeGate();
  AudioManager* audio = AudioManager::Instance.get();
  ASSERT_NE(audio, nullptr);
  ASSERT_TRUE(audio->IsPlayingMusic());
  EXPECT_EQ(audio->musicAudioSource->clip, SharedBank()->MenuMusic());
  Click("Stage1Button");
  // Long enough for the fade to end; the music counts as playing until it has stopped, so a check
  // right after the click would be too early.
  Seconds(1.2f);
  EXPECT_FALSE(audio->IsPlayingMusic());
  // Leaving the stage starts the menu music again within two frames.
  Click("ExitButton");
  Frames(2);
  EXPECT_TRUE(audio->IsPlayingMusic());
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(SceneTest, SettingsPanelDrivesTheAudioManager) {
  PassAgeGate();
  Click("SettingsButton");
  ASSERT_NE(Shown("SettingsPanel/Content"), nullptr);
  AudioManager* audio = AudioManager::Instance.get();
  Shown("MusicVolumeSlider")->GetComponent<engine::Slider>()->setValue(0.5f);
  Shown("SfxVolumeSlider")->GetComponent<engine::Slider>()->setValue(0.25f);
  EXPECT_FLOAT_EQ(audio->musicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(audio->sfxVolume(), 0.25f);
  // The fallback of 1 differs from the expected 0.5, so a volume that was never stored fails here.
  EXPECT_FLOAT_EQ(engine::Preferences::GetFloat("MusicVolume", 1), 0.5f);
  float db = 0;
  ASSERT_TRUE(audio->mixer->GetFloat("MusicVolume", db));
  // The mixer works in decibels: 20 * log10(0.5) is about -6.02.
  EXPECT_NEAR(db, -6.02f, 0.01f);

  // Each slider says where it stands.
  EXPECT_EQ(Shown("MusicVolumeSliderValue")->GetComponent<engine::Text>()->text, "50%");
  EXPECT_EQ(Shown("SfxVolumeSliderValue")->GetComponent<engine::Text>()->text, "25%");
  // The master slider was not touched, so it still shows full volume.
  EXPECT_EQ(Shown("MasterVolumeSliderValue")->GetComponent<engine::Text>()->text, "100%");
  // This device has no motor: vibration is not offered.
  EXPECT_EQ(Shown("VibrationButton"), nullptr);
  Click("SettingsPanel/CloseButton");
  EXPECT_EQ(Shown("SettingsPanel/Content"), nullptr);

  // Opened again, the controls show what the manager holds; with a motor, vibration is there
  // and its state shows in colour as well as in words.
  engine::Handheld::SetVibrator([] {});
  Click("SettingsButton");
  EXPECT_FLOAT_EQ(Shown("MusicVolumeSlider")->GetComponent<engine::Slider>()->value(), 0.5f);
  // Looks the button up and reads its colour anew at each call; the copy in "on" keeps the colour
  // from before the click.
  auto colour = [&] { return Shown("VibrationButton")->GetComponent<engine::Image>()->color; };
  const engine::Color on = colour();
  Click("VibrationButton");
  EXPECT_FALSE(audio->enableVibration());
  EXPECT_EQ(Shown("VibrationButton/Label")->GetComponent<engine::Text>()->text, "Vibration: OFF");
  EXPECT_NE(colour().g, on.g) << "ON and OFF look the same";
}

TEST_F(SceneTest, ChangeMyAgeAnswerAsksTheQuestionAgainAtTheNextStart) {
  PassAgeGate();
  ASSERT_EQ(engine::Preferences::GetInt("GDPR"), 1);
  Click("SettingsButton");
  Click("AgeAnswerButton");
  // Only the mark that the question was answered is removed. The age of 30 that passing the gate
  // stored is left, so the next start must decide by GDPR and not by the age.
  EXPECT_FALSE(engine::Preferences::HasKey("GDPR"));
  EXPECT_EQ(engine::Preferences::GetInt("PLAYER_YEAR_OLD"), 30) << "the old answer stays until a new one";
  Open();  // the next run
  Frames(1);
  EXPECT_NE(Shown("WelcomePanel/Content"), nullptr);
}

TEST_F(SceneTest, AboutShowsTheVersionAndCreditsAndWithoutAPageNoLink) {
  PassAgeGate();
  Click("InfoButton");
  ASSERT_NE(Shown("InformationPanel/Content"), nullptr);
  EXPECT_EQ(Shown("InformationPanel/Version")->GetComponent<engine::Text>()->text,
            std::string("Version ") + content::Version());
  const std::string credits = Shown("InformationPanel/Credits")->GetComponent<engine::Text>()->text;
  EXPECT_NE(credits.find("Credits\n"), std::string::npos) << credits;
  // This scene was given no page: the link line is empty and takes no taps.
  auto* text = Shown("InformationPanel/LinksText")->GetComponent<engine::LinkText>();
  EXPECT_TRUE(text->links().empty());
  // With no link to open, the text must not catch taps.
  EXPECT_FALSE(text->raycastTarget);
  Click("InformationPanel/CloseButton");
  EXPECT_EQ(Shown("InformationPanel/Content"), nullptr);
  EXPECT_TRUE(engine::Application::openedURLs().empty());
}

TEST_F(SceneTest, TheDeveloperSwitchBringsTheCornerButtonThatShowsTheOnScreenLog) {
  PassAgeGate();
  Seconds(1);
  ASSERT_EQ(Shown("DebugButton"), nullptr);  // not for players
  Click("SettingsButton");
  ASSERT_EQ(Shown("DeveloperButton"), nullptr);  // nor is the switch, until a long press on the title
  // Taken from the title's world rectangle, since the press goes through the event system at a
  // screen position rather than through Click.
  const engine::Vec2 title = Shown("SettingsPanel/Title")->GetComponent<engine::RectTransform>()->GetWorldRect().Center();
  engine::EventSystem::PointerMove(*world, title);
  engine::EventSystem::PointerDown(*world, title);
  // The pointer stays down across both waits: nothing may show after 0.5 s, and by 1.7 s the long
  // press must have counted.
  Seconds(0.5f);
  EXPECT_EQ(Shown("DeveloperButton"), nullptr) << "a short press is no long press";
  Seconds(1.2f);
  engine::EventSystem::PointerUp(*world, title);
  Click("DeveloperButton");
  EXPECT_EQ(Shown("DeveloperButton/Label")->GetComponent<engine::Text>()->text, "Developer: ON");
  EXPECT_EQ(engine::Preferences::GetInt(content::SettingsPanel::kDeveloperKey), 1);  // kept for next runs
  Click("SettingsPanel/CloseButton");
  Click("DebugButton");
  ASSERT_NE(Shown("MobileDebug/Content"), nullptr);
  auto* text = Shown("MobileDebug/LogText")->GetComponent<engine::Text>();
  // This message was logged before the panel was opened, so the on-screen log must keep earlier
  // lines and not just new ones.
  EXPECT_NE(text->text.find("The initialization has succeeded"), std::string::npos) << text->text;
  Click("MobileDebug/CloseButton");
  EXPECT_EQ(Shown("MobileDebug/Content"), nullptr);

  Click("SettingsButton");
  Click("DeveloperButton");  // off again: the button goes
  // The corner button goes at once, with the settings still open, and the stored switch returns to
  // 0 so the next run starts without it.
  EXPECT_EQ(Shown("DebugButton"), nullptr);
  EXPECT_EQ(engine::Preferences::GetInt(content::SettingsPanel::kDeveloperKey), 0);
}

TEST(GameCreate, PreparesTheSoundsAndThenPlays) {
  // Keeps the preferences in memory, so the game starts without stored values and leaves no file
  // behind.
  engine::Preferences::OpenInMemory();
  {
    engine::World world;
    content::GameSettings settings;
    settings.noDeviceServices = true;
    auto game = content::Game::Create(world, settings);
    ASSERT_NE(game, nullptr);
    // Blocks until the preparation is over; only then are the progress of 1 and the finished scene
    // certain.
    game->WaitPrepared();
    EXPECT_FALSE(game->Preparing());
    EXPECT_FLOAT_EQ(game->PrepareProgress(), 1);
    EXPECT_NE(world.FindObject("Glimbo"), nullptr);
  }
}

// Another tab stored new volumes: the audio manager takes them up, applies them and the
// sliders show them.
TEST(GameCreate, VolumesAnotherCopyStoredReachTheMixerAndTheSliders) {
  const testsupport::TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  const std::string file = (dir / "prefs.json").string();
  // Written before Open, so the game starts from known volumes and the later change to 0.2 is a
  // real one.
  std::ofstream(file) << R"({"MusicVolume": 1.0, "SfxVolume": 1.0})";
  engine::Preferences::Open(file);
  {
    engine::World world;
    content::GameSettings settings;
    settings.noDeviceServices = true;
    auto game = content::Game::Create(world, settings);
    game->WaitPrepared();
    // A few frames let the components start before they are looked up and read.
    for (int i = 0; i < 3; ++i) world.Tick(1.f / 60);
    AudioManager* audio = world.FindObjectOfType<AudioManager>();
    auto* panel = world.FindObjectOfType<content::SettingsPanel>();
    ASSERT_TRUE(audio && panel);
    ASSERT_FLOAT_EQ(audio->musicVolume(), 1);

    // Writes the file directly, past the open preferences, as another running copy would. The
    // values in memory stay at 1.0 until Reload reads it.
    std::ofstream(file) << R"({"MusicVolume": 0.2, "SfxVolume": 1.0})";
    engine::Preferences::Reload();
    // No Tick runs after Reload, so the new volume must reach the manager, the mixer and the
    // slider within that call.
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.2f);
    float db = 0;
    ASSERT_TRUE(audio->mixer->GetFloat("MusicVolume", db));
    // 20 * log10(0.2) is about -13.98.
    EXPECT_NEAR(db, -13.98f, 0.01f);
    EXPECT_FLOAT_EQ(panel->musicVolumeSlider.get()->value(), 0.2f);
  }
  // Moves off the file once the world is gone and before the temporary folder is, so later cases
  // do not work with a path that no longer exists.
  engine::Preferences::OpenInMemory();
}

}  // namespace

TEST_F(SceneTest, WithoutASoundDeviceTheMarkStaysAndATapTriesAgainAndSaysWhatCameOfIt) {
  bool missing = false, comesBack = false;
  int tries = 0;
  // The first function tells whether the device is missing, the second tries to get it back and
  // returns whether that worked. Both read the local flags by reference, so changing a flag below
  // changes the device's state.
  engine::SoundDevice::Set([&] { return missing; }, [&] {
    ++tries;
    if (comesBack) missing = false;
    return !missing;
  });
  PassAgeGate();
  Frames(2);
  EXPECT_EQ(Shown("SoundMark"), nullptr) << "a mark while sound plays";
  missing = true;
  // One frame is enough for the mark to notice the loss.
  Frames(1);
  ASSERT_NE(Shown("SoundMark"), nullptr);
  Click("Stage1Button");
  Seconds(0.5f);
  ASSERT_NE(Shown("SoundMark"), nullptr) << "the mark is on every screen";
  Click("SoundMark");
  // One tap makes exactly one attempt. It fails here because comesBack is still false, so the
  // notice says so and the mark stays.
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(engine::Notice::text(), content::SoundMark::kStillMissingText);
  EXPECT_NE(Shown("SoundMark"), nullptr);
  // From now on the retry clears "missing" and returns true, which leads to the other notice.
  comesBack = true;
  Click("SoundMark");
  EXPECT_EQ(engine::Notice::text(), content::SoundMark::kBackText);
  // The notice is there right after the tap, but the mark is checked a frame later, once it has
  // seen the device return.
  Frames(1);
  EXPECT_EQ(Shown("SoundMark"), nullptr);
}
