#pragma once
// The content's side of the sound front: it hands the synthesized interface sounds to the
// audio manager, plays the menu music while the menu is shown, and gives buttons and sound
// icons their clicks and drops. The game's classes know nothing of it.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"

namespace engine {
class AudioMixer;
class Button;
}  // namespace engine
class GenericPanel;
class LoopIcon;

namespace content {

class SoundBank;

// Names under which the audio manager knows the interface sounds.
namespace clip {
inline constexpr const char* kMenuMusic = "menu";
inline constexpr const char* kClick = "click";
inline constexpr const char* kDrop = "drop";
inline constexpr const char* kWhoosh = "whoosh";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kSuccess = "success";
}  // namespace clip

// Plays an interface sound if the audio manager is there.
void PlayEffect(const char* name, float pitch = 1);

// On the scene root: owns the mixer (sources route into its groups, so it lives as long as
// the scene), registers the sounds once the bank is ready and follows the menu with music.
class SceneAudio : public engine::Component {
 public:
  std::shared_ptr<SoundBank> bank;
  std::shared_ptr<engine::AudioMixer> mixer;
  engine::Ref<GenericPanel> menu;

  bool registered() const { return registered_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Register();
  void HandleMenuShown();
  void HandleMenuHidden();
  bool registered_ = false;
  bool musicWanted_ = false;
};

// Gives every button under its object a click (the stop buttons a stop sound), also the
// buttons of panels that are still hidden.
class ButtonSounds : public engine::Component {
 protected:
  void Start() override;

 private:
  void HandleClick();
  void HandleStopClick();
};

// Beside a sound icon: it lifts a carried icon above its neighbours and sounds the drop
// (a thump when a performer is made, a whoosh when the icon glides back).
class IconSounds : public engine::Component,
                   public engine::IBeginDragHandler,
                   public engine::IEndDragHandler {
 public:
  void OnBeginDrag(engine::PointerEventData&) override;
  void OnEndDrag(engine::PointerEventData&) override;

 private:
  bool carried_ = false;
};

// On a stage's root: the stage left gives its sounds up as the one in play.
class StageSoundsInUse : public engine::Component {
 public:
  std::shared_ptr<SoundBank> bank;
  int stage = 0;

 protected:
  void OnDestroy() override;
};

// On a menu card: the card's stage is started as soon as the pointer is over it or presses
// it (a touch has no hover), so that its sounds are usually ready when the stage is copied.
class StagePrefetch : public engine::Component,
                      public engine::IPointerEnterHandler,
                      public engine::IPointerDownHandler {
 public:
  std::shared_ptr<SoundBank> bank;
  int stage = 0;

  void OnPointerEnter(engine::PointerEventData&) override { Prefetch(); }
  void OnPointerDown(engine::PointerEventData&) override { Prefetch(); }

 private:
  void Prefetch();
};

}  // namespace content
