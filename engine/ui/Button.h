#pragma once
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A clickable element; tints its target graphic while pressed or not interactable.
class Button : public Component, public IPointerClickHandler, public IPointerDownHandler,
               public IPointerUpHandler, public IPointerEnterHandler, public IPointerExitHandler {
 public:
  CallbackList<> onClick;
  bool interactable = true;
  // Found on the same object when left empty. A weak handle: a destroyed graphic reads empty.
  Ref<Graphic> targetGraphic = nullptr;

  // What a click does: raise onClick if interactable and active. Scripts and tests use it.
  void Press();

  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_; }
  // The shade for the current state (normal, hovered, pressed, not interactable); applied
  // to the target graphic's `tint`, never to its colour.
  Color tint() const;

  void OnPointerClick(PointerEventData&) override;
  void OnPointerDown(PointerEventData&) override;
  void OnPointerUp(PointerEventData&) override;
  void OnPointerEnter(PointerEventData&) override;
  void OnPointerExit(PointerEventData&) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  void ApplyTint();
  bool pressed_ = false;
  bool hovered_ = false;
};

}  // namespace engine
