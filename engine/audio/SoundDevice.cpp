/*
 * Keeps two probes supplied by the program as a pair; an unset first probe means nothing is
 * missing, and an unset second one makes Retry succeed.
 */
#include "engine/audio/SoundDevice.h"

#include "engine/core/HostValue.h"

namespace engine {

namespace {
struct Probes {
  SoundDevice::Probe missing, retry;
};
constexpr HostValue<Probes> kProbes;
}  // namespace

void SoundDevice::Set(Probe missing, Probe retry) { kProbes.get() = {std::move(missing), std::move(retry)}; }

bool SoundDevice::missing() {
  const Probes& p = kProbes.get();
  return p.missing && p.missing();
}

bool SoundDevice::Retry() {
  const Probes& p = kProbes.get();
  return !p.retry || p.retry();
}

}  // namespace engine
