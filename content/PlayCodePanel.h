#pragma once
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "game/foundation/GenericPanel.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace content {

// "Play a code" on the menu: a field that takes a typed or pasted mix code (or a whole link)
// and plays it. A bad code leaves the panel open with the notice saying why.
class PlayCodePanel : public GenericPanel {
 public:
  static constexpr size_t kMaxTyped = 200;

  engine::Ref<engine::Button> openButton;  // the menu's
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::Text> fieldText;

  void Show(std::function<void()> onCompleted = nullptr) override;
  const std::string& typed() const { return typed_; }
  void Submit();

 protected:
  void Start() override;
  void Update() override;

 private:
  void Refresh();

  std::string typed_;
};

}  // namespace content
