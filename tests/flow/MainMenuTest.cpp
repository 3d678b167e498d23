// The main menu: its buttons in order, the info panel, the "show" animation, and the share
// through the Android bridge.
#include "FlowScene.h"

using namespace engine;
using flowfx::kDt;

namespace {

// Has no SetUp of its own: each test calls Build itself, which lets some of them set options, the
// platform mode or the share address first.
struct Menu : flowfx::FlowScene {};

TEST_F(Menu, EachStageButtonStartsItsStageBeforeTheMenuHides) {
  Build();
  struct Case {
    int button;
    const char* stage;  // nullptr: no template for it
  };
  for (const Case& c :
       {Case{1, "Stage 1(Clone)"}, Case{2, "Stage 2(Clone)"}, Case{3, "Stage 3(Clone)"}, Case{4, nullptr}}) {
    SCOPED_TRACE(c.button);
    // The pass before left the menu hidden, and the button is tapped on a shown menu.
    menu->Show(nullptr);
    std::vector<std::string> seenAtHide;
    // Notes the live stage at the moment of hiding. If the menu hid first, the list would hold the
    // stage of the previous pass, or "none". Comparing with a list of one entry also proves that
    // the menu hid once.
    menu->onPanelHidden.AddListener([&] {
      Stage* s = gm->CurrentStage();
      seenAtHide.push_back(s ? s->gameObject().name() : "none");
    });
    TapMenu("Stage" + std::to_string(c.button) + "Button");
    EXPECT_FALSE(menu->isShown());
    EXPECT_EQ(seenAtHide, std::vector<std::string>{c.stage ? c.stage : "none"});
    // The listener refers to seenAtHide, which ends with this pass, so it must not stay registered
    // for the next one.
    menu->onPanelHidden.RemoveAllListeners();
    w.Tick(kDt);
    // Counted after the tick, when the previous stage is gone. Button 4 leaves 0 because the old
    // stage is destroyed although no new one is made.
    EXPECT_EQ(static_cast<int>(container->children().size()), c.stage ? 1 : 0);
  }
}

TEST_F(Menu, TheInfoButtonShowsTheInformationPanelAndKeepsTheMenu) {
  Build();
  TapMenu("InfoButton");
  EXPECT_TRUE(info->isShown());
  EXPECT_TRUE(menu->isShown());
  EXPECT_EQ(gm->CurrentStage(), nullptr);
}

TEST_F(Menu, ShowingPlaysTheShowAnimationEveryTime) {
  Build();
  auto* anim = menu->GetComponent<Animator>();
  auto shows = [&] {
    int n = 0;
    // Adds 1 for each history entry that is the "show" trigger; other animator entries add
    // nothing.
    for (auto& ch : anim->history()) n += ch.what == "trigger:show";
    return n;
  };
  EXPECT_EQ(shows(), 1);  // the manager's start
  menu->Show(nullptr);    // already shown: again
  EXPECT_EQ(shows(), 2);
  int completions = 0;
  menu->Show([&] { ++completions; });
  // No tick comes between, so Show must call its completion before returning, without waiting for
  // the animation.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(shows(), 3);
}

TEST_F(Menu, WithoutAnimatorShareOrInfoButtonTheMenuStillWorks) {
  // The parts are left out before the scene is built, so the menu has to cope with their absence
  // from its very start.
  flowfx::SceneOptions o;
  o.menuAnimator = false;
  o.shareButton = false;
  o.infoButton = false;
  Build(o);
  EXPECT_TRUE(menu->isShown());
  TapMenu("Stage1Button");
  EXPECT_NE(gm->CurrentStage(), nullptr);
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(Menu, ShareSendsTheMessageAndTheShareAddressAsOnePlainTextExtra) {
  StoreSettings::current().shareAddress = "https://store.example/details?id=org.example.mix";
  Build();
  TapMenu("ShareButton");
  const std::string text = "Hey! Check out GLIMBO game...\nhttps://store.example/details?id=org.example.mix";
  EXPECT_EQ(ShareSheet::shareCount(), 1);
  EXPECT_EQ(ShareSheet::lastSharedText(), text);
  ASSERT_EQ(AndroidBridge::startedActivities().size(), 1u);
  const AndroidJavaObject& intent = AndroidBridge::startedActivities()[0];
  EXPECT_EQ(intent.Call<std::string>("getAction"), "android.intent.action.SEND");
  EXPECT_EQ(intent.Call<std::string>("getType"), "text/plain");
  int extras = 0;
  // rfind with position 0 tests for a prefix, so this counts the keys that begin with "extra:" and
  // skips the intent's other data.
  for (auto& [key, value] : intent.state()->data) extras += key.rfind("extra:", 0) == 0;
  EXPECT_EQ(extras, 1);
  EXPECT_EQ(AndroidBridge::StringExtra(intent, "android.intent.extra.TEXT"), text);
  EXPECT_TRUE(menu->isShown());
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(Menu, OnTheDesktopTheShareOpensTheSharePanelWithTheMessageAloneWhenNoAddressIsSet) {
  Platform::SetMode(PlatformMode::Desktop);
  ASSERT_TRUE(StoreSettings::current().shareAddress.empty());  // no address is made up
  Build();
  TapMenu("ShareButton");
  w.Tick(kDt);
  ASSERT_TRUE(ShareSheet::panelOpen());
  // With no address the line break is left out as well, so the text ends with the message.
  EXPECT_EQ(ShareSheet::lastSharedText(), "Hey! Check out GLIMBO game...");
  EXPECT_EQ(ShareSheet::panel()->Find("ShareText")->GetComponent<Text>()->text, "Hey! Check out GLIMBO game...");
}

TEST_F(Menu, ABrokenBridgeEndsTheShareWithOneLoggedFailure) {
  Build();
  // An Android side whose intent class lacks EXTRA_TEXT.
  AndroidClassDef broken;
  broken.name = "android.content.Intent";
  // ACTION_SEND is present, so the share gets past the action and fails at the missing EXTRA_TEXT.
  broken.staticFields["ACTION_SEND"] = std::string("android.intent.action.SEND");
  broken.constructor = [](AndroidObjectState&, const std::vector<AndroidValue>&, std::string&) {
    return true;
  };
  // Hands back the intent itself, as Android's own setAction does, so that calls can be chained;
  // setType below shares the handler.
  broken.methods["setAction"] = [](const AndroidJavaObject& self, const std::vector<AndroidValue>&,
                                   std::string&) { return AndroidValue(self); };
  broken.methods["setType"] = broken.methods["setAction"];
  // Takes the place of the intent class under the same name, which is the one the share looks up.
  AndroidBridge::RegisterClass(broken);
  TapMenu("ShareButton");
  EXPECT_EQ(ErrorCount(), 1);
  EXPECT_TRUE(
      log.Contains(LogLevel::Error,
                   "Android bridge failure: java.lang.NoSuchFieldError: no static field EXTRA_TEXT in class "
                   "android.content.Intent"));
  // The failure comes before the intent is sent, so nothing is counted as shared.
  EXPECT_EQ(ShareSheet::shareCount(), 0);
  EXPECT_TRUE(menu->isShown());
  // The next share, in a later frame, runs afresh (and fails the same way).
  w.Tick(kDt);
  TapMenu("ShareButton");
  EXPECT_EQ(ErrorCount(), 2);
}

}  // namespace
