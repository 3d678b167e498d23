/*
 * Carries a tray icon through one drag: the beginning registers it with the stage, each move puts
 * it under the pointer, and the end hands the drop to the stage. All three steps do nothing while
 * enable is false, which is the state the stage sets when a drop becomes a performer.
 */
#include "game/stage/LoopIcon.h"

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "game/stage/Stage.h"
#include "game/stage/UIManager.h"

void LoopIcon::Awake() { rectTransform = GetComponent<engine::RectTransform>(); }

// Read once at start, so later drags do not shift the place the icon returns to.
void LoopIcon::Start() { originalPosition = transform().position().xy(); }

void LoopIcon::Enable() {
  engine::Log(engine::Format("LoopIcon {0}  =>  Enable()", ID));
  enable = true;
  if (engine::Image* i = icon.get()) i->color = enableColor;
}

void LoopIcon::Disable() {
  engine::Log(engine::Format("LoopIcon {0}  =>  Disable()", ID));
  enable = false;
  if (engine::Image* i = icon.get()) i->color = disableColor;
}

void LoopIcon::MoveToOriginalPosition(float time) {
  engine::Tween::MoveTo(transform(), engine::Vec3(originalPosition.x, originalPosition.y, 0), time, false);
}

void LoopIcon::OnBeginDrag(engine::PointerEventData&) {
  if (!enable) return;
  // Carried icons must let the pointer reach the characters under them.
  if (engine::Image* i = icon.get()) i->raycastTarget = false;
  if (Stage* s = Stage::Instance.get()) s->SetDraggingLoopUI(this);
}

void LoopIcon::OnDrag(engine::PointerEventData& eventData) {
  if (!enable) return;
  engine::Vec2 point;  // stays (0, 0) when the conversion fails
  engine::GameObject* parent = gameObject().parent();
  // The pointer comes in screen coordinates but the icon is placed relative to its parent, hence
  // the conversion. Without a parent rectangle it is skipped and the icon also goes to (0, 0).
  if (engine::RectTransform* parentRect = parent ? parent->GetComponent<engine::RectTransform>() : nullptr)
    engine::RectUtility::ScreenPointToLocalPointInRectangle(*parentRect, eventData.position,
                                                                     &engine::Camera::main(), point);
  if (engine::RectTransform* rt = rectTransform.get()) rt->setAnchoredPosition(point);
  if (UIManager* ui = UIManager::Instance()) ui->IsDraggingLoopIcon = true;
}

void LoopIcon::OnEndDrag(engine::PointerEventData&) {
  if (!enable) return;
  if (engine::Image* i = icon.get()) i->raycastTarget = true;
  if (Stage* s = Stage::Instance.get()) s->HandleEndDrag_LoopIcon();
}
