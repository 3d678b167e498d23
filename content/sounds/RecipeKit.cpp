/*
 * Plays the parts several genres share. Each part has the Ctx parse its pattern into events, turns
 * every event into a start frame, a length and usually a pitch, and has a voice add the result
 * into the loop buffer `c.b`. Parts therefore layer in the order a recipe calls them, while an
 * echo works on the buffer as it stands. Voices that need noise share `c.rng`, so reordering calls
 * can change how a loop sounds. The tone functions return plain values for a genre to adjust
 * before passing them on.
 */
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

// Call it after the notes are written, since it echoes what the buffer holds. The delay is three
// unswung steps: at 6000 frames per step, 18000 frames.
void DottedEcho(Ctx& c, float feedback, float mix, float toneHz) {
  Echo(c.b, static_cast<int>(c.tm.framesPerStep * 3), feedback, mix, toneHz);
}

void Sweeps(Ctx& c, const SweepTone& up, const char* pattern) {
  SweepTone down = up;
  // With `up` at 300 Hz the fall starts at 4800 Hz and, 3.5 octaves lower, ends near 424 Hz, just
  // above where the riser began.
  down.fromHz = up.fromHz * 16;
  down.octaves = -3.5f;
  down.rising = false;
  down.tremoloFrames = 0;
  for (const Event& e : c.Events(pattern)) {
    const int at = c.At(e.step);
    // Subtracting two swung positions, rather than multiplying steps by a fixed length, makes the
    // sweep end exactly where the next step starts.
    const int len = c.At(e.step + e.length) - at;
    Sweep(c.b, at, len, e.vel, e.code == 'd' ? down : up, c.rng);
  }
}

void Scratches(Ctx& c, const BeatLoops& pattern, float hz) {
  for (const Event& e : c.Events(pattern)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    const bool chop = e.code == 'c';
    // A chopped scratch gets half the strokes: four steps give 2 instead of 4. The floor of one
    // covers a single step, where the division gives 0.
    Scratch(c.b, at, len, e.vel, hz, chop ? std::max(1, e.length / 2) : e.length, chop, c.rng);
  }
}

void Claps(Ctx& c, const BeatLoops& pattern, float hz) {
  for (const Event& e : c.Events(pattern)) Clap(c.b, c.At(e.step), e.vel, hz, c.rng);
}

void Zaps(Ctx& c, const BeatLoops& pattern, double seconds, float octaves, Wave wave) {
  for (const Event& e : c.Events(pattern))
    Zap(c.b, c.At(e.step), e.vel, c.ChordHz(e, 0), octaves, seconds, wave);
}

void Tune(Ctx& c, const char* pattern, const SynthTone& tone, float echoMix) {
  for (const Event& e : c.Events(pattern)) {
    const float hz = c.Hz(c.st.Midi(e.value));
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), hz, e.vel, tone);
  }
  DottedEcho(c, 0.3f, echoMix, 3000);
}

void Notes(Ctx& c, const char* pattern, const SynthTone& tone, int octave, double legato) {
  for (const Event& e : c.Events(pattern))
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, legato), c.ChordHz(e, octave), e.vel, tone);
}

void SubBass(Ctx& c, const char* pattern, int octave) {
  SynthTone sub;
  sub.wave = Wave::Sine, sub.cutoff = 2000, sub.attack = 0.006, sub.sustain = 1, sub.release = 0.04,
  sub.drive = 0.6f;
  SynthTone growl;
  growl.wave = Wave::Saw, growl.cutoff = 1400, growl.envCutoff = 1500, growl.cutDecay = 0.08, growl.q = 0.9f;
  growl.attack = 0.004, growl.decay = 0.25, growl.sustain = 0.55f, growl.release = 0.04;
  for (const Event& e : c.Events(pattern)) {
    // One gate serves both layers because their releases are equal. If the growl's were made
    // longer, its tail could pass the loop end that Gate protects.
    const int at = c.At(e.step), gate = c.Gate(e, sub.release, 0.9);
    Synth(c.b, at, gate, c.ChordHz(e, octave), e.vel, sub);
    Synth(c.b, at, gate, c.ChordHz(e, octave + 1), e.vel * 0.9f, growl);
  }
}

SynthTone ArpTone() {
  SynthTone t;
  t.decay = 0.08, t.sustain = 0.3f, t.release = 0.03;
  return t;
}

SynthTone SawBassTone() {
  SynthTone t;
  t.wave = Wave::Saw, t.decay = 0.15, t.sustain = 0.5f, t.release = 0.03;
  return t;
}

SynthTone WobbleTone() {
  SynthTone t;
  t.wave = Wave::Saw, t.unison = 2, t.detuneCents = 12, t.attack = 0.01, t.sustain = 1, t.release = 0.05,
  t.q = 2.5f;
  return t;
}

VoiceTone ChoirTone() {
  VoiceTone t;
  t.attack = 0.15, t.release = 0.2, t.vibrato = 0.2f, t.breath = 0.1f, t.detuneCents = 10, t.morph = 1.2;
  return t;
}

// The pattern gives only rhythm and loudness; event values are ignored. Notes are folded around
// two semitones above the tonic, so with key 57 every chord lies within 53 to 64.
void Choir(Ctx& c, const char* pattern, const VoiceTone& tone) {
  const char* vowels = c.Pick("uo", "ou");
  for (const Event& e : c.Events(pattern))
    Voice(c.b, c.At(e.step), c.Gate(e, tone.release), c.ChordHzs(e.step, c.st.keyMidi + 2, c.st.sevenths),
          e.vel, vowels, tone, c.rng);
}

VoiceTone AahTone() {
  VoiceTone t;
  t.attack = 0.06, t.release = 0.12, t.vibrato = 0.35f, t.morph = 0.3, t.detuneCents = 5;
  return t;
}

void Aahs(Ctx& c, const VoiceTone& tone) {
  // Each text is 16 steps and ends in a rest, which leaves a breath before the bar repeats.
  const char* p = c.Pick("2 - - - - - - - 4 - - - 2 - - .", "4 - - - - - - - 7 - - - 4 - - .");
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, tone.release), {c.ChordHz(e, 0)}, e.vel, "oa", tone, c.rng);
}

void Shouts(Ctx& c, const char* pattern) {
  VoiceTone t;
  t.attack = 0.01, t.release = 0.06, t.aspirate = 0.05, t.vibrato = 0, t.glideSemis = 2, t.morph = 0.09;
  t.detuneCents = 18, t.breath = 0.15f;
  for (const Event& e : c.Events(pattern)) {
    // Three singers: the note, a copy about 7 cents sharp that beats slowly against it, and chord
    // value 4 whatever the event's own value.
    const std::vector<float> crowd = {c.ChordHz(e, -1), c.ChordHz(e, -1) * 1.004f,
                                      c.ChordHz(Event{e.step, 1, 4, 0, 0}, -1)};
    // Copied for each event, so the changes for 'y' (no "h" before the vowel) do not carry into
    // the next shout.
    VoiceTone tone = t;
    if (e.code == 'y') tone.morph = 0.1, tone.aspirate = 0;
    Voice(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), crowd, e.vel, SyllableVowels(e.code), tone, c.rng);
  }
}

void Chops(Ctx& c, const char* pattern) {
  VoiceTone t;
  t.attack = 0.005, t.release = 0.02, t.vibrato = 0.1f, t.morph = 0.08, t.formantShift = 1.1f,
  t.detuneCents = 4;
  for (const Event& e : c.Events(pattern))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), {c.ChordHz(e, 1)}, e.vel, SyllableVowels(e.code), t,
          c.rng);
}

}  // namespace sounds::recipes
