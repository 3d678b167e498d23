// Interface sounds and the menu tune.
#include <algorithm>
#include <memory>

#include "content/sounds/Instruments.h"
#include "content/sounds/Levels.h"
#include "content/sounds/Score.h"
#include "content/sounds/Sounds.h"

namespace sounds {

namespace {


// The cast truncates, so a fraction of a frame is dropped; at 44100 frames a second 0.0005 s is
// 22.05 and becomes 22.
int Frames(double seconds) { return static_cast<int>(seconds * kSampleRate); }

// `db`: the gain that brings the raw render to its loudness; none for the raw render itself.
engine::AudioClipRef Finish(std::string name, Buffer& b, const float* db) {
  const int n = b.frames();
  dsp::DcBlocker dc;
  if (b.wrap) dc.Run(b.data);  // a first pass settles the filter on the end, so the wrap stays smooth
  // This has to come before the fade: the fade's i = 0 multiplies the last frame by 0, and a
  // filter run afterwards could lift it off zero again.
  dc.Run(b.data);
  // Short effects end in silence; the menu tune wraps and needs no fade.
  if (!b.wrap)
    for (int i = 0; i < std::min(n, 256); ++i) b.data[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / 256;
  if (db) {
    const float gain = levels::DbToGain(*db);
    // Peaks pushed past full scale by the gain are cut to -1..1. With a null `db` this step is
    // skipped, so the raw render keeps whatever range the voices summed to.
    for (float& v : b.data) v = std::clamp(v * gain, -1.f, 1.f);
  }
  return engine::AudioClip::FromFloats(std::move(name), 1, kSampleRate, b.data);
}

void ClickSound(Buffer& b, Rng&) {
  const FmTone tick{2, 1.0f, 0.01, 0, 0.0005, 0.012, 0.01, 0, 0, 0};
  Fm(b, 0, Frames(0.02), 1900, 1, tick);
  // An octave above the first layer at 0.3 of its level, with half its gate, so the extra
  // brightness sits at the front of the click.
  Fm(b, 0, Frames(0.01), 3800, 0.3f, tick);
}

void DropSound(Buffer& b, Rng&) {
  // A bubble: a sine whose pitch jumps up as it fades.
  const int len = b.frames();
  // A per-frame factor of exp(1/2205). From 320 Hz the pitch needs ln(900/320) = 1.03 e-folds,
  // about 52 ms, to pass 900 Hz, where line by line growth stops and it holds.
  const float rise = static_cast<float>(dsp::Exp(1.0 / Frames(0.05)));  // e-fold per 50 ms
  float hz = 320, phase = 0, env = 1;
  const float decay = dsp::DecayCoef(0.06);
  for (int i = 0; i < len; ++i) {
    phase += hz / dsp::kRate;
    if (phase >= 1) phase -= 1;
    if (hz < 900) hz *= rise;
    // The ramp takes 90 frames, about 2 ms, and starts at 0 so the bubble does not begin with a
    // click.
    const float attack = std::min(1.f, static_cast<float>(i) / 90);
    b.Add(i, dsp::Sin01(phase) * env * attack);
    env *= decay;
  }
}

void WhooshSound(Buffer& b, Rng& rng) {
  const int half = b.frames() / 2;
  SweepTone up{400, 2.5f, 0, 1.5f, 0, true};
  // 5.66 is 2 to the power 2.5, so the fall begins near 2264 Hz, where the rise ended. Change one
  // sweep's start or octaves and the other has to follow.
  SweepTone down{400 * 5.66f, -2.5f, 0, 1.5f, 0, false};
  Sweep(b, 0, half, 1, up, rng);
  Sweep(b, half, b.frames() - half, 1, down, rng);
}

void StopSound(Buffer& b, Rng& rng) {
  // Two octaves down to 150 Hz means starting at 600 Hz. It lasts 0.3 s, so the thud at 0.2 s
  // lands under its tail.
  Zap(b, 0, 1, 150, 2, 0.3, Wave::Triangle);
  KickTone thud{120, 60, 0.02, 0.05, 0.15, 1, 0.1f};
  Kick(b, Frames(0.2), 0.5f, thud, rng);
}

void SuccessSound(Buffer& b, Rng&) {
  const FmTone bell{4, 1.5f, 0.2, 0.1f, 0.002, 0.45, 0.15, 0, 0, 0};
  const int notes[] = {72, 76, 79, 84};
  // Notes start 90 ms apart but are held for 300 ms, so they overlap. The last one starts at 0.27
  // s, the same moment as the chord below, and is held longest at full level.
  for (int k = 0; k < 4; ++k) {
    const int at = Frames(0.09 * k);
    const int gate = k == 3 ? Frames(0.8) : Frames(0.3);
    Fm(b, at, gate, static_cast<float>(dsp::MidiHz(notes[k])), k == 3 ? 1.f : 0.8f, bell);
  }
  // Final chord under the top note.
  for (int m : {64, 67, 72}) Fm(b, Frames(0.27), Frames(0.7), static_cast<float>(dsp::MidiHz(m)), 0.35f, bell);
}

}  // namespace

const char* EffectName(EffectKind kind) {
  switch (kind) {
    case EffectKind::Click: return "click";
    case EffectKind::Drop: return "drop";
    case EffectKind::Whoosh: return "whoosh";
    case EffectKind::Stop: return "stop";
    case EffectKind::Success: return "success";
  }
  // Reached only by a value outside the cases. MakeEffect returns before it asks for the name of
  // such a value.
  return "";
}

namespace {

engine::AudioClipRef MakeEffect(EffectKind kind, bool level) {
  // The seed depends only on the kind, so the noise in an effect repeats on each call, and the
  // fixed loudness figure used below stays valid for it.
  Rng rng(0xEFFEC7u + static_cast<uint32_t>(kind));
  double seconds = 0;
  void (*render)(Buffer&, Rng&) = nullptr;
  switch (kind) {
    case EffectKind::Click: seconds = 0.04, render = ClickSound; break;
    case EffectKind::Drop: seconds = 0.25, render = DropSound; break;
    case EffectKind::Whoosh: seconds = 0.55, render = WhooshSound; break;
    case EffectKind::Stop: seconds = 0.4, render = StopSound; break;
    case EffectKind::Success: seconds = 1.4, render = SuccessSound; break;
  }
  // This must precede the table lookup, which uses the kind as an index.
  if (!render) return nullptr;
  Buffer b(Frames(seconds));
  render(b, rng);
  // Target minus the stored loudness of the raw render: a target of -20 and a raw -26 would give
  // +6 dB. Nothing is measured here, so a change to a render function needs its table entry
  // updated too.
  const float db = levels::kEffectLufs - levels::kRawEffectLoudness[static_cast<int>(kind)];
  return Finish(EffectName(kind), b, level ? &db : nullptr);
}

engine::AudioClipRef MakeMenuMusic(bool level) {
  // 120 BPM, 8 bars = 16 s exactly (705600 frames); every voice wraps round the end.
  const Style st{"Pop", 120, 32, 60, false, {3, 2, 1, 0}, true, 0.0, 0x3E9Eu};
  const int frames = Frames(16.0);
  Buffer b(frames, true);
  Timing tm(st, frames);
  Rng rng(0x3E9Eu);
  const int roots[8] = {3, 2, 1, 0, 3, 2, 1, 4};  // Fmaj7 Em7 Dm7 Cmaj7 Fmaj7 Em7 Dm7 G
  // Stacks every second scale degree on the bar's root, then folds each note by octaves into
  // center - 6 up to center + 5. For center 60 that is 54..65, so a 67 becomes 55 and neighbouring
  // chords stay close together.
  auto chord = [&](int bar, int center) {
    std::vector<int> notes;
    for (int tone : {0, 2, 4, 6}) {
      int m = st.Midi(roots[bar] + tone);
      while (m < center - 6) m += 12;
      while (m >= center + 6) m -= 12;
      notes.push_back(m);
    }
    // Folding can break the order, and the arpeggio below counts its notes from the lowest up.
    std::sort(notes.begin(), notes.end());
    return notes;
  };
  auto hz = [](int midi) { return static_cast<float>(dsp::MidiHz(midi)); };
  // A step is 5512.5 frames, so the multiplication comes before the cast: 88200 frames, where
  // truncating first would lose 8.
  const int bar = static_cast<int>(tm.framesPerStep * 16);

  SynthTone pad;
  pad.wave = Wave::Saw, pad.unison = 3, pad.detuneCents = 9, pad.cutoff = 900, pad.q = 0.7f;
  pad.attack = 0.8, pad.sustain = 1, pad.release = 1.2;
  SynthTone bass;
  bass.wave = Wave::Sine, bass.attack = 0.02, bass.sustain = 1, bass.release = 0.3, bass.cutoff = 1000;
  const FmTone keys{1, 0.9f, 0.3, 0.1f, 0.004, 0.7, 0.2, 0.1f, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const int at = tm.Frame(i * 16);
    for (int m : chord(i, 60)) Synth(b, at, bar, hz(m), 0.3f, pad);
    Synth(b, at, bar / 2, hz(st.Midi(roots[i]) - 24), 0.8f, bass);
    // The second half of the bar moves to the chord's fifth, four degrees up, and lets go 0.1 s
    // early to leave room before the next root.
    Synth(b, at + bar / 2, bar / 2 - Frames(0.1), hz(st.Midi(roots[i] + 4) - 24), 0.6f, bass);
    const auto arp = chord(i, 66);
    // Indexes into the four sorted chord notes, one for every second step, so eight entries fill
    // the 16-step bar.
    const int order[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (int k = 0; k < 8; ++k)
      Fm(b, tm.Frame(i * 16 + 2 * k), Frames(0.2), hz(arp[static_cast<size_t>(order[k])]), 0.25f, keys);
  }
  const char* tune =
      "12 - - - - - - - 11 - - - 9 - - - | 11 - - - - - - - 9 - - - 8 - - - | 8 - - - - - - - 7 - - - 5 - - - | "
      "6 - - - - - - - 4 - - - - - - - | 5 - - - 7 - - - 9 - - - 12 - - - | 11 - - - 9 - - - 8 - - - 6 - - - | "
      "8 - - - 7 - - - 5 - - - 3 - - - | 4 - - - 6 - - - 8 - - - 11 - - -";
  const FmTone box{4, 1.2f, 0.25, 0.1f, 0.002, 0.9, 0.3, 0, 0, 0};
  for (const Event& e : Parse(tune, st.steps())) {
    const int at = tm.Frame(e.step);
    // The gate is the difference between two step positions, not a rounded length, so a note ends
    // exactly where its last step does.
    Fm(b, at, tm.Frame(e.step + e.length) - at, hz(st.Midi(e.value)), 0.5f, box);
  }
  // Three steps are 0.375 s. It follows all the voices because it works on the finished mix, and
  // precedes the levelling so the gain covers the repeats.
  Echo(b, static_cast<int>(tm.framesPerStep * 3), 0.35f, 0.3f, 2500);
  // The menu plays it at 0.8: the level is set for what is heard.
  const float db = levels::kMenuLufs - levels::kRawMenuLoudness + 1.9382f;
  // The 1.9382 added above offsets that playback volume: 20 log10(0.8) is -1.9382 dB.
  return Finish(kMenuMusicName, b, level ? &db : nullptr);
}

}  // namespace

engine::AudioClipRef Effect(EffectKind kind) { return MakeEffect(kind, true); }
engine::AudioClipRef EffectUnlevelled(EffectKind kind) { return MakeEffect(kind, false); }
engine::AudioClipRef MenuMusic() { return MakeMenuMusic(true); }
engine::AudioClipRef MenuMusicUnlevelled() { return MakeMenuMusic(false); }

}  // namespace sounds
