// The touch layout: on a touch screen every button and sound icon the player can press is at
// least a finger's size, and the tray of icons still fits on the screen without overlaps; the
// pointer layout keeps its own sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/Ui.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLayout.h"
#include "game/flow/ReviewPanel.h"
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
  const auto* link = g.GetComponent<engine::LinkText>();
  if (icon || g.GetComponent<engine::Button>() || g.GetComponent<engine::Slider>() || (link && link->raycastTarget))
    if (auto* rt = g.GetComponent<engine::RectTransform>()) out.push_back({g.name(), rt->GetWorldRect(), icon});
  for (auto& child : g.children()) Collect(*child, out);
}

// Every shown text under `g` drawn smaller than `least` canvas units, with its size.
void SmallTexts(engine::GameObject& g, float least, std::vector<std::string>& out) {
  if (!g.activeInHierarchy()) return;
  static thread_local std::vector<engine::GlyphBox> glyphs;
  if (auto* t = g.GetComponent<engine::Text>(); t && t->enabled() && !t->displayedText().empty() && t->drawColor().a > 0) {
    const float size = engine::LayoutText(*t, glyphs) * std::fabs(g.transform().lossyScale().y);
    if (size < least - 0.01f) out.push_back(g.name() + " " + std::to_string(size));
  }
  for (auto& child : g.children()) SmallTexts(*child, least, out);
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
    ExpectReadable();
  }
  // No text on screen set under 12 CSS px of a phone (the touch layout's least size).
  void ExpectReadable() const {
    std::vector<std::string> small;
    for (auto& r : world->roots()) SmallTexts(*r, content::ui::kTouchMinTextSize, small);
    std::string all;
    for (auto& s : small) all += s + "\n";
    EXPECT_TRUE(small.empty()) << all;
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

// The panels: sliders get a finger's band around their tracks, links and the review's buttons
// a finger's size, and no text is too small to read.
TEST_P(TouchLayout, PanelsSlidersAndLinksFitAFingerAndEveryTextReads) {
  PassAgeGate();
  Seconds(0.5f);
  for (const char* open : {"SettingsButton", "InfoButton", "MyMixesButton"}) {
    SCOPED_TRACE(open);
    Click(open);
    Seconds(0.8f);
    const std::vector<Target> shown = Targets();
    ExpectFingerSized(shown);
    if (std::string(open) == "SettingsButton") {
      int sliders = 0;
      for (const Target& t : shown) sliders += t.name.find("VolumeSlider") != std::string::npos;
      EXPECT_EQ(sliders, 3);
      // Bands that do not overlap: a finger on one never moves its neighbour.
      std::vector<engine::Rect> bands;
      for (const Target& t : shown)
        if (t.name.find("VolumeSlider") != std::string::npos) bands.push_back(t.rect);
      for (size_t i = 0; i + 1 < bands.size(); ++i) EXPECT_FALSE(Overlap(bands[i], bands[i + 1])) << i;
    }
    Click(std::string(open) == "SettingsButton" ? "SettingsPanel/CloseButton"
          : std::string(open) == "InfoButton"   ? "InformationPanel/CloseButton"
                                                : "MyMixesPanel/CloseButton");
    Seconds(0.8f);
  }
  // The review question (five mixes stopped bring it).
  if (auto* review = world->FindObjectOfType<ReviewPanel>()) review->Show(nullptr);
  Seconds(0.8f);
  ASSERT_NE(Shown("LikeButton"), nullptr);
  ExpectFingerSized(Targets());
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

INSTANTIATE_TEST_SUITE_P(Layouts, TouchLayout, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Touch" : "Pointer"; });

}  // namespace
