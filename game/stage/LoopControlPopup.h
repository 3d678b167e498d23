#pragma once
#include <cstdint>

#include "engine/core/CallbackList.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/GenericPanel.h"

// The mute / solo / stop popup of a tapped performer. It knows nothing of performers: it
// follows the tap horizontally and reports the pressed control; the stage acts and hides it.
class LoopControlPopup : public GenericPanel {
 public:
  enum ControlType : int32_t { MUTE = 0, SOLO = 1, STOP = 2 };

  engine::CallbackList<ControlType> onControlRequest;
  engine::Ref<engine::RectTransform> frame;
  engine::Ref<engine::Button> muteButton;
  engine::Ref<engine::Button> soloButton;
  engine::Ref<engine::Button> stopButton;
  // Shown over the mute and solo buttons while the performer is muted or solo; may be absent.
  engine::Ref<engine::GameObject> muteLit;
  engine::Ref<engine::GameObject> soloLit;

  using GenericPanel::Show;
  // Opens the popup for a performer whose world position is framePosition.
  void Show(engine::Vec2 framePosition);
  // Lights the mute and solo buttons for the performer's state; the stage calls it on
  // opening and whenever that performer's state changes.
  void ShowState(bool muted, bool solo);

 protected:
  void Start() override;

 private:
  void HandleMuteButton() { onControlRequest.Invoke(MUTE); }
  void HandleSoloButton() { onControlRequest.Invoke(SOLO); }
  void HandleStopButton() { onControlRequest.Invoke(STOP); }
};
