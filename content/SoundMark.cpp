/*
 * Polls the sound device every frame and keeps the mark active only while the device is missing; a
 * tap on the button retries the device and reports the result in a notice.
 */
#include "content/SoundMark.h"

#include "engine/audio/SoundDevice.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Notice.h"
#include "engine/ui/Button.h"

namespace content {

void SoundMark::Start() {
  if (engine::Button* b = button.get()) b->onClick.AddListener(this, &SoundMark::HandleTap);
}

void SoundMark::Update() {
  engine::GameObject* m = mark.get();
  if (!m) return;
  const bool missing = engine::SoundDevice::missing();
  if (m->activeSelf() != missing) m->SetActive(missing);
}

void SoundMark::HandleTap() {
  const bool back = engine::SoundDevice::Retry();
  engine::Notice::Show(back ? kBackText : kStillMissingText);
  // Hides the mark at once, without waiting for the next Update.
  if (back)
    if (engine::GameObject* m = mark.get()) m->SetActive(false);
}

}  // namespace content
