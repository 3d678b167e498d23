#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "AdsFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "game/ads/WelcomePanel.h"

using namespace engine;

namespace {
struct Gate {
  Ref<WelcomePanel> panel;
  Ref<GameObject> root, content;
  Text* text = nullptr;
  Slider* slider = nullptr;
  Button* accept = nullptr;
  Button* close = nullptr;
};

struct GateOptions {
  bool slider = true;
  bool accept = true;
  bool close = false;
  const char* startText = "18";
};

// The age gate as the first scene sets it up.
Gate BuildGate(World& w, GateOptions o = {}) {
  Gate g;
  auto prefab = MakePrefab("WelcomePanel", [&](GameObject& root) {
    auto& p = root.AddComponent<WelcomePanel>();
    GameObject& content = root.CreateChild("Content");
    p.content = &content;
    g.text = &content.CreateChild("Age").AddComponent<Text>();
    g.text->text = o.startText;
    p.yearOldText = g.text;
    if (o.slider) {
      g.slider = &content.CreateChild("AgeSlider").AddComponent<Slider>();
      g.slider->minValue = 0;
      g.slider->maxValue = 99;
      g.slider->SetValueWithoutNotify(18);
      p.yearOldSlider = g.slider;
    }
    if (o.accept) {
      g.accept = &content.CreateChild("Accept").AddComponent<Button>();
      p.acceptButton = g.accept;
    }
    if (o.close) {
      g.close = &content.CreateChild("Close").AddComponent<Button>();
      p.closeButton = g.close;
    }
    g.content = &content;
  });
  g.root = w.Instantiate(prefab);
  g.panel = g.root->GetComponent<WelcomePanel>();
  return g;
}

// Each test keeps its store in a file, so that "written to the device" can be checked and a
// next run can read it back.
struct WelcomePanelFixture : ::testing::Test {
  // One file per test: ctest runs the tests of this program side by side.
  std::string path = ::testing::TempDir() + "welcome_panel_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(::getpid()) + ".json";
  LogCapture log;
  void SetUp() override {
    std::remove(path.c_str());
    Preferences::Open(path);
  }
  void TearDown() override {
    Preferences::OpenInMemory();
    std::remove(path.c_str());
  }
  std::string FileText() const {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A new run: the store is read again from its file.
  void NextRun() { Preferences::Open(path); }

  // The on-screen log the ad front writes its start lines to.
  Ref<Text> screen;
  void PlaceLogScreen(World& w) {
    GameObject& panel = w.CreateObject("MobileDebug");
    auto& md = panel.AddComponent<MobileDebug>();
    GameObject& content = panel.CreateChild("Content");
    md.content = &content;
    screen = &content.CreateChild("Log").AddComponent<Text>();
    md.logText = screen;
  }
  bool ScreenHas(const std::string& line) const {
    return screen && ("\n" + screen->text + "\n").find("\n" + line + "\n") != std::string::npos;
  }
};
}  // namespace

TEST_F(WelcomePanelFixture, FirstRunAsksAndTheAnswerCountsFromTheNextRun) {
  {
    World w;
    Gate g = BuildGate(w);
    EXPECT_FALSE(g.content->activeSelf());  // hidden from creation
    w.Tick(0.25f);
    EXPECT_TRUE(g.panel->isShown());
    EXPECT_TRUE(g.content->activeSelf());

    g.slider->setValue(12.9f);
    EXPECT_EQ(g.text->text, "12");
    g.accept->Press();
    EXPECT_FALSE(g.panel->isShown());
    EXPECT_FALSE(g.content->activeSelf());
    EXPECT_EQ(Preferences::GetInt("GDPR"), 1);
    EXPECT_EQ(Preferences::GetInt("PLAYER_YEAR_OLD"), 12);
    const std::string file = FileText();  // saved at once
    EXPECT_NE(file.find("\"GDPR\""), std::string::npos);
    EXPECT_NE(file.find("\"PLAYER_YEAR_OLD\""), std::string::npos);
    w.Tick(0.25f);
    EXPECT_TRUE(g.root);  // stays in the scene, hidden, for the rest of the run
  }
  NextRun();
  World w;
  Gate g = BuildGate(w);
  w.CreateObject("AdsManager").AddComponent<AdsManager>();
  bool seen = false;
  g.panel->onPanelShown.AddListener([&] { seen = true; });
  w.Tick(0.25f);
  EXPECT_FALSE(seen);
  EXPECT_FALSE(g.root);  // gone at the end of the first frame
  EXPECT_TRUE(AdService::childDirected());
  EXPECT_FALSE(AdService::userConsent());
  EXPECT_TRUE(AdService::doNotSell());
}

// Every text the ad service shows (banner labels, the full-screen ad), one per line.
std::string ShownAdTexts() {
  std::string out;
  if (GameObject* host = AdService::hostObject()) {
    std::vector<Text*> texts;
    host->GetComponentsInChildren(texts);
    for (Text* t : texts) out += t->text + "\n";
  }
  return out;
}

TEST_F(WelcomePanelFixture, TheFirstAnswerSetsTheFlagsOfTheSameRunAndNothingComesBeforeIt) {
  World w;
  engine::AdServiceConfig asked;  // the flags are read off the test ads
  asked.testAds = true;
  AdService::SetConfig(asked);
  PlaceLogScreen(w);
  Gate g = BuildGate(w);
  AdsManager& ads = w.CreateObject("AdsManager").AddComponent<AdsManager>();
  ads.delayForInitAds = 1;
  ads.timeIntervalShowInterstitialAds = 180;
  for (int i = 0; i < 240; ++i) w.Tick(0.25f);  // a minute with the question open
  EXPECT_FALSE(AdService::isInitialized());
  EXPECT_FALSE(AdService::childDirected() || AdService::userConsent() || AdService::doNotSell());
  ads.ShowBannerAds(AdsManager::kStandardBanner);
  EXPECT_EQ(AdService::liveBannerCount(), 0);
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 0);
  EXPECT_EQ(AdService::Rewarded().loadRequests(), 0);
  EXPECT_EQ(ShownAdTexts().find("child-directed"), std::string::npos);

  g.slider->setValue(9);
  g.accept->Press();
  w.Tick(0.25f);  // the frame of the answer starts the service with a child's flags
  EXPECT_TRUE(AdService::childDirected());
  EXPECT_FALSE(AdService::userConsent());
  EXPECT_TRUE(AdService::doNotSell());
  EXPECT_TRUE(ScreenHas("[AdService] => AdService.Initialize() isCoppaChild True userConsent False  doNotSellTrue"));
  for (int i = 0; i < 40; ++i) w.Tick(0.25f);
  ASSERT_EQ(AdService::liveBannerCount(), 1);
  EXPECT_NE(ShownAdTexts().find("child-directed True, consent False, do-not-sell True"), std::string::npos)
      << ShownAdTexts();

  // The first interstitial of the run, once the pacing allows it, carries the same flags.
  for (int i = 0; i < 4 * 180; ++i) w.Tick(0.25f);
  ASSERT_TRUE(ads.IsThisTimeCanShowFullScreenAds());
  ads.ShowInterstitialAds();
  for (int i = 0; i < 4; ++i) w.Tick(0.25f);
  ASSERT_NE(AdService::showing(), nullptr);
  EXPECT_NE(ShownAdTexts().find("Test interstitial ad"), std::string::npos) << ShownAdTexts();
  EXPECT_EQ(ShownAdTexts().find("child-directed False"), std::string::npos) << ShownAdTexts();
  EXPECT_NE(ShownAdTexts().find("child-directed True"), std::string::npos) << ShownAdTexts();
}

TEST_F(WelcomePanelFixture, SliderWritesTheWholeNumberBelowItsValue) {
  World w;
  Gate g = BuildGate(w);
  w.Tick(0.25f);
  for (auto [value, shown] : {std::pair{12.7f, "12"}, {13.0f, "13"}, {0.4f, "0"}, {98.99f, "98"}, {99.0f, "99"}}) {
    g.slider->setValue(value);
    EXPECT_EQ(g.text->text, shown) << value;
  }
  // It reads the slider itself, with or without an event.
  g.slider->SetValueWithoutNotify(40.5f);
  g.panel->OnYearOldSliderChangeValue();
  EXPECT_EQ(g.text->text, "40");
}

TEST_F(WelcomePanelFixture, NoAgeCountsUntilOneIsPickedAndTypedDigitsPickOne) {
  // With a slider nothing can be accepted before a choice; without one the text is the age.
  for (bool withSlider : {true, false}) {
    Preferences::DeleteAll();
    World w;
    Gate g = BuildGate(w, {.slider = withSlider, .startText = withSlider ? "?" : "18"});
    w.Tick(0.25f);
    EXPECT_EQ(g.accept->interactable, !withSlider);
    g.accept->Press();
    EXPECT_EQ(Preferences::GetInt("PLAYER_YEAR_OLD", -1), withSlider ? -1 : 18) << withSlider;
    EXPECT_EQ(Preferences::HasKey("GDPR"), !withSlider);
  }
  struct Case {
    std::vector<std::string> keys;  // one a frame
    const char* shown;
  } cases[] = {{{"1", "2"}, "12"}, {{"Keypad 9"}, "9"}, {{"1"}, "1"}, {{"4", "5", "6"}, "100"}};
  for (const Case& c : cases) {
    Preferences::DeleteAll();
    World w;
    Gate g = BuildGate(w, {.startText = "?"});
    g.slider->minValue = 1;
    g.slider->maxValue = 100;
    g.slider->wholeNumbers = true;
    g.slider->SetValueWithoutNotify(1);
    w.Tick(0.25f);
    for (const std::string& k : c.keys) {
      Input::PressKey(k);
      w.Tick(0.25f);
      Input::ClearKeys();
    }
    EXPECT_EQ(g.text->text, c.shown) << c.keys.front();
    EXPECT_TRUE(g.accept->interactable);
  }
  // A pause starts a new number.
  World w;
  Gate g = BuildGate(w, {.startText = "?"});
  g.slider->maxValue = 100;
  g.slider->wholeNumbers = true;
  w.Tick(0.25f);
  Input::PressKey("3");
  w.Tick(0.25f);
  Input::ClearKeys();
  for (int i = 0; i < 8; ++i) w.Tick(0.25f);
  Input::PressKey("7");
  w.Tick(0.25f);
  Input::ClearKeys();
  EXPECT_EQ(g.text->text, "7");
}

TEST_F(WelcomePanelFixture, AgeTextThatIsNoWholeNumberStoresNothingAndKeepsAsking) {
  for (const char* text : {"", "abc", "12.5", "12a", "1 2", "99999999999", "-"}) {
    SCOPED_TRACE(text);
    Preferences::DeleteAll();
    log.Clear();
    World w;
    Gate g = BuildGate(w, {.slider = false, .startText = text});
    w.Tick(0.25f);
    g.accept->Press();
    EXPECT_FALSE(Preferences::HasKey("GDPR"));
    EXPECT_FALSE(Preferences::HasKey("PLAYER_YEAR_OLD"));
    EXPECT_TRUE(g.panel->isShown());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, std::string("WelcomePanel: the age text '") + text +
                                                    "' is not a whole number; nothing stored"));
  }
  for (auto [text, age] : {std::pair{" 21 ", 21}, {"+7", 7}, {"-3", -3}, {"007", 7}}) {
    SCOPED_TRACE(text);
    Preferences::DeleteAll();
    World w;
    Gate g = BuildGate(w, {.slider = false, .startText = text});
    w.Tick(0.25f);
    g.accept->Press();
    EXPECT_EQ(Preferences::GetInt("PLAYER_YEAR_OLD", 1000), age);
    EXPECT_FALSE(g.panel->isShown());
  }
}

TEST_F(WelcomePanelFixture, ClosingWithoutAnAnswerStoresNothingAndAsksAgainNextRun) {
  {
    World w;
    Gate g = BuildGate(w, {.close = true});
    w.Tick(0.25f);
    g.slider->setValue(30);
    g.close->Press();
    EXPECT_FALSE(g.panel->isShown());
    EXPECT_FALSE(Preferences::HasKey("GDPR"));
    EXPECT_FALSE(Preferences::HasKey("PLAYER_YEAR_OLD"));
    Preferences::Save();
  }
  NextRun();
  World w;
  Gate g = BuildGate(w);
  w.Tick(0.25f);
  EXPECT_TRUE(g.panel->isShown());
}

TEST_F(WelcomePanelFixture, MissingAcceptButtonIsASetUpError) {
  World w;
  Gate g = BuildGate(w, {.accept = false});
  w.Tick(0.25f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "WelcomePanel: acceptButton is not set on 'WelcomePanel(Clone)'"));
  EXPECT_TRUE(g.panel->isShown());
  g.slider->setValue(20);  // wired before the failing step
  EXPECT_EQ(g.text->text, "20");
}
