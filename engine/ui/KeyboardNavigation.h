#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class GameObject;
class Graphic;
class World;

// Marks an element that Tab reaches only after every other one (an ad's banner): the game's
// own controls come first.
class KeyboardTabLast : public Component {};

// Keyboard play over the pointer paths: Tab and the arrow keys move a focus over the
// elements a tap could reach (click or drag handlers under no cover), Return acts on it as
// the pointer would. Return on a draggable element presses it and starts a drag; the focus
// then moves over drop targets (elements that react to the pointer entering) with the
// pointer following, and Return releases there, so a keyboard drop runs exactly the code of
// a mouse drop. Everything goes through EventSystem, nothing is called on the elements, but
// for sliders: Left and Right move a focused slider's value by a step, as a small drag would.
class KeyboardNavigation : public Component {
 public:
  // Moved over the focused element (grown by `ringPadding`), hidden while nothing has focus;
  // it should take no pointer events.
  Ref<RectTransform> ring;
  float ringPadding = 12;

  GameObject* focused() const { return focus_.get(); }
  // The navigation of the current world, if its scene has one.
  static KeyboardNavigation* Current();
  bool carrying() const { return carrying_; }
  // Whether the ring is drawn: while the keys are in use; a hand on the mouse hides it.
  bool ringShown() const { return ringShown_; }

  // Tab order is reading order: rows from the top, left to right in a row.
  void Step(int step);
  // The nearest element whose centre lies in `direction` from the focused one.
  void Move(Vec2 direction);
  void Focus(GameObject* element);
  // Return: a click, a drag start, or (while carrying) the drop.
  void Submit();
  // Puts a carried element back: released where it was taken.
  void CancelCarry();

  // A panel or popup that opens takes the focus: its first control (in reading order) gets
  // it, Tab and the arrows stay among its controls while it is shown, and when it goes (hidden
  // or destroyed) the focus goes back where it was. Scopes stack; `closeButton`, when given,
  // is what Escape taps (TopScopeCloseButton).
  static void OpenScope(GameObject& root, GameObject* closeButton = nullptr);
  static void CloseScope(const GameObject& root);
  static GameObject* TopScope();              // the innermost shown scope, if any
  static GameObject* TopScopeCloseButton();   // its close button, if it has one and it is shown

  // The element a tap on `hit` (the top object under the pointer) would act on, if it is a
  // control that a tap can reach and not a screen-wide catcher; nullptr otherwise.
  static GameObject* TapTargetAt(const World& world, const GameObject* hit);

  // Whether a tap at the element's centre reaches it, i.e. nothing covers it.
  static bool Reachable(const World& world, const GameObject& element);
  // A press and release at the element's centre.
  static void Click(World& world, const GameObject& element);
  static Vec2 CentreOf(const GameObject& element);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Collect(std::vector<GameObject*>& out) const;
  bool IsCandidate(const GameObject* element) const;
  bool Keeps(const GameObject* element) const;  // a candidate, or what is being carried
  void PlaceRing();
  void FollowScopes();
  bool PointerMovedByHand();

  Ref<GameObject> focus_;
  Ref<GameObject> carried_;
  bool carrying_ = false;
  Vec2 takenAt_;
  bool ringShown_ = true;
  bool pointerSeen_ = false;
  Vec2 lastPointer_;
  mutable std::vector<Graphic*> graphics_;
  std::vector<GameObject*> candidates_;
};

}  // namespace engine
