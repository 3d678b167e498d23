/*
 * Ties the settings controls to the audio manager, the stored preferences and the device. Start
 * attaches the handlers; a volume, vibration or developer handler passes its change on and then
 * calls Refresh, which reads the values back, so the controls show what was kept and not what was
 * asked for. Controls and the audio manager may be missing, and what depends on them is then
 * skipped. The long press is timed by a component of its own, which ends in RevealDeveloperSwitch.
 */
#include "content/SettingsPanel.h"

#include <cmath>
#include <cstdio>

#include "content/art/Art.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/platform/Device.h"
#include "engine/platform/Notice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "game/audio/AudioManager.h"

namespace content {

namespace {
const engine::Color kOn = art::Rgb(72, 200, 130);
const engine::Color kOff = art::Rgb(120, 110, 150);

void ShowSwitch(engine::Button* button, engine::Text* label, const char* name, bool on) {
  if (label) label->text = std::string(name) + (on ? ": ON" : ": OFF");
  if (engine::Graphic* g = button ? button->targetGraphic.get() : nullptr) g->color = on ? kOn : kOff;
}
}  // namespace

// Clamps to 0 to 9.99 and rounds to whole percent: 0.756 gives "76%", -0.2 gives "0%" and 12 gives
// "999%". The clamp keeps the text to four characters and the terminator, so it fits the array.
// The result points into the caller's array.
const char* SettingsPanel::PercentText(float volume, char (&out)[8]) {
  // Positive infinity would otherwise pass the clamp as 999%; it shows as 0%.
  const float v = std::isfinite(volume) ? volume : 0;
  std::snprintf(out, sizeof out, "%d%%", static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.f), 9.99f) * 100)));
  return out;
}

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
  if (engine::Button* b = ageAnswerButton.get())
    b->onClick.AddListener(this, &SettingsPanel::HandleAgeAnswer);
  Refresh();
}

bool SettingsPanel::developerOn() const {
  return developerForced || engine::Preferences::GetInt(kDeveloperKey, 0) != 0;
}

void SettingsPanel::Show(std::function<void()> onCompleted) {
  Refresh();
  GenericPanel::Show(std::move(onCompleted));
}

void SettingsPanel::RevealDeveloperSwitch() {
  // Kept in memory only and cleared nowhere, so the switch stays shown for this panel's lifetime.
  developerRevealed_ = true;
  Refresh();
}

void SettingsPanel::Refresh() {
  if (engine::GameObject* b = debugButton.get()) b->SetActive(developerOn());
  if (engine::Button* b = developerButton.get()) {
    // A switch that is on stays visible without a new long press, so it can be turned off in a
    // later run.
    b->gameObject().SetActive(developerForced || developerRevealed_ || developerOn());
    ShowSwitch(b, developerText.get(), "Developer", developerOn());
  }
  if (engine::Button* b = vibrationButton.get()) b->gameObject().SetActive(engine::Handheld::canVibrate());
  AudioManager* audio = AudioManager::Instance.get();
  // The developer and vibration buttons above need no manager; without one the sliders and the
  // vibration label keep what they show.
  if (!audio) return;
  // Shown values only; the manager already holds them.
  struct Row {
    engine::Slider* slider;
    engine::Text* value;
    float volume;
  } rows[] = {{masterVolumeSlider.get(), masterVolumeValue.get(), audio->masterVolume()},
              {musicVolumeSlider.get(), musicVolumeValue.get(), audio->musicVolume()},
              {sfxVolumeSlider.get(), sfxVolumeValue.get(), audio->sfxVolume()}};
  char percent[8];
  for (Row& r : rows) {
    // Refresh runs inside the sliders' own handlers, so a set that notified would call them again
    // from here.
    if (r.slider) r.slider->SetValueWithoutNotify(r.volume);
    if (r.value) r.value->text = PercentText(r.volume, percent);
  }
  ShowSwitch(vibrationButton.get(), vibrationText.get(), "Vibration", audio->enableVibration());
}

void SettingsPanel::HandleOpen() { Show(nullptr); }

void SettingsPanel::HandleMaster(float value) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->SetMasterVolume(value);
  Refresh();
}

void SettingsPanel::HandleMusic(float value) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->SetMusicVolume(value);
  Refresh();
}

void SettingsPanel::HandleSfx(float value) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->SetSfxVolume(value);
  Refresh();
}

void SettingsPanel::HandleVibration() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->ToggleEnableVibration();
  Refresh();
}

void SettingsPanel::HandleDeveloper() {
  // Flips the stored value, not developerOn(): while developerForced holds, the button keeps
  // showing ON although the stored value changes.
  engine::Preferences::SetInt(kDeveloperKey, engine::Preferences::GetInt(kDeveloperKey, 0) != 0 ? 0 : 1);
  engine::Preferences::Save();
  Refresh();
  if (developerOn() && !developerForced) engine::Notice::Show("Test ads appear from the next start");
}

// A second writer of the age question's marker: without it the question comes again.
void SettingsPanel::HandleAgeAnswer() {
  engine::Preferences::DeleteKey("GDPR");
  engine::Preferences::Save();
  engine::Notice::Show("The age question comes again when Glimbo next starts");
}

// ---------------------------------------------------------------- long press

void LongPressReveal::OnPointerDown(engine::PointerEventData&) { downAt_ = gameObject().world().unscaledTime(); }
void LongPressReveal::OnPointerUp(engine::PointerEventData&) { downAt_ = -1; }
void LongPressReveal::OnPointerExit(engine::PointerEventData&) { downAt_ = -1; }

void LongPressReveal::Update() {
  // -1 means no press. Held from 10.0, the press counts in the first frame at 11.5 or later.
  if (downAt_ < 0 || gameObject().world().unscaledTime() - downAt_ < SettingsPanel::kLongPressSeconds) return;
  // Cleared first, so holding on does not reveal again in every following frame.
  downAt_ = -1;
  if (SettingsPanel* p = panel.get()) p->RevealDeveloperSwitch();
}

}  // namespace content
