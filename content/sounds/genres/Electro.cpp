// The electro genre as one record: its groove and its recipe for every other slot.
// Electro: machine-tight, half-time kick, acid plucks, a drip bass and a robot choir.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

void RiserLoop(Ctx& c) {
  const float fps = static_cast<float>(c.tm.framesPerStep);
  const SweepTone up = SweepTone{200, 5, 0.5f, 4, fps, true};
  SweepTone down = up;
  down.fromHz = up.fromHz * 16;
  down.octaves = -3.5f;
  down.rising = false;
  down.tremoloFrames = 0;
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      "R - - - - - - - . . . . d - - - | . . . . . . . . . . . . . . . . | R - - - - - - - . . . . d - - - "
      "| . . . . . . . . R - - - - - - -",
      ". . . . R - - - - - - - . . . . | d - - - - - - - . . . . . . . . | . . . . R - - - - - - - . . . . "
      "| R - - - - - - - d - - - - - - -");
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    Sweep(c.b, at, len, e.vel, e.code == 'd' ? down : up, c.rng);
  }
}

void ScratchLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop("s s s s . . . . c - - - - - - -", "s s s s . . s s . . s s c - - -")
                               : c.Loop("c - - - . . . . . . . . s s . .", "c - - - . . . . s s s s . . . .");
  const float hz = c.Hz(c.st.keyMidi);
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    const bool chop = e.code == 'c';
    Scratch(c.b, at, len, e.vel, hz, chop ? std::max(1, e.length / 2) : e.length, chop, c.rng);
  }
}

void ClapLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop(". . c . . . c . . c . . . . c .", ". . c . . . c . . c . . c c c c")
                               : c.Loop(". . . . . . c . . . . . . . c .", ". . . . . . c . . . . . c . c c");
  const float hz = 1600.f;
  for (const Event& e : c.Events(p)) {
    Clap(c.b, c.At(e.step), e.vel, hz, c.rng);
  }
}

void ZapLoop(Ctx& c) {
  const std::string p = c.loop
                            ? c.Loop("0 0 . 7 . . . . 0 0 . 4 . . . .", "0 0 . 7 . . 4 4 . 7 . . 11 9 7 4")
                            : c.Loop("0 . . . . . . . . . . . 7 . 4 .", "0 . . . . . . . . . 4 . 7 . 11 .");
  const double seconds = 0.2;
  const float octaves = 3.f;
  const Wave wave = Wave::Saw;
  for (const Event& e : c.Events(p)) Zap(c.b, c.At(e.step), e.vel, c.ChordHz(e, 0), octaves, seconds, wave);
}

// Leads are written in scale degrees of the key (not chord-relative): a real tune.
void LeadLoop(Ctx& c) {
  const char* p = c.Pick(
      "7 . 4 . 7 . 9 . 8 - 7 - 4 - . . | 7 . 5 . 7 . 9 . 9 - 7 - 5 - . . | 7 . 3 . 7 . 8 . 7 - 5 - 3 - . . "
      "| 6 . 4 . 6 . 8 . 11 - - - 8 - . .",
      "11 - . 9 . 7 . 4 - . 7 . 9 - 8 - | 9 - . 7 . 5 . 2 - . 5 . 7 - 9 - | 10 - . 7 . 5 . 3 - . 5 . 7 - 8 "
      "- | 8 - - - 6 - - - 4 - - - 1 - . .");
  SynthTone tone;
  tone.wave = Wave::Saw, tone.unison = 3, tone.detuneCents = 14;
  tone.cutoff = 1200, tone.envCutoff = 2500, tone.cutDecay = 0.2, tone.q = 2;
  tone.sustain = 0.7f, tone.release = 0.05, tone.drive = 0.5f;
  for (const Event& e : c.Events(p)) {
    const float hz = c.Hz(c.st.Midi(e.value));
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), hz, e.vel, tone);
  }
  const int dotted8th = static_cast<int>(c.tm.framesPerStep * 3);
  Echo(c.b, dotted8th, 0.3f, 0.3f, 3000);
}

void PluckLoop(Ctx& c) {
  SynthTone acid;
  acid.wave = Wave::Saw, acid.cutoff = 250, acid.envCutoff = 3500, acid.cutDecay = 0.1, acid.q = 5;
  acid.decay = 0.15, acid.sustain = 0.2f, acid.release = 0.03, acid.drive = 1;
  const char* p = c.Pick("0 . 0 7 . 0 . 4 0 . 7 . 0 4 . .", "0 7 . 0 4 . 0 . 7 . 0 9 . 7 4 .");
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, acid.release, 0.7), c.ChordHz(e, -1), e.vel, acid);
}

void ArpLoop(Ctx& c) {
  const char* p = c.Pick("0 7 4 7 2 7 4 7 0 7 4 7 2 7 4 7", "7 14 11 14 9 14 11 14 7 14 11 14 9 11 7 4");
  SynthTone tone;
  tone.decay = 0.08, tone.sustain = 0.3f, tone.release = 0.03;
  tone.wave = Wave::Pulse, tone.pulseWidth = 0.25f, tone.cutoff = 1400, tone.envCutoff = 2500, tone.q = 2.5f;
  const int octave = 0;
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.5), c.ChordHz(e, octave), e.vel, tone);
}

void KeysLoop(Ctx& c) {
  const FmTone bell{3.5f, 2.5f, 0.6, 0.2f, 0.002, 0.9, 0.1, 0, 0, 0};
  const char* p = c.Pick("7 . . . . . . . 4 . . . . . . .", "9 . . . 7 . . . 4 . . . 2 . . .");
  for (const Event& e : c.Events(p))
    Fm(c.b, c.At(e.step), c.Gate(e, 0.1, 1) + static_cast<int>(c.tm.framesPerStep * 6), c.ChordHz(e, 1),
       e.vel, bell);
}

void SubLoop(Ctx& c) {
  const char* p = c.Pick("0 - - - - - - - - - 0 - - - . .", "0 - - - - - 0 - - - 0 - - . 7 -");
  SynthTone sub;
  sub.wave = Wave::Sine, sub.cutoff = 2000, sub.attack = 0.006, sub.sustain = 1, sub.release = 0.04,
  sub.drive = 0.6f;
  // An octave up, a filtered saw: the harmonics that let a small speaker suggest the sub.
  SynthTone growl;
  growl.wave = Wave::Saw, growl.cutoff = 1400, growl.envCutoff = 1500, growl.cutDecay = 0.08, growl.q = 0.9f;
  growl.attack = 0.004, growl.decay = 0.25, growl.sustain = 0.55f, growl.release = 0.04;
  const int octave = -1;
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
  p = c.Pick(". 0 0 0 . 0 0 0 . 0 0 0 . 0 0 0", ". 0 0 7 . 0 0 0 . 0 7 0 . 0 0 4");
  t.unison = 2, t.detuneCents = 10, t.cutoff = 350, t.envCutoff = 1200, t.cutDecay = 0.08, t.drive = 1.5f;
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), c.ChordHz(e, octave), e.vel, t);
}

void SlapLoop(Ctx& c) {
  // A drip: a square bass whose resonant filter snaps shut, over a sine an octave down.
  SynthTone drip;
  drip.wave = Wave::Square, drip.sub = 0.7f, drip.cutoff = 260, drip.envCutoff = 2600, drip.cutDecay = 0.05;
  drip.q = 2.2f, drip.decay = 0.18, drip.sustain = 0.45f, drip.release = 0.03;
  const char* p = c.Pick("0 . . . 0 . . 0 - . 0 . . . 7 .", "0 . . 0 - . 0 . . 0 . . 0 - 7 .");
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, drip.release, 0.8), c.ChordHz(e, -1), e.vel, drip);
}

void WobbleLoop(Ctx& c) {
  const float beatHz = static_cast<float>(c.st.tempo / 60);
  SynthTone t;
  t.wave = Wave::Saw, t.unison = 2, t.detuneCents = 12, t.attack = 0.01, t.sustain = 1, t.release = 0.05,
  t.q = 2.5f;
  const char* p = "0 - - - - - - - - - - - - - - .";
  t.unison = 3, t.detuneCents = 25, t.cutoff = 550, t.q = 1, t.drive = 1, t.wobbleOctaves = 1,
  t.wobbleHz = beatHz / 2;
  p = c.Pick("0 - - - - - - - - - - - - - - .", "0 - - - - - - . 0 - - - 7 - - .");
  for (const Event& e : c.Events(p)) {
    const float hz = c.ChordHz(e, -2);
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.95), hz, e.vel, t);
  }
}

void ChoirLoop(Ctx& c) {
  const char* p = c.Pick(". . . . . . . . c - - - - - - .", ". . . . c - - . . . . . c - - .");
  VoiceTone t;
  t.attack = 0.15, t.release = 0.2, t.vibrato = 0.2f, t.breath = 0.1f, t.detuneCents = 10, t.morph = 1.2;
  t.breath = 0.25f, t.formantShift = 0.9f;
  const char* vowels = c.Pick("uo", "ou");
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release), c.ChordHzs(e.step, c.st.keyMidi + 2, c.st.sevenths), e.vel,
          vowels, t, c.rng);
}

void AahLoop(Ctx& c) {
  const char* p = c.Pick("2 - - - - - - - 4 - - - 2 - - .", "4 - - - - - - - 7 - - - 4 - - .");
  VoiceTone t;
  t.attack = 0.06, t.release = 0.12, t.vibrato = 0.35f, t.morph = 0.3, t.detuneCents = 5;
  t.vibrato = 0, t.formantShift = 1.25f, t.breath = 0;  // a machine singing
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release), {c.ChordHz(e, 0)}, e.vel, "oa", t, c.rng);
}

void HeyLoop(Ctx& c) {
  const char* p = c.Pick(
      ". . . . h - . . . . . . h - . . | . . . . h - . . . . . . h - . . | . . . . h - . . . . . . h - . . "
      "| . . . . h - . . h - h - h - . .",
      "h - h - . . . . . . . . . . . . | h - h - . . . . . . . . y - - . | h - h - . . . . . . . . . . . . "
      "| h - h - . . h - h - . . y - - .");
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
}

}  // namespace

extern const GenreRecord kElectro{
    Genre::Electro,
    Groove{BeatLoops{"X . . . . . . x . . X . . . . .", "X . . . . . . x . . X . . x . x",
                     "X . . . . . . x . . X . . . x .", "X . . x . . . x . . X . X . X ."},
           BeatLoops{". . . . . . . . X . . . . . . .", ". . . . . . . . X . . . . . x, x,",
                     ". . . . X . . . . . x, . X . . x,", ". . . . X . . . X . . X . . X X"},
           BeatLoops{"x x, X x, x x, X x, x x, X x, x x, X x,", "x x, X x, x x, X x, x x, X x, x x, X x,",
                     "x x, o x, x x, X x, x x, o x, x x, X x,", "x x, o x, x x, X x, x, x, x x X X X X"},
           BeatLoops{"b . . t k . t . . b b t k . t t", "b . . t k . t . . b b t k . h .",
                     "b t t b k t t . b . b t k t k t", "b t t b k t t . b b b t k k k k"},
           KickTone{190, 44, 0.05, 0.32, 0.7, 2.4f, 0.15f, 0.6f, 520, 0.04, 0.9f},
           SnareTone{220, 0.035, 0.16, 9500, 0.8f}, 0.0, 0.5f, 5000.f, 0.035},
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
