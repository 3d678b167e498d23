// The touch layout: on a touch screen every button and sound icon the player can press is at
// least a finger's size, and the tray of icons still fits on the screen without overlaps; the
// pointer layout keeps its own sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Ui.h"
#include "engine/render/DrawList.h"
#include "game/stage/LoopIcon.h"
#include "tests/scene/SceneFixture.h"

namespace {

struct Target {
  std::string name;
  engine::Rect rect;
  bool icon;
};

// Every shown button and sound icon under `g`, with its rectangle in canvas units.
void Collect(engine::GameObject& g, std::vector<Target>& out) {
  if (!g.activeInHierarchy()) return;
  const bool icon = g.GetComponent<LoopIcon>() != nullptr;
  if (icon || g.GetComponent<engine::Button>())
    if (auto* rt = g.GetComponent<engine::RectTransform>()) out.push_back({g.name(), rt->GetWorldRect(), icon});
  for (auto& child : g.children()) Collect(*child, out);
}

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct TouchLayout : scene_test::SceneTest, ::testing::WithParamInterface<bool> {
  void SetUp() override {
    touchLayout = GetParam();
    SceneTest::SetUp();
  }
  std::vector<Target> Targets() const {
    std::vector<Target> out;
    for (auto& r : world->roots()) Collect(*r, out);
    return out;
  }
  void ExpectFingerSized(const std::vector<Target>& targets) const {
    if (!GetParam()) return;
    for (const Target& t : targets)
      EXPECT_TRUE(t.rect.width >= content::ui::kTouchTarget && t.rect.height >= content::ui::kTouchTarget)
          << t.name << " " << t.rect.width << " x " << t.rect.height;
  }
};

TEST_P(TouchLayout, MenuStageAndPopupTargetsFitAFingerAndTheTrayFits) {
  Frames(1);
  ExpectFingerSized(Targets());  // the age question over the menu
  PassAgeGate();
  Seconds(0.5f);
  ExpectFingerSized(Targets());

  Click("Stage1Button");
  scene_test::SharedBank()->Wait();
  Seconds(1.2f);
  const std::vector<Target> stage = Targets();
  ExpectFingerSized(stage);
  std::vector<engine::Rect> icons;
  for (const Target& t : stage)
    if (t.icon) icons.push_back(t.rect);
  ASSERT_EQ(icons.size(), 21u) << "twenty sounds and the horror icon";
  for (size_t i = 0; i < icons.size(); ++i) {
    const engine::Rect& r = icons[i];
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= engine::kCanvasWidth && r.y + r.height <= engine::kCanvasHeight)
        << "icon " << i << " on screen";
    for (size_t j = i + 1; j < icons.size(); ++j) EXPECT_FALSE(Overlap(r, icons[j])) << i << " and " << j;
  }

  // A performer's popup: its buttons too.
  Drag("LoopIcon 1", "IdleGuy 2");
  Seconds(0.5f);
  engine::GameObject* performer = nullptr;
  for (int id = 1; id <= 20 && !performer; ++id) performer = Shown("Beatboxer " + std::to_string(id) + "(Clone)");
  ASSERT_NE(performer, nullptr);
  Click(performer->name());
  Seconds(0.5f);
  ASSERT_NE(Shown("MuteButton"), nullptr);
  ExpectFingerSized(Targets());
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

INSTANTIATE_TEST_SUITE_P(Layouts, TouchLayout, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Touch" : "Pointer"; });

}  // namespace
