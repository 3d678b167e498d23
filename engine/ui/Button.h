#pragma once
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class Graphic;

// A clickable element; tints its target graphic while pressed or not interactable.
class Button : public Component, public IPointerClickHandler, public IPointerDownHandler,
               public IPointerUpHandler, public IPointerEnterHandler, public IPointerExitHandler {
 public:
  CallbackList<> onClick;
  bool interactable = true;
  Graphic* targetGraphic = nullptr;  // found on the same object when left empty

  // What a click does: raise onClick if interactable and active. Scripts and tests use it.
  void Press();

  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_; }

  void OnPointerClick(PointerEventData&) override;
  void OnPointerDown(PointerEventData&) override;
  void OnPointerUp(PointerEventData&) override;
  void OnPointerEnter(PointerEventData&) override;
  void OnPointerExit(PointerEventData&) override;

 protected:
  void Awake() override;

 private:
  bool pressed_ = false;
  bool hovered_ = false;
};

}  // namespace engine
