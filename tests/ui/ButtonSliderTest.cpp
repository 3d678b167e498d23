/*
 * Drives a Button and a Slider with pointer moves, presses and releases made through UiFixture,
 * and also by direct calls. Each fixture builds its element and puts a listener on the control's
 * event, so the tests compare what the listener got with the control's own state. Element takes a
 * centre and a size, which is what the pointer positions are worked out from.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

using namespace engine;

// The members are built in the order they stand, so g must come before image and button, which are
// taken from it. The button covers x 400..600 and y 460..540.
struct Buttons : UiFixture, ::testing::Test {
  GameObject& g = Element("Button", 500, 500, 200, 80);
  Image& image = *g.GetComponent<Image>();
  Button& button = g.AddComponent<Button>();
  int clicks = 0;
  Buttons() { button.onClick.AddListener([this] { ++clicks; }); }
  void Tap() {
    Move(500, 500);
    Down(500, 500);
    Up(500, 500);
  }
};

// Each obstacle is lifted before the next is set, so each of the three must block the press by
// itself.
TEST_F(Buttons, PressRaisesOnlyWhenInteractableAndActive) {
  button.Press();
  EXPECT_EQ(clicks, 1);
  button.interactable = false;
  button.Press();
  button.interactable = true;
  button.setEnabled(false);
  button.Press();
  button.setEnabled(true);
  g.SetActive(false);
  button.Press();
  EXPECT_EQ(clicks, 1);
}

// The icon covers x 430..470, inside the button, so the second tap hits the child and has to find
// its way up to the button.
TEST_F(Buttons, ATapOnTheImageOrOnAChildClicks) {
  Tap();
  EXPECT_EQ(clicks, 1);
  GameObject& icon = Element(g, "Icon", 450, 500, 40, 40);  // a picture on the button
  Move(450, 500);
  Down(450, 500);
  Up(450, 500);
  EXPECT_EQ(clicks, 2);
  button.interactable = false;
  Tap();
  EXPECT_EQ(clicks, 2);
  (void)icon;
}

TEST_F(Buttons, TintFollowsTheStateWithoutTouchingTheColour) {
  image.color = {1, 0, 0, 0.5f};  // the game's own colour
  world.Tick(0.016f);
  EXPECT_EQ(image.tint, Color::White());
  Move(500, 500);
  EXPECT_TRUE(button.hovered());
  // A copy, because the press changes the tint. Hover and press show at once, without a Tick;
  // after interactable is set the test ticks before it reads the tint.
  Color hover = image.tint;
  Down(500, 500);
  EXPECT_TRUE(button.pressed());
  EXPECT_LT(image.tint.r, hover.r);  // pressed is darker than hovered
  Up(500, 500);
  EXPECT_FALSE(button.pressed());
  button.interactable = false;
  world.Tick(0.016f);
  EXPECT_LT(image.tint.a, 1);
  EXPECT_EQ(image.color, (Color{1, 0, 0, 0.5f}));
  // The tint multiplies the game's colour: a tint alpha of 0.6 would draw this image at 0.5 * 0.6
  // = 0.3.
  Color drawn = image.drawColor();
  EXPECT_FLOAT_EQ(drawn.a, 0.5f * image.tint.a);
}

TEST_F(Buttons, FindsAGraphicAddedLaterAndSurvivesItsDestruction) {
  // The last argument leaves the Image out, so the button starts with no graphic to shade and has
  // to pick one up on a later Tick.
  GameObject& bare = Element("Bare", 1500, 500, 100, 100, false);
  auto& b = bare.AddComponent<Button>();
  EXPECT_FALSE(b.targetGraphic);
  auto& img = bare.AddComponent<Image>();
  world.Tick(0.016f);
  EXPECT_EQ(b.targetGraphic.get(), &img);
  world.Destroy(&img);
  world.Tick(0.016f);
  EXPECT_FALSE(b.targetGraphic);
  b.Press();
  world.Tick(0.016f);  // no graphic to shade: nothing to do
}

// The pointer's share of the track is (x - 760) / 400, and the tests below work out their values
// from it.
struct Sliders : UiFixture, ::testing::Test {
  // Track x 760..1160, with a fill area and a handle area stretched over it.
  GameObject& g = Element("Slider", 960, 540, 400, 40);
  Slider& slider = g.AddComponent<Slider>();
  GameObject& fill = Element(Element(g, "Fill Area", 960, 540, 400, 40, false), "Fill", 960, 540, 0, 0);
  GameObject& handle = Element(Element(g, "Handle Area", 960, 540, 400, 40, false), "Handle", 960, 540, 30, 50);
  std::vector<float> changes;

  Sliders() {
    auto* fillRect = fill.GetComponent<RectTransform>();
    // The fill is made 0 by 0 and gets its size from its anchors once stretched, so its width can
    // follow the value.
    fillRect->Stretch();
    slider.fillRect = fillRect;
    slider.handleRect = handle.GetComponent<RectTransform>();
    slider.onValueChanged.AddListener([this](float v) { changes.push_back(v); });
  }
  // Presses at the first x, moves through the others and releases at the last. xs must hold at
  // least one position, as the first is read unchecked.
  void Drag(std::initializer_list<float> xs) {
    auto it = xs.begin();
    Move(*it, 540);
    Down(*it, 540);
    for (++it; it != xs.end(); ++it) Move(*it, 540);
    Up(*(xs.end() - 1), 540);
  }
};

// x 860 is (860 - 760) / 400 = 0.25 of the track, so 2.5 of 10. 1400 and 500 lie past the ends and
// give 10 and 0. The release at 500 changes nothing and adds no event.
TEST_F(Sliders, DraggingMapsThePointerOverTheTrackAndClamps) {
  slider.minValue = 0;
  slider.maxValue = 10;
  Drag({860, 960, 1060, 1400, 500});
  EXPECT_EQ(changes, (std::vector<float>{2.5f, 5, 7.5f, 10, 0}));
  EXPECT_EQ(slider.value(), 0);
}

TEST_F(Sliders, PressingOnTheHandleMovesTheSliderToo) {
  slider.maxValue = 100;
  slider.setValue(50);
  changes.clear();
  Drag({965, 1060});  // the handle sits in the middle, on top of the track
  // At 50 the handle covers x 945..975, so the press at 965 hits it, yet the value jumps to the
  // pointer: 205 / 400 * 100 = 51.25. The grab point on the handle is not kept.
  EXPECT_NEAR(changes.front(), 51.25f, 1e-3f);
  EXPECT_NEAR(slider.value(), 75, 1e-3f);
}

TEST_F(Sliders, WholeNumbersRoundAndTheEventComesOnlyOnChange) {
  slider.minValue = 0;
  slider.maxValue = 4;  // 100 units of track per step
  slider.wholeNumbers = true;
  // In steps these are 0.1, 0.4, 0.6, 1.1, 1.95, 2.4, 2.8 and 3, rounded to 0, 0, 1, 1, 2, 2, 3
  // and 3. The slider starts at 0, so only three of them are changes.
  Drag({770, 800, 820, 870, 955, 1000, 1040, 1060});
  EXPECT_EQ(changes, (std::vector<float>{1, 2, 3}));

  changes.clear();
  slider.setValue(2.6f);  // rounds to 3: unchanged
  // -7 clamps to 0 and is a change, the 0 after it is not, and 99 clamps to 4.
  slider.setValue(-7);
  slider.setValue(0);
  slider.setValue(99);
  EXPECT_EQ(changes, (std::vector<float>{0, 4}));
  slider.SetValueWithoutNotify(1);
  EXPECT_EQ(slider.value(), 1);
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(Sliders, FillAndHandleFollowTheValue) {
  slider.maxValue = 4;
  // 1 of 4 is a quarter of the 400 wide track: the fill is 100 wide and the handle's centre is at
  // 760 + 100 = 860. No Tick comes between, so setValue itself must place both.
  slider.setValue(1);
  Rect fillRect = fill.GetComponent<RectTransform>()->GetWorldRect();
  EXPECT_NEAR(fillRect.x, 760, 1e-3f);
  EXPECT_NEAR(fillRect.width, 100, 1e-3f);
  EXPECT_NEAR(handle.transform().position().x, 860, 1e-3f);
  slider.setValue(4);
  EXPECT_NEAR(fill.GetComponent<RectTransform>()->GetWorldRect().width, 400, 1e-3f);
  EXPECT_NEAR(handle.transform().position().x, 1160, 1e-3f);
  EXPECT_NEAR(slider.normalizedValue(), 1, 1e-6f);
}
