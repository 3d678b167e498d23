#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyboardNavigation.h"
#include "engine/ui/Slider.h"

using namespace engine;

namespace {

// Something carried by a drag, like a tray icon: drag handlers only.
struct Carried : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
  Journal* journal = nullptr;
  explicit Carried(Journal* j) : journal(j) {}
  void OnBeginDrag(PointerEventData&) override { journal->push_back("carry.begin"); }
  void OnDrag(PointerEventData&) override {}
  void OnEndDrag(PointerEventData& e) override {
    journal->push_back("carry.end over " + (e.pointerEnter ? e.pointerEnter->name() : std::string("nothing")));
  }
};
// Something a carried thing is dropped on, like a character: it only hears the pointer come and go.
struct Target : Component, IPointerEnterHandler, IPointerExitHandler {
  Journal* journal = nullptr;
  std::string tag;
  Target(Journal* j, std::string t) : journal(j), tag(std::move(t)) {}
  void OnPointerEnter(PointerEventData&) override { journal->push_back(tag + ".enter"); }
  void OnPointerExit(PointerEventData&) override { journal->push_back(tag + ".exit"); }
};

// Two rows of buttons, a third button under a cover, an icon to carry and two targets.
struct Keys : ::testing::Test, UiFixture {
  Journal journal;
  KeyboardNavigation* nav = nullptr;
  GameObject* ring = nullptr;
  GameObject *a = nullptr, *b = nullptr, *c = nullptr, *covered = nullptr, *icon = nullptr, *left = nullptr,
             *right = nullptr;

  GameObject& MakeButton(const char* name, float x, float y) {
    GameObject& g = Element(name, x, y, 100, 60);
    g.AddComponent<Button>().onClick.AddListener([this, name] { journal.push_back(std::string(name) + ".click"); });
    return g;
  }
  void SetUp() override {
    a = &MakeButton("A", 200, 900);
    b = &MakeButton("B", 600, 905);  // same row as A, a little higher
    c = &MakeButton("C", 400, 700);
    covered = &MakeButton("Covered", 1500, 700);
    Element("Cover", 1500, 700, 300, 300);  // drawn later: takes the taps
    icon = &Element("Icon", 300, 200, 80, 80);
    icon->AddComponent<Carried>(&journal);
    left = &Element("Left", 200, 450, 120, 200);
    left->AddComponent<Target>(&journal, "left");
    right = &Element("Right", 700, 450, 120, 200);
    right->AddComponent<Target>(&journal, "right");
    GameObject& holder = world.CreateObject("Keyboard");
    nav = &holder.AddComponent<KeyboardNavigation>();
    ring = &Element(holder, "Ring", 0, 0, 10, 10, false);
    nav->ring = ring->GetComponent<RectTransform>();
    world.Tick(0.016f);
  }
  void Press(const char* key) {
    Input::PressKey(key);
    world.Tick(0.016f);
    Input::ClearKeys();
  }
  std::string Focused() const { return nav->focused() ? nav->focused()->name() : "none"; }
};

TEST_F(Keys, TabWalksReachableElementsInReadingOrderAndTheRingFollows) {
  EXPECT_FALSE(ring->activeSelf());  // nothing focused yet
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    Press("Tab");
    order.push_back(Focused());
  }
  // Rows from the top, left to right; the covered button and the drop targets are skipped.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "Icon", "A"}));
  ASSERT_TRUE(ring->activeSelf());
  Rect r = ring->GetComponent<RectTransform>()->GetWorldRect();
  EXPECT_FLOAT_EQ(r.Center().x, 200);
  EXPECT_FLOAT_EQ(r.Center().y, 900);
  EXPECT_FLOAT_EQ(r.width, 100 + 2 * nav->ringPadding);
  EXPECT_TRUE(journal.empty());  // moving the focus presses nothing
  Press("Shift+Tab");  // and back
  EXPECT_EQ(Focused(), "Icon");
}

TEST_F(Keys, ArrowsPickTheNearestInLineAndReturnClicks) {
  struct Case {
    const char* from;
    const char* key;
    const char* to;
  } cases[] = {{"A", "Right", "B"}, {"B", "Left", "A"}, {"A", "Down", "C"}, {"C", "Up", "A"},
               {"C", "Down", "Icon"}, {"B", "Right", "B"}};  // nothing further right: stays
  for (const Case& k : cases) {
    nav->Focus(world.FindObject(k.from));
    Press(k.key);
    EXPECT_EQ(Focused(), k.to) << k.from << " " << k.key;
  }
  nav->Focus(c);
  Press("Return");
  EXPECT_EQ(journal, (Journal{"C.click"}));
}

TEST_F(Keys, ACoveredOrHiddenFocusIsDropped) {
  nav->Focus(b);
  b->SetActive(false);
  world.Tick(0.016f);
  EXPECT_EQ(Focused(), "none");
  EXPECT_FALSE(ring->activeSelf());
  Press("Return");
  EXPECT_TRUE(journal.empty());
}

TEST_F(Keys, ReturnCarriesAndDropsThroughThePointerPath) {
  nav->Focus(icon);
  Press("Return");
  ASSERT_TRUE(nav->carrying());
  // Picked up, it goes straight onto the first place it can go (reading order).
  EXPECT_EQ(journal, (Journal{"carry.begin", "left.enter"}));
  EXPECT_EQ(Focused(), "Left");
  // While carrying only drop targets take the focus, and the pointer goes with it.
  Press("Up");
  EXPECT_EQ(Focused(), "Left");
  Press("Right");
  EXPECT_EQ(Focused(), "Right");
  Press("Return");
  EXPECT_FALSE(nav->carrying());
  EXPECT_EQ(journal, (Journal{"carry.begin", "left.enter", "left.exit", "right.enter", "carry.end over Right"}));
  EXPECT_EQ(Focused(), "Icon");  // back where the player took it
}

TEST_F(Keys, CancelPutsTheCarriedElementBackWhereItWasTaken) {
  nav->Focus(icon);
  Press("Return");
  Press("Up");
  nav->CancelCarry();
  EXPECT_FALSE(nav->carrying());
  EXPECT_EQ(journal, (Journal{"carry.begin", "left.enter", "left.exit", "carry.end over Icon"}));
  EXPECT_FALSE(EventSystem::pointer().dragging);
}

}  // namespace

namespace {

TEST_F(Keys, SidewaysArrowsMoveAFocusedSliderByAStepAndReturnLeavesIt) {
  GameObject& g = Element("Age", 1000, 300, 400, 40);
  auto& slider = g.AddComponent<Slider>();
  slider.minValue = 0;
  slider.maxValue = 99;
  slider.wholeNumbers = true;
  slider.SetValueWithoutNotify(18);
  std::vector<float> told;
  slider.onValueChanged.AddListener([&](float v) { told.push_back(v); });
  world.Tick(0.016f);
  nav->Focus(&g);
  for (const char* key : {"Right", "Right", "Left", "Left", "Left"}) Press(key);
  EXPECT_EQ(told, (std::vector<float>{19, 20, 19, 18, 17}));
  EXPECT_EQ(Focused(), "Age");  // the focus stays on the slider
  Press("Return");
  EXPECT_FALSE(nav->carrying());
  EXPECT_FLOAT_EQ(slider.value(), 17);
  Press("Up");
  EXPECT_EQ(Focused(), "B");  // up and down still move the focus
}

}  // namespace

namespace {

// A carried element that is out of play, like a used sound icon.
struct Resting : Carried, IDragAvailability {
  using Carried::Carried;
  bool CanBeDragged() const override { return false; }
};

TEST_F(Keys, AnOpenedPanelTakesTheFocusKeepsItAndGivesItBack) {
  nav->Focus(c);
  // A panel over the screen: a row with its close button first, then two controls.
  GameObject& panel = Element("Panel", 1200, 400, 500, 400);
  GameObject& close = MakeButton("Close", 1400, 560);
  GameObject& first = MakeButton("First", 1100, 300);
  GameObject& second = MakeButton("Second", 1300, 300);
  for (GameObject* g : {&close, &first, &second}) g->SetParent(&panel);
  KeyboardNavigation::OpenScope(panel, &close);
  world.Tick(0.016f);
  EXPECT_EQ(Focused(), "First") << "the first control other than close";
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    Press("Tab");
    order.push_back(Focused());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Second", "Close", "First", "Second"})) << "the focus left the panel";
  EXPECT_EQ(KeyboardNavigation::TopScopeCloseButton(), &close);
  panel.SetActive(false);  // closed
  world.Tick(0.016f);
  EXPECT_EQ(Focused(), "C") << "the focus did not go back";
  EXPECT_EQ(KeyboardNavigation::TopScope(), nullptr);
}

TEST_F(Keys, ATabLastElementComesAfterTheOthersAndAnElementOutOfPlayIsNotCarried) {
  GameObject& banner = MakeButton("Banner", 960, 1040);  // the top row, where reading order starts
  banner.AddComponent<KeyboardTabLast>();
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    Press("Tab");
    order.push_back(Focused());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "Icon", "Banner"}));

  GameObject& used = Element("Used", 500, 200, 80, 80);
  used.AddComponent<Resting>(&journal);
  nav->Focus(&used);
  Press("Return");
  EXPECT_FALSE(nav->carrying());
  EXPECT_TRUE(journal.empty()) << "an element out of play was picked up";
}

TEST_F(Keys, TheRingShowsWhileTheKeysAreInUseAndTheMouseHidesIt) {
  Press("Tab");
  ASSERT_TRUE(ring->activeSelf());
  EventSystem::PointerMove(world, {1000, 100});  // a hand on the mouse
  world.Tick(0.016f);
  EXPECT_FALSE(ring->activeSelf());
  EXPECT_EQ(Focused(), "A") << "the focus stays where it was";
  // A click made by the keys is no hand on the mouse.
  Press("Return");
  EXPECT_TRUE(ring->activeSelf());
  world.Tick(0.016f);
  EXPECT_TRUE(ring->activeSelf());
}

}  // namespace
