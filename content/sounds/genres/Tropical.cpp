// The tropical genre as one record: its groove and its recipe for every other slot.
// Tropical: four on the floor under a dembow snare, marimba and steel drums, a bongo bass.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

void RiserLoop(Ctx& c) {
  const SweepTone up = SweepTone{400, 3.5f, 0.1f, 1.2f, 0, true};
  SweepTone down = up;
  down.fromHz = up.fromHz * 16;
  down.octaves = -3.5f;
  down.rising = false;
  down.tremoloFrames = 0;
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      "d - - - - - - - - - - - . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . . . . . R - - - "
      "| - - - - - - - - - - - - - - - -",
      ". . . . . . . . . . . . . . . . | R - - - - - - - - - - - - - - - | d - - - - - - - . . . . . . . . "
      "| . . . . . . . . R - - - - - - -");
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    Sweep(c.b, at, len, e.vel, e.code == 'd' ? down : up, c.rng);
  }
}

void ScratchLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop(". . . s - . . s - . . s - . . .", ". . . s - . . s - . . c - - - .")
                               : c.Loop(". . . . . . s - - - . . . . . .", ". . . . . . s - - - . . s - s -");
  const float hz = c.Hz(c.st.keyMidi);
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    const bool chop = e.code == 'c';
    Scratch(c.b, at, len, e.vel, hz, chop ? std::max(1, e.length / 2) : e.length, chop, c.rng);
  }
}

void ClapLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop("c . . c . . c . . . c . c . . .", "c . . c . . c . . . c . c . c c")
                               : c.Loop(". . c . . . c . . . . c . . c .", ". . c . . . c . . . . c . c c c");
  const float hz = 1000.f;
  for (const Event& e : c.Events(p)) {
    Clap(c.b, c.At(e.step), e.vel, hz, c.rng);
  }
}

void ZapLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop(". . 4 . . . . . . . 4 . . . 7 .", ". . 4 . . . 7 . . . 4 . 9 . 11 .")
                               : c.Loop(". . . . . . . . . . 7 . . . . .", ". . . . . . . . . . 7 . . 4 . .");
  const double seconds = 0.16;
  const float octaves = 2.f;
  const Wave wave = Wave::Sine;
  for (const Event& e : c.Events(p)) Zap(c.b, c.At(e.step), e.vel, c.ChordHz(e, 0), octaves, seconds, wave);
}

// Leads are written in scale degrees of the key (not chord-relative): a real tune.
void LeadLoop(Ctx& c) {
  const char* p = c.Pick(
      "9 . . 7 . . 5 . 9 . . 7 . . 5 . | 7 . . 5 . . 3 . 7 . . 5 . . 3 . | 9 . . 7 . . 4 . 9 . . 7 . . 4 . "
      "| 8 . . 6 . . 4 . 8 . . 9 . 8 . 6 .",
      "12 . . 9 . . 7 . 9 . . 12 . 9 . . | 10 . . 7 . . 5 . 7 . . 10 . 7 . . | 9 . . 7 . . 4 . 7 . . 9 . "
      "11 . . | 11 . . 8 . . 6 . 4 - - - . . . .");
  SynthTone tone;
  tone.wave = Wave::Triangle, tone.cutoff = 3000, tone.attack = 0.03, tone.decay = 0.2;
  tone.sustain = 0.5f, tone.release = 0.08, tone.vibrato = 0.3f, tone.vibratoDelay = 0.06;
  for (const Event& e : c.Events(p)) {
    const float hz = c.Hz(c.st.Midi(e.value));
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), hz, e.vel, tone);
  }
  const int dotted8th = static_cast<int>(c.tm.framesPerStep * 3);
  Echo(c.b, dotted8th, 0.3f, 0.2f, 3000);
}

void PluckLoop(Ctx& c) {
  const char* p = c.Pick("0 . 4 . 7 . 4 . 2 . 4 . 7 . 4 .", "7 . 4 . 2 . 4 . 0 . 2 . 4 . 7 9");
  for (const Event& e : c.Events(p)) Mallet(c.b, c.At(e.step), c.ChordHz(e, 0), e.vel, 0.18);
}

void ArpLoop(Ctx& c) {
  const char* p = c.Pick("0 . 4 7 . 4 9 . 7 4 . 7 0 . 4 .", "7 . 9 11 . 9 7 . 4 2 . 4 7 . 9 .");

  FmTone steel{1.5f, 2.2f, 0.08, 0.05f, 0.001, 0.35, 0.05, 0, 0, 0};
  for (const Event& e : c.Events(p)) Fm(c.b, c.At(e.step), c.Gate(e, 0.05), c.ChordHz(e, 1), e.vel, steel);
}

void KeysLoop(Ctx& c) {
  SynthTone pad;
  pad.wave = Wave::Saw, pad.unison = 3, pad.detuneCents = 12, pad.cutoff = 1600, pad.attack = 0.2;
  pad.sustain = 1, pad.release = 0.25, pad.q = 0.8f;
  const char* p = c.Pick("c - - - - - - - - - - - - - . .", "c - - - - - - . c - - - - - . .");
  for (const Event& e : c.Events(p))
    for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 2, false))
      Synth(c.b, c.At(e.step), c.Gate(e, pad.release), hz, e.vel * 0.45f, pad);
}

void SubLoop(Ctx& c) {
  const char* p = c.Pick("0 - - - - - - . 0 - - - - - . .", ". . 0 - . . 0 - . . 0 - . . 0 -");
  SynthTone sub;
  sub.wave = Wave::Sine, sub.cutoff = 2000, sub.attack = 0.006, sub.sustain = 1, sub.release = 0.04,
  sub.drive = 0.6f;
  // An octave up, a filtered saw: the harmonics that let a small speaker suggest the sub.
  SynthTone growl;
  growl.wave = Wave::Saw, growl.cutoff = 1400, growl.envCutoff = 1500, growl.cutDecay = 0.08, growl.q = 0.9f;
  growl.attack = 0.004, growl.decay = 0.25, growl.sustain = 0.55f, growl.release = 0.04;
  const int octave = -2;
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step), gate = c.Gate(e, sub.release, 0.9);
    Synth(c.b, at, gate, c.ChordHz(e, octave), e.vel, sub);
    Synth(c.b, at, gate, c.ChordHz(e, octave + 1), e.vel * 0.9f, growl);
  }
}

void SynthBassLoop(Ctx& c) {
  const char* p = "";
  SynthTone t;
  t.wave = Wave::Saw, t.decay = 0.15, t.sustain = 0.5f, t.release = 0.03;
  int octave = -2;
  p = c.Pick(". . 0 . . . 0 . . . 0 . . . 0 .", ". . 0 . . 7 0 . . . 0 . . 7 0 .");
  t.cutoff = 700, t.envCutoff = 900, t.cutDecay = 0.06, t.sub = 0.5f, octave = -1;
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), c.ChordHz(e, octave), e.vel, t);
}

void SlapLoop(Ctx& c) {
  const char* p = c.Pick("0 . . 0 . . 0 . 0 . . 0 . . 4 .", "0 . . 7 . . 0 . 4 . . 7 . . 4 .");
  for (const Event& e : c.Events(p)) Mallet(c.b, c.At(e.step), c.ChordHz(e, -1), e.vel, 0.25);
}

void WobbleLoop(Ctx& c) {
  const float beatHz = static_cast<float>(c.st.tempo / 60);
  SynthTone t;
  t.wave = Wave::Saw, t.unison = 2, t.detuneCents = 12, t.attack = 0.01, t.sustain = 1, t.release = 0.05,
  t.q = 2.5f;
  const char* p = "0 - - - - - - - - - - - - - - .";
  t.cutoff = 2000, t.wobbleOctaves = 2.5f, t.wobbleHz = beatHz * (c.loop ? 3.f : 1.5f);
  for (const Event& e : c.Events(p)) {
    const float hz = c.ChordHz(e, -2);
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.95), hz, e.vel, t);
  }
}

void ChoirLoop(Ctx& c) {
  const char* p = c.Pick(". . c - - - - . . . c - - - - .", "c - - . . . c - - . . . c - - .");
  VoiceTone t;
  t.attack = 0.15, t.release = 0.2, t.vibrato = 0.2f, t.breath = 0.1f, t.detuneCents = 10, t.morph = 1.2;
  const char* vowels = c.Pick("uo", "ou");
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release), c.ChordHzs(e.step, c.st.keyMidi + 2, c.st.sevenths), e.vel,
          vowels, t, c.rng);
}

void AahLoop(Ctx& c) {
  const char* p = c.Pick("2 - - - - - - - 4 - - - 2 - - .", "4 - - - - - - - 7 - - - 4 - - .");
  VoiceTone t;
  t.attack = 0.06, t.release = 0.12, t.vibrato = 0.35f, t.morph = 0.3, t.detuneCents = 5;
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release), {c.ChordHz(e, 0)}, e.vel, "oa", t, c.rng);
}

void HeyLoop(Ctx& c) {
  const char* p = c.Pick(
      ". . . . . . h - . . h - . . . . | . . . . . . h - . . h - . . . . | . . . . . . h - . . h - . . . . "
      "| . . . . . . h - . . y - - - . .",
      ". . h - . . h - . . h - . . . . | . . h - . . h - . . y - - - . . | . . h - . . h - . . h - . . . . "
      "| h - . . h - . . h - . . y - - .");
  VoiceTone t;
  t.attack = 0.01, t.release = 0.06, t.aspirate = 0.05, t.vibrato = 0, t.glideSemis = 2, t.morph = 0.09;
  t.detuneCents = 18, t.breath = 0.15f;
  for (const Event& e : c.Events(p)) {
    const std::vector<float> crowd = {c.ChordHz(e, -1), c.ChordHz(e, -1) * 1.004f,
                                      c.ChordHz(Event{e.step, 1, 4, 0, 0}, -1)};
    VoiceTone tone = t;
    if (e.code == 'y') tone.morph = 0.1, tone.aspirate = 0;
    Voice(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), crowd, e.vel, SyllableVowels(e.code), tone, c.rng);
  }
}

void ChopLoop(Ctx& c) {
  const char* p = c.Pick("7o . . 4i . . 2o . 4e . . 2i . 0o .", "9o . . 7i . . 4o . 7a . . 4i . 2o -");
  VoiceTone t;
  t.attack = 0.005, t.release = 0.02, t.vibrato = 0.1f, t.morph = 0.08, t.formantShift = 1.1f,
  t.detuneCents = 4;
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), {c.ChordHz(e, 1)}, e.vel, SyllableVowels(e.code), t,
          c.rng);
}

}  // namespace

extern const GenreRecord kTropical{
    Genre::Tropical,
    Groove{BeatLoops{"X . . . X . . . X . . . X . . .", "X . . . X . . . X . . . X . . .",
                     "X . . . X . . x, X . . . X . . .", "X . . . X . . . X . . . X . X x"},
           BeatLoops{". . . X . . X . . . . X . . X .", ". . . X . . X . . . . X . . X .",
                     ". . . X . . X . . . . X . . X x,", ". . . X . . X . . . X x X x X x"},
           BeatLoops{". . o s, . . o s, . . o s, . . o s,", ". . o s, . . o s, . . o s, . . o s,",
                     "s s, o s, s s, o s, s s, o s, s s, o s,", "s s, o s, s s, o s, s s, o s, o s o s"},
           BeatLoops{"b . . t . . k . . . b t . . k .", "b . . t . . k . . . b t . . h .",
                     "b t . t . p k . b t . t . p k .", "b . . t . . k . b . p . p p p p"},
           KickTone{140, 50, 0.03, 0.15, 0.35, 1.6f, 0.2f, 0.75f, 380, 0.045, 0.6f},
           SnareTone{330, 0.03, 0.07, 5500, 0.6f}, 0.0, 0.2f, 5000.f, 0.035},
    RiserLoop,
    ScratchLoop,
    ClapLoop,
    ZapLoop,
    LeadLoop,
    PluckLoop,
    ArpLoop,
    KeysLoop,
    SubLoop,
    SynthBassLoop,
    SlapLoop,
    WobbleLoop,
    ChoirLoop,
    AahLoop,
    HeyLoop,
    ChopLoop};

}  // namespace sounds::recipes
