/*
 * Connects the interface to the audio manager: menu music, button clicks and the sounds of
 * dragging an icon. SceneAudio hands the bank's clips to the manager once they are ready and
 * starts or stops the music with the menu. The button and icon components only react to events and
 * go through PlayEffect, which looks clips up by name, so they depend on that registration.
 */
#include "content/SceneAudio.h"

#include <vector>

#include "content/SoundBank.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"
#include "game/foundation/GenericPanel.h"
#include "game/foundation/ScreenBlocker.h"
#include "game/stage/LoopIcon.h"

namespace content {

void PlayEffect(const char* name, float pitch) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(name, pitch);
}

// ---------------------------------------------------------------- SceneAudio

void SceneAudio::Awake() {
  if (GenericPanel* m = menu.get()) {
    m->onPanelShown.AddListener(this, &SceneAudio::HandleMenuShown);
    m->onPanelHidden.AddListener(this, &SceneAudio::HandleMenuHidden);
  }
}

void SceneAudio::Start() { Register(); }

// The program keeps time still until the interface sounds are made, so this normally
// registers in Start; a host that ticks earlier gets the sounds as soon as they exist.
void SceneAudio::Update() {
  if (!registered_) Register();
}

// Harmless to repeat: until both the bank's sounds and the manager are there it returns without a
// trace, and Update tries again next frame.
void SceneAudio::Register() {
  if (registered_ || !bank || !bank->InterfaceReady()) return;
  AudioManager* audio = AudioManager::Instance.get();
  if (!audio) return;
  std::vector<SoundClip> clips;
  clips.push_back({clip::kMenuMusic, bank->MenuMusic()});
  for (sounds::EffectKind kind : sounds::kAllEffects)
    clips.push_back({sounds::EffectName(kind), bank->Effect(kind)});
  audio->AddSoundClips(clips);
  registered_ = true;
  // Catches up with a menu that opened too early: musicWanted_ remembers a show event that came
  // before the sounds, and isShown covers a menu already open.
  if (musicWanted_ || (menu && menu->isShown())) HandleMenuShown();
}

void SceneAudio::HandleMenuShown() {
  musicWanted_ = true;
  if (!registered_) return;  // starts once the sounds are there
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlayMusic(clip::kMenuMusic, 0.8f);
}

void SceneAudio::HandleMenuHidden() {
  // Cleared even before registration, so an earlier wish does not start the music after the menu
  // has closed.
  musicWanted_ = false;
  if (!registered_) return;
  if (AudioManager* audio = AudioManager::Instance.get(); audio && audio->IsPlayingMusic())
    audio->StopMusic(nullptr);
}

// ---------------------------------------------------------------- ButtonSounds

void ButtonSounds::Start() {
  std::vector<engine::Button*> buttons;
  // Collected once, in Start: buttons added under this object later stay silent.
  gameObject().GetComponentsInChildren(buttons, true);
  for (engine::Button* b : buttons) {
    const std::string& n = b->gameObject().name();
    // Chosen by object name, so renaming one of these two buttons silently turns its stop sound
    // into the ordinary click.
    if (n == "StopAllLoopButton" || n == "StopButton")
      b->onClick.AddListener(this, &ButtonSounds::HandleStopClick);
    else
      b->onClick.AddListener(this, &ButtonSounds::HandleClick);
  }
}

void ButtonSounds::HandleClick() { PlayEffect(clip::kClick); }
void ButtonSounds::HandleStopClick() { PlayEffect(clip::kStop); }

// ---------------------------------------------------------------- IconSounds

void IconSounds::OnBeginDrag(engine::PointerEventData&) {
  LoopIcon* icon = GetComponent<LoopIcon>();
  // Remembered for OnEndDrag, because the drop itself may disable the icon; enable alone could not
  // tell there whether a drag had really begun.
  carried_ = icon && icon->enable;
  if (!carried_) return;
  // Later siblings draw on top: the carried icon passes over the others.
  gameObject().SetAsLastSibling();
  PlayEffect(clip::kClick, 1.25f);
}

void IconSounds::OnEndDrag(engine::PointerEventData&) {
  if (!carried_) return;
  carried_ = false;
  LoopIcon* icon = GetComponent<LoopIcon>();
  if (!icon) return;
  ScreenBlocker* blocker = ScreenBlocker::Instance.get();
  // Tested first: an icon disabled since the drag began has found its place, whatever its ID. One
  // still enabled gets the low drop only if it is the horror icon and the blocker is up, otherwise
  // the whoosh.
  if (!icon->enable) {
    PlayEffect(clip::kDrop);  // a performer took the character's place
  } else if (icon->ID == LoopIcon::kHorrorID && blocker && blocker->isShown()) {
    PlayEffect(clip::kDrop, 0.6f);  // the lights go out for the horror stage
  } else {
    PlayEffect(clip::kWhoosh);
  }
}

// ---------------------------------------------------------------- StageSoundsInUse

void StageSoundsInUse::OnDestroy() {
  // Tied to destruction, so the bank is told whichever way this object goes.
  if (bank) bank->Leave(stage);
}

// ---------------------------------------------------------------- StagePrefetch

void StagePrefetch::Prefetch() {
  if (bank) bank->Prefetch(stage);
}

}  // namespace content
