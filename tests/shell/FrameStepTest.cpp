#include "apps/shell/FrameStep.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "UiFixture.h"
#include "engine/core/Input.h"
#include "engine/render/DrawList.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"

using namespace engine;
using glimbo::FrameStep;

namespace {

// A button on a canvas, drawn headless into a 1000 x 400 output: the canvas is letterboxed
// to 711 x 400 with bars of 144 pixels left and right.
struct Shell : UiFixture, testing::Test {
  std::unique_ptr<SdlRenderer> renderer;
  UiRenderer ui;
  DrawList list;
  GameObject& buttonObject = Element("Button", 1500, 300, 200, 100);
  int clicks = 0;
  std::unique_ptr<FrameStep> step;

  void SetUp() override {
    SdlRenderer::Options o;
    o.headless = true;
    o.width = 1000;
    o.height = 400;
    renderer = SdlRenderer::Create(o);
    ASSERT_TRUE(renderer);
    buttonObject.AddComponent<Button>().onClick.AddListener([this] { ++clicks; });
    step = std::make_unique<FrameStep>(world, nullptr, renderer.get(), ui, list, FrameStep::Settings{});
  }
  // Output pixels (top-left origin) of a canvas point.
  Vec2 Pixel(Vec2 canvas) const { return renderer->Fit().CanvasToTopDown(canvas); }
};

TEST_F(Shell, PointerInOutputPixelsReachesTheCanvasThroughTheLetterbox) {
  const Vec2 onButton = Pixel({1500, 300});
  EXPECT_NEAR(onButton.x, 144 + 1500 * 400.f / 1080, 0.5f);
  step->PointerMove(onButton);
  step->PointerDown(onButton);
  step->PointerUp(onButton);
  EXPECT_EQ(clicks, 1);

  // The same pixel read as if there were no bars misses the button.
  const Vec2 unboxed{1500 * 1000.f / 1920, 400 - 300 * 400.f / 1080};
  step->PointerDown(unboxed);
  step->PointerUp(unboxed);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Shell, RestingHoldsGameTimeAndDrawsNothingAndWakingDoesNotJump) {
  step->Step(0.05);
  EXPECT_TRUE(step->drewLastStep());
  const double before = world.time();
  step->SetResting(true);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(step->Step(0.05), FrameStep::Result::Running);
    EXPECT_FALSE(step->drewLastStep());
  }
  EXPECT_DOUBLE_EQ(world.time(), before);

  step->SetResting(false);
  step->Step(30.0);  // the real time spent minimised
  EXPECT_NEAR(world.time(), before + FrameStep::Settings{}.maxStep, 1e-6);
  EXPECT_TRUE(step->drewLastStep());  // woken: drawn whatever the last picture was
}

TEST_F(Shell, AFrameLikeTheLastIsNotDrawnAgain) {
  step->Step(0.016);
  EXPECT_TRUE(step->drewLastStep());
  step->Step(0.016);
  EXPECT_FALSE(step->drewLastStep());

  buttonObject.GetComponent<RectTransform>()->setPosition({1400, 300, 0});
  step->Step(0.016);
  EXPECT_TRUE(step->drewLastStep());
  step->Step(0.016);
  EXPECT_FALSE(step->drewLastStep());

  step->Invalidate();  // exposed or resized under us
  step->Step(0.016);
  EXPECT_TRUE(step->drewLastStep());
  // Headless runs draw only for screenshots.
  buttonObject.GetComponent<RectTransform>()->setPosition({1300, 300, 0});
  step->Step(0.016, false);
  EXPECT_FALSE(step->drewLastStep());
}

TEST_F(Shell, TheScriptEndsTheRunAndKeysLastOneFrame) {
  int calls = 0;
  FrameStep::Result next = FrameStep::Result::Running;
  step->beforeTick = [&] {
    ++calls;
    return next;
  };
  step->Key("Space");
  EXPECT_EQ(step->Step(0.016), FrameStep::Result::Running);
  EXPECT_FALSE(Input::GetKeyDown("Space"));  // cleared after the tick that saw it
  for (FrameStep::Result end : {FrameStep::Result::Finished, FrameStep::Result::Failed}) {
    next = end;
    const double t = world.time();
    EXPECT_EQ(step->Step(0.016), end);
    EXPECT_DOUBLE_EQ(world.time(), t);  // no tick after the end
  }
  EXPECT_EQ(calls, 3);
}

TEST_F(Shell, TimedScreenshotsFollowGameTime) {
  const auto dir = std::filesystem::path(testing::TempDir()) / "frame-step-shots";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);  // the program makes it at start
  FrameStep::Settings s;
  s.screenshotEvery = 0.5;
  s.screenshotDir = dir.string();
  FrameStep timed(world, nullptr, renderer.get(), ui, list, s);
  for (int k = 0; k < 60; ++k) timed.Step(1.0 / 60, false);  // one second
  EXPECT_TRUE(std::filesystem::exists(dir / "shot-0000.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "shot-0001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "shot-0003.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
