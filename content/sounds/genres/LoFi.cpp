// The lo-fi genre as one record: its groove and its recipe for every other slot.
// Lo-fi: lazy and swung, late snare, tape echo on the keys, a fingered funk bass.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

void RiserLoop(Ctx& c) {
  const float fps = static_cast<float>(c.tm.framesPerStep);
  const SweepTone up = SweepTone{150, 5, 0.6f, 3, 2 * fps, true};
  SweepTone down = up;
  down.fromHz = up.fromHz * 16;
  down.octaves = -3.5f;
  down.rising = false;
  down.tremoloFrames = 0;
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      ". . . . . . . . R - - - - - - - | - - - - - - - - d - - - - - - - | . . . . . . . . . . . . . . . . "
      "| . . . . . . . . . . . . . . . .",
      ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . R - - - - - - - "
      "| - - - - - - - - d - - - - - - -");
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    Sweep(c.b, at, len, e.vel, e.code == 'd' ? down : up, c.rng);
  }
}

void ScratchLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop("s - - - . . . . . . . . . . . .", "s - - - . . . . . . s - - - . .")
                               : c.Loop(". . . . . . . . s - - - - - - -", ". . . . . . . . c - - - - - - -");
  const float hz = c.Hz(c.st.keyMidi - 12);
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    const bool chop = e.code == 'c';
    Scratch(c.b, at, len, e.vel, hz, chop ? std::max(1, e.length / 2) : e.length, chop, c.rng);
  }
}

void ClapLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop(". . . . c . . . . . c . c . . .", ". . . . c . . . . . c . c . c .")
                               : c.Loop(". . . . c . . . . . . . c . . .", ". . . . c . . . . . . . c . . c");
  for (const Event& e : c.Events(p)) {
    Snap(c.b, c.At(e.step), e.vel, c.rng);
  }
}

void ZapLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop(". . . . . . . . . . . . . 7 4 0", ". . . 4 . . . . . . . . 7 4 0 .")
                               : c.Loop(". . . . . . . . 4 . . . . . . .", ". . . . . . . . 4 . . . . . 7 .");
  const double seconds = 0.1;
  const float octaves = 2.f;
  const Wave wave = Wave::Pulse;
  for (const Event& e : c.Events(p)) Zap(c.b, c.At(e.step), e.vel, c.ChordHz(e, 0), octaves, seconds, wave);
}

// Leads are written in scale degrees of the key (not chord-relative): a real tune.
void LeadLoop(Ctx& c) {
  const char* p = c.Pick(
      "4 - - - 2 - 4 - 6 - - - . . . . | 5 - - - 3 - 5 - 7 - - - . . . . | 4 - - - 2 - 4 - 7 - - - 9 - . . "
      "| 8 - - - 6 - 4 - 3 - - - . . . .",
      "7 - - 6 - - 4 - 2 - - - 4 - . . | 9 - - 7 - - 5 - 3 - - - 5 - . . | 11 - - 9 - - 7 - 4 - - - 5 - . "
      ". | 8 - - - 6 - - - 4 - - - . . . .");
  SynthTone tone;
  tone.wave = Wave::Triangle, tone.cutoff = 1800, tone.attack = 0.02, tone.sustain = 0.8f;
  tone.release = 0.1, tone.vibrato = 0.15f, tone.vibratoHz = 4, tone.glide = 0.06;
  float last = 0;
  for (const Event& e : c.Events(p)) {
    const float hz = c.Hz(c.st.Midi(e.value));
    tone.glideFromHz = last;  // lazy slides from note to note
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), hz, e.vel, tone);
    last = hz;
  }
  const int dotted8th = static_cast<int>(c.tm.framesPerStep * 3);
  Echo(c.b, dotted8th, 0.3f, 0.35f, 3000);
}

void PluckLoop(Ctx& c) {
  const char* p = c.Pick("0 . . 2 . . 4 . . 6 . . 4 . . .", "6 . . 4 . . 2 . . 4 . . 7 . . .");
  for (const Event& e : c.Events(p))
    Pluck(c.b, c.At(e.step), c.Gate(e, 0.04, 1.0) + static_cast<int>(c.tm.framesPerStep), c.ChordHz(e, 0),
          e.vel, 0.35f, 1.5, c.rng);
  Echo(c.b, static_cast<int>(c.tm.framesPerStep * 3), 0.4f, 0.4f, 2500);
}

void ArpLoop(Ctx& c) {
  const char* p = c.Pick("0 . 2 . 4 . 6 . 7 . 6 . 4 . 2 .", "7 . 6 . 4 . 2 . 4 . 6 . 9 . 7 .");
  SynthTone tone;
  tone.decay = 0.08, tone.sustain = 0.3f, tone.release = 0.03;
  tone.wave = Wave::Saw, tone.unison = 2, tone.detuneCents = 10, tone.cutoff = 1500, tone.envCutoff = 1500,
  tone.cutDecay = 0.1;
  const int octave = 0;
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.5), c.ChordHz(e, octave), e.vel, tone);
  Echo(c.b, static_cast<int>(c.tm.framesPerStep * 3), 0.35f, 0.35f, 2500);
}

void KeysLoop(Ctx& c) {
  const FmTone rhodes{1, 1.2f, 0.4, 0.2f, 0.004, 1.2, 0.12, 0.3f, 4.5f, 0.25f};
  const char* p = c.Pick("c - - - - - - . . . c - - - . .", "c - - - - . . c - - - . c - - .");
  for (const Event& e : c.Events(p))
    for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 3, true))
      Fm(c.b, c.At(e.step), c.Gate(e, 0.12), hz, e.vel * 0.45f, rhodes);
}

void SubLoop(Ctx& c) {
  const char* p = c.Pick("0 - - - - - - - - - 0 - - . . .", "0 - - - - - - 0 - - 4 - - - 2 -");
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
  p = c.Pick("0 . 0 . 0 . 0 . 0 . 0 . 0 . 0 .", "0 . 0 . 7 . 0 . 0 . 0 . 7 . 4 .");
  t.cutoff = 600, t.envCutoff = 1000, t.cutDecay = 0.12, t.q = 1.2f;
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), c.ChordHz(e, octave), e.vel, t);
}

void SlapLoop(Ctx& c) {
  // A fingered funk bass: a warm pulse with a quick filter pop and a little growl,
  // ghost notes soft.
  SynthTone funk;
  funk.wave = Wave::Pulse, funk.pulseWidth = 0.35f, funk.sub = 0.5f, funk.cutoff = 380, funk.envCutoff = 1400;
  funk.cutDecay = 0.07, funk.q = 1.4f, funk.decay = 0.2, funk.sustain = 0.5f, funk.release = 0.04,
  funk.drive = 0.6f;
  const char* p = c.Pick("0 . . 0, . . 7 . 0 - 4, . . 2 0, .", "0 . 7, 0 . . 4 . 0 - . 2, . 4 5, .");
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, funk.release, 0.85), c.ChordHz(e, -1), e.vel, funk);
}

void WobbleLoop(Ctx& c) {
  SynthTone t;
  t.wave = Wave::Saw, t.unison = 2, t.detuneCents = 12, t.attack = 0.01, t.sustain = 1, t.release = 0.05,
  t.q = 2.5f;
  const char* p = "0 - - - - - - - - - - - - - - .";
  t.cutoff = 500, t.envCutoff = 600, t.cutDecay = 0.4, t.q = 1.5f, t.glide = 0.08;
  // Lazy slides on the off-beats, where the sub holds the downbeat.
  p = c.Pick(". . 0 - - - . . 4 - - . 2 - - .", ". . 0 - - . 4 - - . 2 - - - 0 .");
  float last = 0;
  for (const Event& e : c.Events(p)) {
    const float hz = c.ChordHz(e, -2);
    t.glideFromHz = last;
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.95), hz, e.vel, t);
    last = hz;
  }
}

void ChoirLoop(Ctx& c) {
  const char* p = c.Pick(
      "c - - - - - - - - - - - - - - - | - - - - - - - - - - - - - - - . | . . . . . . . . . . . . . . . . "
      "| c - - - - - - - - - - - - - - .",
      "c - - - - - - - - - - - - - - - | - - - - - - . . . . . . . . . . | c - - - - - - - - - - - - - - - "
      "| - - - - - - . . . . . . . . . .");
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
      ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . "
      "| . . . . . . . . . . y - - - - .",
      ". . . . . . . . . . . . . . . . | y - - - - . . . . . . . . . . . | . . . . . . . . . . . . . . . . "
      "| h - . . . . . . . . y - - - - .");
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
  const char* p = c.Pick("0y - . 2o . 4a - . 7o . . 4e - 2o .", "7y - . 4o . 2a - . 4o . 6e . 4a - .");
  VoiceTone t;
  t.attack = 0.005, t.release = 0.02, t.vibrato = 0.1f, t.morph = 0.08, t.formantShift = 1.1f,
  t.detuneCents = 4;
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), {c.ChordHz(e, 1)}, e.vel, SyllableVowels(e.code), t,
          c.rng);
  Echo(c.b, static_cast<int>(c.tm.framesPerStep * 3), 0.35f, 0.35f, 2500);
}

}  // namespace

extern const GenreRecord kLoFi{
    Genre::LoFi,
    Groove{BeatLoops{"X . . . . . . . . . X . . . . .", "X . . . . . . x . . X . . . . .",
                     "X . . . . . . x . . X . . . . .", "X . . . . . . x . x X . . . x ."},
           BeatLoops{". . . . X . . x, . . . . . X . .", ". . . . X . . x, . x, . . . X . .",
                     ". . . . X . . x, . . . . . X . x,", ". . . . X . . x, . . X . . X x X"},
           BeatLoops{"x . . x . . x . x . . x . . x .", "x . . x . . x . x . . x . . x .",
                     "x . . x . . x . x . . x . x x, o .", "x . . x . . x . x . x x, o . o ."},
           BeatLoops{"b . . t p . . t . b t . p . t .", "b . . t p . . t . b t . p . t t",
                     "b . t t p . . t . b . b p . t .", "b . t t p . . t b b . b p p h h"},
           KickTone{110, 47, 0.04, 0.2, 0.45, 1.2f, 0.35f, 0.7f, 340, 0.06, 0.5f},
           SnareTone{180, 0.06, 0.14, 3800, 0.65f}, 0.012, 0.1f, 4000.f, 0.05},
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
