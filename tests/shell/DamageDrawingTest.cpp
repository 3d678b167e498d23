// Drawing only what changed: frames built from damage alone must equal whole redraws, a
// screen where nothing moves shows no new frame, and art that moves on its own damages only
// where it is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "UiFixture.h"
#include "apps/glimbo/Script.h"
#include "apps/glimbo/ScriptRunner.h"
#include "apps/shell/FrameStep.h"
#include "content/Game.h"
#include "engine/core/Prefs.h"
#include "engine/render/Damage.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/PictureCache.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/core/Input.h"
#include "engine/ui/Sprite.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using glimbo::FrameStep;

namespace {

std::unique_ptr<SdlRenderer> Headless(int w, int h) {
  SdlRenderer::Options o;
  o.headless = true;
  o.width = w;
  o.height = h;
  return SdlRenderer::Create(o);
}

// Where two frames differ, as "x,y" of the first pixel and how many differ.
std::string Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
  size_t count = 0, first = SIZE_MAX;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k)
    if (a[k] != b[k]) {
      if (first == SIZE_MAX) first = k / 4;
      ++count;
    }
  if (count == 0 && a.size() == b.size()) return "";
  std::ostringstream out;
  out << count << " bytes differ, first at " << first % width << "," << first / width;
  return out.str();
}

// The demo tour played frame by frame with damage-only drawing; every few frames (and at
// each of its screenshots) the kept frame is read, then the same list drawn whole over it.
TEST(DamageDrawing, TheTourDrawnByDamageEqualsWholeRedraws) {
  Preferences::OpenInMemory();
  const testsupport::TempFolder music;  // the tour saves a mix
  setenv("XDG_MUSIC_DIR", music.path().c_str(), 1);
  auto renderer = Headless(1280, 720);
  ASSERT_TRUE(renderer);
  FontAtlas font;
  font.Load();
  renderer->UploadFont(font);
  UiRenderer ui(&font);
  PictureCache pictures(*renderer);
  ui.SetPictureCache(&pictures);
  DrawList list;
  list.SetFont(&font);
  World world;
  content::GameSettings settings;
  settings.noDeviceServices = true;
  settings.debug = true;  // the tour opens the debug log
  auto game = content::Game::Create(world, settings);
  game->WaitPrepared();

  std::string error;
  auto script = glimbo::LoadScript(GLIMBO_TOUR, error);
  ASSERT_TRUE(script) << error;
  FrameStep* frame = nullptr;
  int compared = 0;
  std::vector<uint8_t> kept, whole;
  auto compare = [&](const std::string& what) {
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->ReadPixels(kept, w, h));
    renderer->BeginFrame();
    renderer->Submit(list);
    ASSERT_TRUE(renderer->ReadPixels(whole, w, h));
    const std::string diff = Difference(kept, whole, w);
    EXPECT_EQ(diff, "") << what << " at game time " << world.time();
    ++compared;
  };
  glimbo::ScriptRunner::Hooks hooks;
  hooks.screenshot = [&](const std::string& name, std::string&) {
    compare(name);
    return true;
  };
  hooks.key = [](const std::string& key) { Input::PressKey(key); };
  glimbo::ScriptRunner runner(std::move(*script), world, std::move(hooks));
  FrameStep::Settings fs;
  fs.damageOnly = true;
  FrameStep step(world, game.get(), renderer.get(), ui, list, fs);
  frame = &step;
  step.beforeTick = [&] {
    switch (runner.Step()) {
      case glimbo::ScriptRunner::Status::Failed: return FrameStep::Result::Failed;
      case glimbo::ScriptRunner::Status::Finished: return FrameStep::Result::Finished;
      default: return FrameStep::Result::Running;
    }
  };
  int frames = 0;
  FrameStep::Result r = FrameStep::Result::Running;
  while (r == FrameStep::Result::Running && world.time() < 600 && !HasFailure()) {
    if (game->Preparing()) game->WaitPrepared();
    r = frame->Step(1.0 / 30, true);
    if (++frames % 10 == 0) compare("frame " + std::to_string(frames));
  }
  EXPECT_EQ(r, FrameStep::Result::Finished) << runner.error();
  EXPECT_GT(compared, 50);
  // Most frames of the tour drew far less than the whole canvas.
  EXPECT_LT(static_cast<double>(step.drawnPixels()), 0.5 * 1280.0 * 720 * step.presents());
}

// One still picture and one decoration that drifts with game time.
struct StillScreen : UiFixture, testing::Test {
  std::unique_ptr<SdlRenderer> renderer = Headless(1920, 1080);
  UiRenderer ui;
  DrawList list;
  std::unique_ptr<FrameStep> step;
  bool drift = false;

  void SetUp() override {
    ASSERT_TRUE(renderer);
    Element("Panel", 960, 540, 1600, 800).GetComponent<Image>()->color = Color{0.2f, 0.3f, 0.8f, 1};
    auto& dot = *Element("Dot", 300, 300, 100, 100).GetComponent<Image>();
    dot.sprite = MakeSprite("Dot", [this](DrawList& dl, const SpritePaint& p) {
      const float x = drift ? static_cast<float>(p.time) * 60 : 0;
      dl.AddCircleFilled({p.rect.Center().x + x, p.rect.Center().y}, 20, Color::White());
    });
    step = std::make_unique<FrameStep>(world, nullptr, renderer.get(), ui, list, FrameStep::Settings{});
  }
};

TEST_F(StillScreen, PresentsNoFrameWhileNothingMoves) {
  step->Step(1.0 / 60);
  EXPECT_TRUE(step->drewLastStep());
  const uint64_t presents = step->presents();
  for (int k = 0; k < 120; ++k) {
    step->Step(1.0 / 60);
    EXPECT_FALSE(step->drewLastStep()) << "frame " << k;
  }
  EXPECT_EQ(step->presents(), presents);
}

TEST_F(StillScreen, ADriftingDecorationStepsAtMostThirtyTimesASecondAndDamagesOnlyItself) {
  drift = true;
  step->Step(1.0 / 60);
  const uint64_t presents = step->presents(), pixels = step->drawnPixels();
  for (int k = 0; k < 120; ++k) step->Step(1.0 / 60);  // two seconds at 60 frames a second
  const uint64_t shown = step->presents() - presents;
  EXPECT_GE(shown, 55u);
  EXPECT_LE(shown, 61u);
  // Each step moves the dot by 2 units: its old and new place, a few pixels of margin, no more.
  const double perFrame = static_cast<double>(step->drawnPixels() - pixels) / static_cast<double>(shown);
  EXPECT_LT(perFrame, 50.0 * 50);
  EXPECT_GT(perFrame, 40.0 * 40);
}

// The tracker itself, on lists built by hand.
struct Tracker : testing::Test {
  Canvas::Fit fit = Canvas::FitInto({1920, 1080});
  DamageTracker damage;
  DrawList a, b;
  static void Scene(DrawList& l, Vec2 square, Color top = Color::White(), bool swapped = false) {
    l.Clear();
    l.AddRectFilled({0, 0, 1920, 1080}, Color{0.1f, 0.1f, 0.1f, 1});
    if (!swapped) l.AddRectFilled({100, 100, 200, 200}, Color{1, 0, 0, 1});
    l.AddRectFilled({150, 150, 200, 200}, top);
    if (swapped) l.AddRectFilled({100, 100, 200, 200}, Color{1, 0, 0, 1});
    l.AddRectFilled({square.x, square.y, 50, 50}, Color{0, 1, 0, 1});
  }
};

TEST_F(Tracker, DamagesWhatMovedChangedAppearedOrSwappedPlaces) {
  Scene(a, {1000, 500});
  EXPECT_EQ(damage.Update(a, fit), DamageTracker::Result::Full);
  EXPECT_EQ(damage.Update(a, fit), DamageTracker::Result::None);

  struct Case {
    const char* what;
    Vec2 square;
    Color top;
    bool swapped;
    DamageTracker::Box within;  // the damage lies inside this box
  };
  const Case cases[] = {
      {"moved", {1010, 500}, Color::White(), false, {998, 498, 64, 54}},
      {"recoloured", {1000, 500}, Color{0, 0, 1, 1}, false, {148, 148, 204, 204}},
      {"swapped in drawing order", {1000, 500}, Color::White(), true, {98, 98, 254, 254}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene(b, c.square, c.top, c.swapped);
    ASSERT_EQ(damage.Update(b, fit), DamageTracker::Result::Partial);
    ASSERT_FALSE(damage.boxes().empty());
    for (const auto& box : damage.boxes()) {
      EXPECT_GE(box.x, c.within.x);
      EXPECT_GE(box.y, c.within.y);
      EXPECT_LE(box.x + box.width, c.within.x + c.within.width);
      EXPECT_LE(box.y + box.height, c.within.y + c.within.height);
    }
    Scene(a, {1000, 500});
    ASSERT_EQ(damage.Update(a, fit), DamageTracker::Result::Partial);  // and back
  }

  // A part that went damages where it was.
  b.Clear();
  b.AddRectFilled({0, 0, 1920, 1080}, Color{0.1f, 0.1f, 0.1f, 1});
  b.AddRectFilled({100, 100, 200, 200}, Color{1, 0, 0, 1});
  b.AddRectFilled({150, 150, 200, 200}, Color::White());
  ASSERT_EQ(damage.Update(b, fit), DamageTracker::Result::Partial);
  EXPECT_EQ(damage.damagedPixels(), 52 * 52);

  // A new output size, or a kept frame drawn over, needs the whole frame.
  EXPECT_EQ(damage.Update(b, Canvas::FitInto({1280, 720})), DamageTracker::Result::Full);
  damage.Invalidate();
  EXPECT_EQ(damage.Update(b, Canvas::FitInto({1280, 720})), DamageTracker::Result::Full);
}

TEST_F(Tracker, ManyScatteredChangesStayAFewBoxes) {
  auto dots = [](DrawList& l, float dx) {
    l.Clear();
    for (int k = 0; k < 60; ++k) l.AddRectFilled({40.f + 30 * k + dx, 40.f + 15 * k, 8, 8}, Color::White());
  };
  dots(a, 0);
  damage.Update(a, fit);
  dots(b, 2);
  ASSERT_EQ(damage.Update(b, fit), DamageTracker::Result::Partial);
  EXPECT_LE(damage.boxes().size(), DamageTracker::kMaxBoxes);
  EXPECT_LT(damage.damagedPixels(), 1920 * 1080 / 4);
}

}  // namespace
