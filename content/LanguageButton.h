#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace content {

// The settings' language choice: each tap takes the next language the game speaks, applied
// at once and kept. The label names the language in itself ("Language: Deutsch").
class LanguageButton : public engine::Component {
 public:
  engine::Ref<engine::Button> button;
  engine::Ref<engine::Text> label;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void HandleClick();
  void Refresh();
};

}  // namespace content
