// Links in a rich text: the two hit tests (over the screen, then through the main camera),
// the log lines, and opening the identifier.
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLayout.h"
#include "game/flow/ClickableText.h"

using namespace engine;

namespace {

float TenWide(uint32_t, float, bool) { return 10; }

// "See terms and privacy." left-aligned at size 20 in a 1000 x 100 box centred at (960, 540):
// characters 10 units wide from x = 460, the line from y = 528 to 552.
struct Links : ::testing::Test {
  World world;
  LogCapture log;
  GameObject* textObject = nullptr;
  LinkText* text = nullptr;

  void SetUp() override {
    TextMetrics::SetAdvanceFunction(&TenWide);
    Canvas& canvas = Canvas::Create(world, "Canvas");
    textObject = &canvas.gameObject().CreateChild("Links");
    auto& rt = textObject->AddComponent<RectTransform>();
    rt.sizeDelta = {1000, 100};
    rt.setPosition({960, 540, 0});
    text = &textObject->AddComponent<LinkText>();
    text->fontSize = 20;
    text->alignment = TextAnchor::MiddleLeft;
    text->raycastTarget = true;
    text->text = "See <link=\"https://a.example/terms\">terms</link> and <link=privacy>privacy</link>.";
    textObject->AddComponent<ClickableText>();
    world.Tick(1 / 60.f);
  }
  void TearDown() override { TextMetrics::SetAdvanceFunction(nullptr); }  // the process's measure
  static float X(int charIndex) { return 460 + 10.f * static_cast<float>(charIndex) + 5; }
  void Click(Vec2 at) {
    EventSystem::PointerDown(world, at);
    EventSystem::PointerUp(world, at);
  }
};

TEST_F(Links, AClickOnAWebLinkLogsAndOpensIt) {
  Click({X(6), 540});
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"ClickableText =>OnPointerClick()",
                                                   "OpenURL => https://a.example/terms",
                                                   "OpenURL (headless) => https://a.example/terms"}));
  EXPECT_EQ(Application::openedURLs(), std::vector<std::string>{"https://a.example/terms"});
}

TEST_F(Links, AClickBetweenLinksLogsOnlyTheFirstLine) {
  Click({X(11), 540});  // "and"
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"ClickableText =>OnPointerClick()"});
  EXPECT_TRUE(Application::openedURLs().empty());
}

TEST_F(Links, ATextSeenThroughTheMainCameraIsFoundByTheSecondTest) {
  // The camera looks 100 units further right and twice as wide, so the pointer's screen
  // point misses without the camera and hits through it.
  Camera::main().position = {1060, 540, -10};
  Camera::main().orthographicSize = 1080;
  const float sx = 960 + (X(6) - 1060) / 2;
  ASSERT_EQ(text->FindIntersectingLink({sx, 540, 0}, nullptr), -1);
  ASSERT_EQ(text->FindIntersectingLink({sx, 540, 0}, &Camera::main()), 0);
  ClickableText* clickable = textObject->GetComponent<ClickableText>();
  Input::SetMousePosition({sx, 540});
  PointerEventData data;
  data.position = {sx, 540};
  clickable->OnPointerClick(data);
  EXPECT_TRUE(log.Contains("OpenURL => https://a.example/terms"));
}

TEST_F(Links, AnIdentifierThatIsNoWebAddressIsHandedOnAndRefusedByTheDevice) {
  Click({X(16), 540});  // "privacy"
  EXPECT_TRUE(log.Contains("OpenURL => privacy"));
  EXPECT_TRUE(log.Contains(
      LogLevel::Warning,
      "OpenURL => refused address \"privacy\": only http, https and market addresses are opened"));
  EXPECT_TRUE(Application::openedURLs().empty());
}

TEST_F(Links, WithoutALinkTextAClickOnlyLogs) {
  GameObject& bare = world.CreateObject("Bare");
  auto& clickable = bare.AddComponent<ClickableText>();
  world.Tick(1 / 60.f);
  PointerEventData data;
  clickable.OnPointerClick(data);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"ClickableText =>OnPointerClick()"});
}

}  // namespace
