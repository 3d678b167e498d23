#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/foundation/SingletonBehaviour.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// On-screen log panel, so the ad start-up can be followed on a device. The log is the
// text of `logText` itself: no line list, no limit.
class MobileDebug : public SingletonBehaviour<MobileDebug> {
 public:
  // Set by the scene before the creation step runs; every one may be missing.
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Text> logText;
  engine::Button* closeButton = nullptr;       // only read on start
  engine::Button* clearButton = nullptr;       // only read on start
  engine::Button* adDebuggerButton = nullptr;  // only read on start

  void Log(const std::string& text);
  void Show();
  void Hide();

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ClearLog();
  void OpenAdDebugger();
};
