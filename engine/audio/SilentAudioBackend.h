#pragma once
#include <algorithm>
#include <vector>

#include "engine/audio/AudioSource.h"

namespace engine {

// The default output: no sound, but voices play for exactly as long as they would on a
// device. A voice's position follows the current World's game time times its pitch, so
// is-playing needs no Advance; a looping voice plays until stopped. Its clock is game time.
class SilentAudioBackend final : public AudioBackend {
 public:
  // The instance that is current whenever no other backend is installed.
  static SilentAudioBackend& Default();

  int Start(const AudioClipRef& clip, const VoiceParams& params, double at) override;
  void Update(int voice, const VoiceParams& params) override;
  void Stop(int voice) override;
  void SetPaused(int voice, bool paused) override;
  bool IsPlaying(int voice) const override;
  float Position(int voice) const override;
  void Advance(double) override {}
  double Clock() const override { return Now(); }

  // Voices not yet stopped (ended ones included until their source releases them).
  size_t voiceCount() const { return voices_.size(); }
  // The parameters a voice was last given (tests); nullptr for unknown ids.
  const VoiceParams* Params(int voice) const;
  // The id of the most recently started voice still held, 0 when none.
  int newestVoice() const { return voices_.empty() ? 0 : voices_.back().id; }
  void Clear() { voices_.clear(); }

 private:
  struct Voice {
    int id = 0;
    AudioClipRef clip;
    double length = 0;  // seconds
    VoiceParams params;
    double played = 0;  // clip seconds played up to `since`, not wrapped
    double since = 0;   // game time of the last change of rate
    bool paused = false;
  };
  static double Now();
  static double Rate(const Voice& v) { return v.paused || !(v.params.pitch > 0) ? 0.0 : v.params.pitch; }
  double Played(const Voice& v) const { return v.played + std::max(0.0, Now() - v.since) * Rate(v); }
  void Fold(Voice& v) const;
  Voice* Find(int voice);
  const Voice* Find(int voice) const;

  std::vector<Voice> voices_;  // ordered by id
  int nextId_ = 1;
};

}  // namespace engine
