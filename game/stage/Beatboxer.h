#pragma once
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

class Conductor;
class IdleGuy;
class LoopIcon;

// A character that plays one sound as two alternating loops, one per loop of the stage's
// clock, so every performer stays in time. Stopping slides it away, gives back its icon
// and character, and removes it a second later.
class Beatboxer : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public engine::IPointerClickHandler {
 public:
  engine::CallbackList<> onReadyToPerform;
  engine::CallbackList<Beatboxer*> onStopPerforming;
  engine::CallbackList<Beatboxer*> onClick;
  // Raised after a change of mute or solo, so whatever shows them can follow.
  engine::CallbackList<Beatboxer*> onStateChanged;

  // ---- set on the template
  bool active = false;
  engine::Ref<engine::GameObject> normalImageGO;
  engine::Ref<engine::GameObject> mutedImageGO;
  engine::Ref<engine::AudioSource> audioSource_1;
  engine::Ref<engine::AudioSource> audioSource_2;
  engine::AudioClipRef loop_1;
  engine::AudioClipRef loop_2;
  bool canPopupControl = false;
  engine::Ref<engine::Animator> animator;  // taken from the object when left empty
  // Only for StartPlayALoop_1, which a template's animation may call by name.
  float tempo = 100;
  float beatsPerLoop = 16;

  bool IsMuted() const { return isMuted; }
  bool IsSolo() const { return isSolo; }
  ::IdleGuy* IdleGuy() const;
  LoopIcon* SelectedLoopIcon() const;
  bool IsFirsLoopPlayed() const { return isFirsLoopPlayed; }

  void SetUp(Conductor* conductor, ::IdleGuy* idleGuy, LoopIcon* loopIcon);
  void StartPerforming();
  void StopPerforming();
  void HandleToggleMuteButton();
  void HandleToggleSoloButton();
  void Mute();
  void UnMute();
  void StartPlayALoop_1();
  void StartPlayALoop_2();

  void OnPointerDown(engine::PointerEventData&) override;
  void OnPointerUp(engine::PointerEventData&) override;
  void OnPointerClick(engine::PointerEventData&) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void HandleRequestPlayLoopEvent();
  void PlayLoops();
  void PlayOnTheBeat(engine::AudioSource& source);
  void QueueNextLoop();
  void SetQueuedVolume(float volume);
  void CancelQueuedLoop();
  void HandleSwipe(engine::Vec2 startPosition, engine::Vec2 endPosition);
  void FinishStopSlide();
  engine::Routine VolumeFadeOut(engine::Ref<engine::AudioSource> source);
  engine::Routine VolumeFadeIn(engine::Ref<engine::AudioSource> audioSource, float targetVolume);
  bool HasBothSources() const { return audioSource_1 && audioSource_2; }

  engine::Ref<Conductor> conductor;
  bool isFirsLoopPlayed = false;
  engine::Ref<engine::RectTransform> rectTransform;
  engine::Vec2 touchPosition;
  bool isMuted = false;
  bool isSolo = false;
  engine::Ref<LoopIcon> selectedLoopIcon;
  engine::Ref<::IdleGuy> selectedIdleGuy;
  long long queuedFor_ = -1;  // the boundary whose loop is queued, -1 when none
};
