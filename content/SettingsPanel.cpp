#include "content/SettingsPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/core/Translations.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Slider.h"
#include "game/audio/AudioManager.h"

namespace content {

void SettingsPanel::Start() {
  if (engine::Button* b = openButton.get()) b->onClick.AddListener(this, &SettingsPanel::HandleOpen);
  if (engine::Slider* s = masterVolumeSlider.get())
    s->onValueChanged.AddListener(this, &SettingsPanel::HandleMaster);
  if (engine::Slider* s = musicVolumeSlider.get())
    s->onValueChanged.AddListener(this, &SettingsPanel::HandleMusic);
  if (engine::Slider* s = sfxVolumeSlider.get())
    s->onValueChanged.AddListener(this, &SettingsPanel::HandleSfx);
  if (engine::Button* b = vibrationButton.get())
    b->onClick.AddListener(this, &SettingsPanel::HandleVibration);
  if (engine::Button* b = developerButton.get())
    b->onClick.AddListener(this, &SettingsPanel::HandleDeveloper);
  Refresh();
}

bool SettingsPanel::developerOn() const {
  return developerForced || engine::Preferences::GetInt(kDeveloperKey, 0) != 0;
}

void SettingsPanel::Show(std::function<void()> onCompleted) {
  Refresh();
  GenericPanel::Show(std::move(onCompleted));
}

void SettingsPanel::Refresh() {
  if (engine::GameObject* b = debugButton.get()) b->SetActive(developerOn());
  if (engine::Text* t = developerText.get())
    engine::LocalizedText::Bind(*t, developerOn() ? engine::Msg("Developer: ON") : engine::Msg("Developer: OFF"));
  AudioManager* audio = AudioManager::Instance.get();
  if (!audio) return;
  // Shown values only; the manager already holds them.
  if (engine::Slider* s = masterVolumeSlider.get()) s->SetValueWithoutNotify(audio->masterVolume());
  if (engine::Slider* s = musicVolumeSlider.get()) s->SetValueWithoutNotify(audio->musicVolume());
  if (engine::Slider* s = sfxVolumeSlider.get()) s->SetValueWithoutNotify(audio->sfxVolume());
  if (engine::Text* t = vibrationText.get())
    engine::LocalizedText::Bind(*t, audio->enableVibration() ? engine::Msg("Vibration: ON")
                                                             : engine::Msg("Vibration: OFF"));
}

void SettingsPanel::HandleOpen() { Show(nullptr); }

void SettingsPanel::HandleMaster(float value) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->SetMasterVolume(value);
}

void SettingsPanel::HandleMusic(float value) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->SetMusicVolume(value);
}

void SettingsPanel::HandleSfx(float value) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->SetSfxVolume(value);
}

void SettingsPanel::HandleVibration() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->ToggleEnableVibration();
  Refresh();
}

void SettingsPanel::HandleDeveloper() {
  engine::Preferences::SetInt(kDeveloperKey, engine::Preferences::GetInt(kDeveloperKey, 0) != 0 ? 0 : 1);
  engine::Preferences::Save();
  Refresh();
}

}  // namespace content
