#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class LinkText;
}

// Opens the link of a rich text under a tap in the device's browser.
class ClickableText : public engine::Component, public engine::IPointerClickHandler {
 public:
  void OnPointerClick(engine::PointerEventData& eventData) override;

 protected:
  void Start() override;

 private:
  // A touch test that nothing calls: whether the first touch ended inside the text.
  bool CheckForInteraction(engine::Vec2& inputPosition);

  engine::Ref<engine::LinkText> m_LinkTextComponent;
};
