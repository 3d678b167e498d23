#pragma once
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class World;

struct PointerEventData {
  Vec2 position;       // canvas units, origin bottom left
  Vec2 pressPosition;
  Vec2 delta;
  int pointerId = -1;  // -1 mouse; touches use their finger id
  bool dragging = false;
  Ref<GameObject> pointerEnter;  // the element under the pointer
  Ref<GameObject> pointerPress;  // the element that took the down
  Ref<GameObject> pointerDrag;   // the element that began a drag
};

// Pointer handlers; a component implements the ones it reacts to.
struct IPointerEnterHandler { virtual void OnPointerEnter(PointerEventData&) = 0; virtual ~IPointerEnterHandler() = default; };
struct IPointerExitHandler { virtual void OnPointerExit(PointerEventData&) = 0; virtual ~IPointerExitHandler() = default; };
struct IPointerDownHandler { virtual void OnPointerDown(PointerEventData&) = 0; virtual ~IPointerDownHandler() = default; };
struct IPointerUpHandler { virtual void OnPointerUp(PointerEventData&) = 0; virtual ~IPointerUpHandler() = default; };
struct IPointerClickHandler { virtual void OnPointerClick(PointerEventData&) = 0; virtual ~IPointerClickHandler() = default; };
struct IBeginDragHandler { virtual void OnBeginDrag(PointerEventData&) = 0; virtual ~IBeginDragHandler() = default; };
// A draggable element that can be out of play for a while (a used sound icon): keyboard play
// does not pick it up then.
struct IDragAvailability { virtual bool CanBeDragged() const = 0; virtual ~IDragAvailability() = default; };
struct IDragHandler { virtual void OnDrag(PointerEventData&) = 0; virtual ~IDragHandler() = default; };
struct IEndDragHandler { virtual void OnEndDrag(PointerEventData&) = 0; virtual ~IEndDragHandler() = default; };

// Routes one pointer (mouse or first touch) to UI elements with the usual rules. The
// platform feeds it; it also keeps Input's pointer position current.
class EventSystem {
 public:
  static constexpr float kDragThreshold = 10;  // canvas units

  static void PointerMove(World& world, Vec2 position);
  static void PointerDown(World& world, Vec2 position);
  static void PointerUp(World& world, Vec2 position);
  // Topmost shown graphic with raycastTarget under the point, or nullptr.
  static GameObject* Raycast(const World& world, Vec2 position);
  static void Reset();  // forget pointer state (tests, scene changes)
  static const PointerEventData& pointer();
};

}  // namespace engine
