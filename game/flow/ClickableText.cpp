/*
 * Turns a click on a rich text into opening the link under the pointer. The text component is
 * looked up once on start; each click then searches for a link at the mouse position and, failing
 * that, at the event's own position through the main camera. The id of the link found is used as
 * the address itself.
 */
#include "game/flow/ClickableText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/ui/LinkText.h"
#include "engine/ui/RectTransform.h"

void ClickableText::Start() { m_LinkTextComponent = GetComponent<engine::LinkText>(); }

void ClickableText::OnPointerClick(engine::PointerEventData& eventData) {
  engine::Log("ClickableText =>OnPointerClick()");
  const engine::LinkText* text = m_LinkTextComponent.get();
  // A click that comes before start, or on an object without a link text, ends here after the log
  // line.
  if (!text) return;
  // A text over the screen is hit without a camera; one drawn through a camera needs it.
  int linkIndex =
      engine::LinkTextUtilities::FindIntersectingLink(*text, engine::Input::mousePosition(), nullptr);
  if (linkIndex == -1)
    linkIndex = engine::LinkTextUtilities::FindIntersectingLink(*text, engine::Vec3(eventData.position, 0),
                                                                &engine::Camera::main());
  // Still -1 after both searches: the tap missed the links.
  if (linkIndex == -1) return;
  const std::string linkId = text->LinkId(linkIndex);
  engine::Log("OpenURL => " + linkId);
  engine::Application::OpenURL(linkId);
}

bool ClickableText::CheckForInteraction(engine::Vec2& inputPosition) {
  inputPosition = {0, 0};
  if (engine::Input::touchCount() == 0) return false;
  const engine::Touch touch = engine::Input::GetTouch(0);
  if (touch.phase != engine::TouchPhase::Ended) return false;
  inputPosition = touch.position;
  const engine::LinkText* text = m_LinkTextComponent.get();
  const engine::RectTransform* rect = text ? text->rectTransform() : nullptr;
  return rect && engine::RectUtility::RectangleContainsScreenPoint(*rect, inputPosition,
                                                                            &engine::Camera::main());
}
