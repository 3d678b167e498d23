/*
 * Follows pointer input from the raycast that finds the element under it to the handlers that are
 * called. The tests place elements by centre and size, feed moves, presses and releases through
 * UiFixture, and let small handler components write what they hear into one shared journal.
 * Comparing whole journals checks the order of events and also that nothing extra was sent. The
 * later tests change the hierarchy in the middle of a gesture: elements are hidden, destroyed, or
 * replaced along with their scene.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Input.h"

using namespace engine;

// googletest builds a new fixture for each test, so the journal starts empty; the handlers keep a
// pointer to it.
struct Pointer : UiFixture, ::testing::Test {
  Journal j;
};

TEST_F(Pointer, RaycastTakesTopmostShownHitTestableGraphic) {
  // Below covers 400..600 both ways and Above 450..550, so (580, 580) hits only the larger one.
  GameObject& below = Element("Below", 500, 500, 200, 200);
  GameObject& above = Element("Above", 500, 500, 100, 100);  // later sibling: drawn on top
  EXPECT_EQ(EventSystem::Raycast(world, {500, 500}), &above);
  EXPECT_EQ(EventSystem::Raycast(world, {580, 580}), &below);  // outside the smaller one
  EXPECT_EQ(EventSystem::Raycast(world, {700, 700}), nullptr);

  // Each way of taking Above out of the raycast is undone before the next is tried, so each has to
  // work alone. Destroying it comes last because that cannot be undone.
  above.GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(EventSystem::Raycast(world, {500, 500}), &below);
  above.GetComponent<Image>()->raycastTarget = true;
  above.SetActive(false);
  EXPECT_EQ(EventSystem::Raycast(world, {500, 500}), &below);
  above.SetActive(true);
  above.GetComponent<Image>()->setEnabled(false);
  EXPECT_EQ(EventSystem::Raycast(world, {500, 500}), &below);
  above.GetComponent<Image>()->setEnabled(true);
  world.Destroy(&above);  // marked: already absent within the frame
  EXPECT_EQ(EventSystem::Raycast(world, {500, 500}), &below);
}

TEST_F(Pointer, HigherSortingOrderCanvasIsOnTopWhateverTheHierarchyOrder) {
  Canvas& popup = Canvas::Create(world, "Popup", 5);
  GameObject& onPopup = Element(popup.gameObject(), "OnPopup", 300, 300, 100, 100);
  Canvas& later = Canvas::Create(world, "Later", 0);  // made last, but lower order
  Element(later.gameObject(), "OnLater", 300, 300, 100, 100);
  // Made last of all, but its canvas was there before "Later". The order among equals comes from
  // the hierarchy and not from when an element was made.
  Element("OnMain", 300, 300, 100, 100);
  EXPECT_EQ(EventSystem::Raycast(world, {300, 300}), &onPopup);

  std::vector<Graphic*> order;
  // The list runs from the bottom to the top, so its last graphic is the one a raycast should meet
  // first.
  Canvas::CollectGraphics(world, order);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order.back()->gameObject().name(), "OnPopup");
  EXPECT_EQ(order.front()->gameObject().name(), "OnMain");  // ties keep hierarchy order
}

TEST_F(Pointer, EnterAndExitFollowTheHoveredChainSharedAncestorsHearNothing) {
  // The panel covers x 300..700, A 350..450 and B 550..650, which leaves a strip of bare panel
  // around x 500.
  GameObject& panel = Element("Panel", 500, 500, 400, 200);
  GameObject& a = Element(panel, "A", 400, 500, 100, 100);
  GameObject& b = Element(panel, "B", 600, 500, 100, 100);
  panel.AddComponent<Recorder>(&j, "panel");
  a.AddComponent<Recorder>(&j, "a");
  b.AddComponent<Recorder>(&j, "b");

  Move(400, 500);
  EXPECT_EQ(j, (Journal{"a.enter", "panel.enter"}));  // leaf first, then up
  j.clear();
  Move(410, 500);  // still over A: nothing
  EXPECT_TRUE(j.empty());
  // The panel is above both A and B in the hierarchy, so the pointer never left it and it is told
  // nothing.
  Move(600, 500);
  EXPECT_EQ(j, (Journal{"a.exit", "b.enter"}));
  j.clear();
  Move(500, 500);  // the panel between the two
  EXPECT_EQ(j, (Journal{"b.exit"}));
  j.clear();
  Move(1500, 1000);
  EXPECT_EQ(j, (Journal{"panel.exit"}));
  EXPECT_EQ(EventSystem::pointer().pointerEnter.get(), nullptr);
}

TEST_F(Pointer, ClickOnlyWhenReleasedOverThePressedElement) {
  GameObject& a = Element("A", 400, 500, 100, 100);
  GameObject& b = Element("B", 600, 500, 100, 100);
  a.AddComponent<Tapper>(&j, "a");
  b.AddComponent<Tapper>(&j, "b");
  struct Case {
    const char* name;
    Vec2 releaseAt;
    bool clicked;
  };
  // A covers x 350..450 and y 450..550, so (420, 520) is still on it. The release is always
  // reported to A, where the press began; the click also needs the release to be over A.
  for (const Case& c : {Case{"same spot", {400, 500}, true}, Case{"elsewhere on A", {420, 520}, true},
                        Case{"over B", {600, 500}, false}, Case{"over nothing", {1500, 900}, false}}) {
    SCOPED_TRACE(c.name);
    Move(400, 500);
    j.clear();
    Down(400, 500);
    Up(c.releaseAt.x, c.releaseAt.y);
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.down"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.up"), 1);  // up goes to the pressed element
    EXPECT_EQ(std::count(j.begin(), j.end(), "a.click"), c.clicked ? 1 : 0);
    // B was not pressed, so a release over it must bring it neither an up nor a click.
    EXPECT_EQ(std::count(j.begin(), j.end(), "b.up") + std::count(j.begin(), j.end(), "b.click"), 0);
  }
  // leaving and coming back before the release still clicks
  Move(400, 500);
  j.clear();
  // Only the places of press and release count, not the way between them.
  Down(400, 500);
  Move(600, 500);
  Move(400, 500);
  Up(400, 500);
  EXPECT_EQ(j.back(), "a.click");
}

// Handlers of one kind only, to see which object up the hierarchy takes each event.
struct ClickOnly : Component, IPointerClickHandler {
  // The journal belongs to the fixture. Entries begin with the object's name, so one handler type
  // can sit on several objects and still be told apart.
  Journal* j;
  explicit ClickOnly(Journal* journal) : j(journal) {}
  void OnPointerClick(PointerEventData&) override { j->push_back(name() + ".click"); }
};
struct DownOnly : Component, IPointerDownHandler {
  Journal* j;
  explicit DownOnly(Journal* journal) : j(journal) {}
  void OnPointerDown(PointerEventData&) override { j->push_back(name() + ".down"); }
};

TEST_F(Pointer, EachEventGoesToTheNearestHandlerUpTheHierarchy) {
  GameObject& outer = Element("Outer", 500, 500, 300, 300);
  GameObject& middle = Element(outer, "Middle", 500, 500, 200, 200, false);
  GameObject& label = Element(middle, "Label", 500, 500, 100, 100);  // handles nothing
  outer.AddComponent<ClickOnly>(&j);
  outer.AddComponent<DownOnly>(&j);
  middle.AddComponent<DownOnly>(&j);
  Down(500, 500);
  // The raycast hits Label, which handles nothing, so the press climbs to Middle. The click looks
  // for its own handler and climbs on to Outer, although Middle took the press.
  EXPECT_EQ(EventSystem::pointer().pointerPress.get(), &middle);
  Up(500, 500);
  EXPECT_EQ(j, (Journal{"Middle.down", "Outer.click"}));

  // a disabled handler does not count; the next one up takes over
  j.clear();
  middle.GetComponent<DownOnly>()->setEnabled(false);
  Down(500, 500);
  Up(500, 500);
  EXPECT_EQ(j, (Journal{"Outer.down", "Outer.click"}));
  (void)label;
}

TEST_F(Pointer, DragBeginsOnlyPastTheThresholdThenGoesToTheElementThatBeganIt) {
  GameObject& a = Element("A", 500, 500, 300, 300);
  a.AddComponent<Recorder>(&j, "a");
  Move(500, 500);
  Down(500, 500);
  j.clear();
  const float t = EventSystem::kDragThreshold;
  // Both points are nearer than t to the press position, at 0.6 t and 0.9 t, but the path between
  // them is about 1.08 t long. A threshold on the distance travelled would already have begun the
  // drag.
  Move(500 + t * 0.6f, 500);
  Move(500, 500 + t * 0.9f);  // still under the threshold from the press position
  EXPECT_TRUE(j.empty());
  EXPECT_FALSE(EventSystem::pointer().dragging);
  // Reaching exactly t is enough, and the move that begins the drag also brings its first drag
  // event.
  Move(500 + t, 500);
  EXPECT_EQ(j, (Journal{"a.begindrag", "a.drag"}));
  EXPECT_TRUE(EventSystem::pointer().dragging);
  Move(900, 900);  // off the element: the drag still goes to it
  Up(900, 900);
  // The move to (900, 900) leaves the element, so the exit comes before the drag. On release the
  // up comes before the end of the drag, and there is no click because the pointer is elsewhere.
  EXPECT_EQ(j, (Journal{"a.begindrag", "a.drag", "a.exit", "a.drag", "a.up", "a.enddrag"}));
  EXPECT_FALSE(EventSystem::pointer().dragging);
}

TEST_F(Pointer, ADragTakenByAnAncestorCancelsThePressOfTheElementBelow) {
  struct DragOnly : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
    Journal* j;
    explicit DragOnly(Journal* journal) : j(journal) {}
    void OnBeginDrag(PointerEventData&) override { j->push_back("list.begindrag"); }
    // Left out of the journal, so that the expected list does not depend on the number of moves.
    void OnDrag(PointerEventData&) override {}
    void OnEndDrag(PointerEventData&) override { j->push_back("list.enddrag"); }
  };
  GameObject& list = Element("List", 500, 500, 600, 600);
  GameObject& item = Element(list, "Item", 500, 500, 100, 100);
  list.AddComponent<DragOnly>(&j);
  item.AddComponent<Tapper>(&j, "item");
  Move(500, 500);
  j.clear();
  Down(500, 500);
  // 30 units pass the threshold. The item does not handle drags, so the list takes this one, and
  // the item gets its up before the list's begin.
  Move(530, 500);
  Move(510, 500);  // back over the item
  Up(510, 500);
  // There is no item.click although the release is over the item: the cancelled press does not
  // come back.
  EXPECT_EQ(j, (Journal{"item.down", "item.up", "list.begindrag", "list.enddrag"}));

  // the element that takes the drag itself keeps its click when released over it
  j.clear();
  // The item now has a drag handler of its own, nearer than the list's, so its press is not
  // cancelled. The Tapper is still on it and writes too, hence the counts instead of a whole
  // journal.
  item.AddComponent<Recorder>(&j, "both");
  Down(500, 500);
  Move(530, 500);
  Up(510, 500);
  EXPECT_EQ(std::count(j.begin(), j.end(), "both.click"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "both.enddrag"), 1);
}

// Carried like a sound icon: hit-testing off while dragged, pivot under the pointer.
struct Carried : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
  // The icon stays under the pointer and is drawn on top, so with hit-testing on the raycast would
  // stop at it and nothing below would hear an enter. The end of the drag turns it on again, so
  // that the icon can be picked up another time.
  void OnBeginDrag(PointerEventData&) override { GetComponent<Image>()->raycastTarget = false; }
  void OnDrag(PointerEventData& e) override { GetComponent<RectTransform>()->setPosition(Vec3(e.position, 0)); }
  void OnEndDrag(PointerEventData&) override { GetComponent<Image>()->raycastTarget = true; }
};

TEST_F(Pointer, ElementsUnderACarriedElementGetEnterAndExitWhileItIsDragged) {
  GameObject& guy1 = Element("Guy1", 800, 500, 150, 300);
  GameObject& guy2 = Element("Guy2", 1100, 500, 150, 300);
  GameObject& icon = Element("Icon", 200, 200, 120, 120);  // last: drawn over the guys
  guy1.AddComponent<Recorder>(&j, "guy1");
  guy2.AddComponent<Recorder>(&j, "guy2");
  icon.AddComponent<Carried>();
  Move(200, 200);
  Down(200, 200);
  // The path runs along y 200 up to x 450, then along y 500. Guy1 covers x 725..875, so the steps
  // at 750 and 800 are both on it, and just the first is an enter.
  for (float x = 200; x <= 800; x += 50) Move(x, x < 500 ? 200 : 500);
  EXPECT_EQ(j, (Journal{"guy1.enter"}));
  Move(1100, 500);
  EXPECT_EQ(j, (Journal{"guy1.enter", "guy1.exit", "guy2.enter"}));
  Up(1100, 500);
  EXPECT_TRUE(icon.GetComponent<Image>()->raycastTarget);
  EXPECT_EQ(j.size(), 3u);  // nothing pressed on a guy, so no up or click there
}

TEST_F(Pointer, HiddenAndDestroyedElementsAreNeverCalled) {
  GameObject& a = Element("A", 500, 500, 200, 200);
  a.AddComponent<Recorder>(&j, "a");
  Move(500, 500);
  Down(500, 500);
  // Hidden between press and release: the moves are long enough for a drag and the release is
  // still over its place, yet it gets no exit, drag, up or click.
  a.SetActive(false);
  Move(520, 500);
  Move(550, 500);
  Up(550, 500);
  EXPECT_EQ(j, (Journal{"a.enter", "a.down"}));

  a.SetActive(true);
  Move(500, 500);
  Down(500, 500);
  // Drops the events up to the press, so whatever is in the journal at the end was sent after the
  // destruction.
  j.clear();
  world.Destroy(&a);
  world.Tick(0.016f);  // really gone now
  Move(530, 500);
  Up(530, 500);
  // j.front() needs a non-empty journal; the message is only built when the check has failed,
  // which means there is an entry.
  EXPECT_TRUE(j.empty()) << j.front();
}

TEST_F(Pointer, AClickThatReplacesTheSceneEndsTheDispatchSafely) {
  GameObject& a = Element("A", 500, 500, 200, 200);
  struct Loader : Component, IPointerClickHandler {
    // Replaces the scene from inside a handler, while the click is still being handed out on an
    // object of the old scene.
    void OnPointerClick(PointerEventData&) override { gameObject().world().LoadScene(nullptr); }
  };
  a.AddComponent<Loader>();
  // Added after Loader on purpose: a dispatch that simply went on through the components would
  // call it next, on an object whose scene is gone.
  a.AddComponent<Recorder>(&j, "a");  // would be next on the same object
  Down(500, 500);
  Up(500, 500);
  // No Tick comes between, so the old scene has to be gone by the time Up returns.
  EXPECT_TRUE(world.roots().empty());
  EXPECT_EQ(std::count(j.begin(), j.end(), "a.click"), 0);
}

TEST_F(Pointer, KeepsInputPointerPositionAndPressStateCurrent) {
  Move(123, 456);
  EXPECT_EQ(Input::mousePosition(), Vec3(123, 456, 0));
  // Pressed at a new place with no move before it, so the press itself must update the position:
  // the delta is 130 - 123 = 7 and 450 - 456 = -6.
  Down(130, 450);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(EventSystem::pointer().pressPosition, Vec2(130, 450));
  EXPECT_EQ(EventSystem::pointer().delta, Vec2(7, -6));
  Up(140, 440);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vec3(140, 440, 0));
}
