#pragma once
// Voices: each adds one note or hit into a buffer, starting at a frame. Lengths are in
// frames, pitches in Hz, tone settings in seconds and Hz.
#include <vector>

#include "content/sounds/Dsp.h"

namespace sounds {

using dsp::Buffer;
using dsp::Rng;

// --- drums -------------------------------------------------------------------------------
struct KickTone {
  float fromHz = 150, toHz = 50;
  double pitchDecay = 0.035, ampDecay = 0.2, length = 0.45;
  float drive = 1.5f;
  float lip = 0.2f;  // beatboxed "b": breath burst at the onset
  // What a phone's speaker still plays: a knock at `knockHz` (decaying over `knockDecay`)
  // and a beater click, both above the body's fundamental.
  float knock = 0, knockHz = 0;
  double knockDecay = 0.03;
  float click = 0;
};
void Kick(Buffer& b, int start, float vel, const KickTone& t, Rng& rng);

struct SnareTone {
  float toneHz = 190;
  double toneDecay = 0.05, noiseDecay = 0.12;
  float noiseLowpass = 7000, noiseMix = 0.7f;
};
void Snare(Buffer& b, int start, float vel, const SnareTone& t, Rng& rng);

// Noise hat; `metal` mixes in a cluster of square partials.
void Hat(Buffer& b, int start, float vel, double decay, float highpass, float metal, Rng& rng);
void Shaker(Buffer& b, int start, float vel, Rng& rng);
void Clap(Buffer& b, int start, float vel, float centerHz, Rng& rng);
void Snap(Buffer& b, int start, float vel, Rng& rng);

// Mouth percussion: 'b' boot, 't' ts, 'k' rim click, 'p' pf snare, 'h' long tss.
void Mouth(Buffer& b, int start, float vel, char sound, Rng& rng);

// --- tone --------------------------------------------------------------------------------
// Plucked string (Karplus-Strong); `bright` 0..1, `sustain` seconds to fade by 60 dB.
void Pluck(Buffer& b, int start, int gate, float hz, float vel, float bright, double sustain, Rng& rng);

struct FmTone {
  float ratio = 1;           // modulator / carrier
  float index = 1.5f;        // peak modulation index (radians)
  double indexDecay = 0.3;   // seconds
  float indexSustain = 0.1f; // share of the index that stays
  double attack = 0.002, decay = 0.6, release = 0.08;
  float sustain = 0.0f;
  float tremoloHz = 0, tremolo = 0;
};
void Fm(Buffer& b, int start, int gate, float hz, float vel, const FmTone& t);

// Two detuned sines an octave apart with a fast decay: mallets.
void Mallet(Buffer& b, int start, float hz, float vel, double decay);

enum class Wave { Saw, Square, Pulse, Sine, Triangle };
struct SynthTone {
  Wave wave = Wave::Saw;
  int unison = 1;          // 1..3 oscillators
  float detuneCents = 0;
  float sub = 0;           // sine an octave below
  float cutoff = 2000, envCutoff = 0;  // Hz added at the onset, decaying
  double cutDecay = 0.2;
  float q = 0.7f;
  double attack = 0.005, decay = 0.3, release = 0.05;
  float sustain = 0.7f;
  float vibrato = 0;       // semitones
  float vibratoHz = 5.5f;
  double vibratoDelay = 0.15;
  float glideFromHz = 0;   // slide into the note from this pitch
  double glide = 0.05;
  float wobbleHz = 0, wobbleOctaves = 0;  // cut-off LFO, in time with the beat
  float drive = 0;         // soft clip after the filter
  float pulseWidth = 0.5f;
};
void Synth(Buffer& b, int start, int gate, float hz, float vel, const SynthTone& t);

// Formant-filtered voice. `vowels` are from 'a','e','i','o','u'; the voice moves through them
// over `morph` seconds. Several pitches sing together (a choir) through one formant bank.
struct VoiceTone {
  double attack = 0.05, release = 0.1;
  float vibrato = 0.25f;  // semitones
  float breath = 0.08f;   // noise in the source
  double aspirate = 0;    // seconds of "h" before the vowel
  float detuneCents = 8;  // each pitch sings with two slightly detuned sources
  double morph = 0.2;
  float glideSemis = 0;   // pitch falls into the note from this far above (shouts)
  float formantShift = 1; // >1 brighter / younger
  bool whisper = false;   // noise only
};
void Voice(Buffer& b, int start, int gate, const std::vector<float>& hz, float vel, const char* vowels,
           const VoiceTone& t, Rng& rng);

// --- effects -----------------------------------------------------------------------------
// Noise (and a tone) sweeping over `octaves` from `fromHz`; negative octaves sweep down.
struct SweepTone {
  float fromHz = 300;
  float octaves = 4;
  float tone = 0.3f;        // share of a saw following the sweep
  float q = 2;
  float tremoloFrames = 0;  // > 0: gate in time, frames per tremolo cycle
  bool rising = true;       // loudness rises (riser) or falls (down sweep)
};
void Sweep(Buffer& b, int start, int length, float vel, const SweepTone& t, Rng& rng);
// A record scratched back and forth `strokes` times; the record holds a tone at `hz`.
void Scratch(Buffer& b, int start, int length, float vel, float hz, int strokes, bool chop, Rng& rng);
// Laser: falls `octaves` to `toHz` in `seconds`.
void Zap(Buffer& b, int start, float vel, float toHz, float octaves, double seconds, Wave wave);

}  // namespace sounds

namespace sounds {
// Feedback echo over a whole clip; on a wrapping buffer the repeats of the end come back at
// the start.
void Echo(Buffer& b, int delayFrames, float feedback, float mix, float toneHz);
}  // namespace sounds
