/*
 * Tracks whether a sound device plays and counts frames until a lost one is tried again. Due runs
 * the countdown, once per frame; when it returns true the caller reports through Looked, which
 * resets the wait. Tell holds one notice until a world exists.
 */
#include "engine/audio/DeviceWatch.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/platform/Notice.h"

namespace engine {

void DeviceWatch::Started(bool opened) {
  if (opened) {
    state_ = State::Playing;
    return;
  }
  LogWarning("No sound device could be opened: sound is off");
  pendingNotice_ = Msg("No sound device: the game plays without sound");
}

void DeviceWatch::Lost() {
  state_ = State::Lost;
  retryEvery_ = kRetryFrames;
  retryIn_ = retryEvery_;
  LogWarning("The sound device was lost");
  Tell(Msg("Sound device lost: sound is off until it is back"));
}

void DeviceWatch::Back() {
  state_ = State::Playing;
  Log("The sound device is back");
}

bool DeviceWatch::Due() {
  if (!pendingNotice_.empty()) Tell(pendingNotice_);
  return state_ == State::Lost && --retryIn_ <= 0;
}

bool DeviceWatch::Looked(bool found) {
  if (found) {
    Back();
    Tell(Msg("Sound is back"));
    return true;
  }
  // The waits run 120, 240, 480, 960 and then stay at 1920 frames.
  retryEvery_ = std::min(retryEvery_ * 2, kMaxRetryFrames);
  retryIn_ = retryEvery_;
  return false;
}

void DeviceWatch::LookSoon() {
  // The next Due counts this down to 0 and returns true.
  if (state_ == State::Lost) retryIn_ = 1;
}

void DeviceWatch::Tell(const std::string& text) {
  pendingNotice_ = text;
  if (World::HasCurrent()) {
    Notice::Show(pendingNotice_);
    pendingNotice_.clear();
  }
}

}  // namespace engine
