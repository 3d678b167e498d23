// The pop genre as one record: its groove and its recipe for every other slot.
// Pop: bright and straight; pulse leads, strummed plucks, slap bass, a crew shouting along.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

void RiserLoop(Ctx& c) {
  const SweepTone up = SweepTone{300, 4.5f, 0.25f, 2.5f, 0, true};
  SweepTone down = up;
  down.fromHz = up.fromHz * 16;
  down.octaves = -3.5f;
  down.rising = false;
  down.tremoloFrames = 0;
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      ". . . . . . . . . . . . . . . . | . . . . . . . . R - - - - - - - | . . . . . . . . . . . . . . . . "
      "| R - - - - - - - - - - - - - - -",
      "d - - - - - - - . . . . . . . . | . . . . . . . . . . . . . . . . | R - - - - - - - - - - - - - - - "
      "| - - - - - - - - - - - - - - - -");
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    Sweep(c.b, at, len, e.vel, e.code == 'd' ? down : up, c.rng);
  }
}

void ScratchLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop(". . s - s - . . c - - - . . s -", ". . s - s - . . s - s - s s c -")
                               : c.Loop("s - . . . . s - . . s . s - . .", "s - . . s - . . c - - - - - - .");
  const float hz = c.Hz(c.st.keyMidi);
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    const bool chop = e.code == 'c';
    Scratch(c.b, at, len, e.vel, hz, chop ? std::max(1, e.length / 2) : e.length, chop, c.rng);
  }
}

void ClapLoop(Ctx& c) {
  const std::string p = c.loop ? c.Loop(". . . . c . . c . . . . c . . .", ". . c . c . . c . c . . c c c c")
                               : c.Loop(". . . . c . . . . . . . c . . .", ". . . . c . . . . . . . c . c c");
  const float hz = 1200.f;
  for (const Event& e : c.Events(p)) {
    Clap(c.b, c.At(e.step), e.vel, hz, c.rng);
  }
}

void ZapLoop(Ctx& c) {
  const std::string p = c.loop
                            ? c.Loop("7 . . 4 . . 0 . . . 7 . . . . .", "7 . 4 . 7 . 4 . 0 . 4 . 7 . 11 .")
                            : c.Loop(". . . . . . 4 . . . . . . . 7 .", ". . . . . . 4 . . . 7 . 9 . 11 .");
  const double seconds = 0.12;
  const float octaves = 2.5f;
  const Wave wave = Wave::Square;
  for (const Event& e : c.Events(p)) Zap(c.b, c.At(e.step), e.vel, c.ChordHz(e, 0), octaves, seconds, wave);
}

// Leads are written in scale degrees of the key (not chord-relative): a real tune.
void LeadLoop(Ctx& c) {
  const char* p = c.Pick(
      "4 - . 4 2 - 4 - 7 - . 4 2 - . . | 6 - . 6 4 - 6 - 8 - . 6 4 - . . | 7 - . 7 5 - 7 - 9 - . 7 5 - . . "
      "| 7 - . 5 3 - 5 - 4 - 2 - 1 - . .",
      "9 - 7 - 4 - 7 - 9 - . 11 9 - 7 - | 8 - 6 - 4 - 6 - 8 - . 9 8 - 6 - | 7 - 5 - 2 - 5 - 7 - . 9 7 - 5 "
      "- | 5 - 3 - 5 - 7 - 4 - - - 0 - - .");
  SynthTone tone;
  tone.wave = Wave::Pulse, tone.pulseWidth = 0.3f, tone.unison = 2, tone.detuneCents = 8;
  tone.cutoff = 2200, tone.envCutoff = 3000, tone.cutDecay = 0.15, tone.q = 0.9f;
  tone.decay = 0.3, tone.sustain = 0.6f, tone.release = 0.06, tone.vibrato = 0.2f;
  for (const Event& e : c.Events(p)) {
    const float hz = c.Hz(c.st.Midi(e.value));
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), hz, e.vel, tone);
  }
  const int dotted8th = static_cast<int>(c.tm.framesPerStep * 3);
  Echo(c.b, dotted8th, 0.3f, 0.25f, 3000);
}

void PluckLoop(Ctx& c) {
  const char* p = c.Pick(". . c . . . c . . . c . . c . .", ". . c . . c . . c . . c . . c .");
  for (const Event& e : c.Events(p)) {
    const auto hz = c.ChordHzs(e.step, c.st.keyMidi + 4, false);
    for (size_t k = 0; k < hz.size(); ++k)  // a quick down strum
      Pluck(c.b, c.At(e.step) + static_cast<int>(k) * 300, c.Gate(e, 0.04), hz[k], e.vel * 0.6f, 0.55f, 1.2,
            c.rng);
  }
}

void ArpLoop(Ctx& c) {
  const char* p = c.Pick("0 2 4 7 4 2 0 2 4 7 9 7 4 2 4 7", "7 4 2 0 2 4 7 9 11 9 7 4 2 4 7 4");
  SynthTone tone;
  tone.decay = 0.08, tone.sustain = 0.3f, tone.release = 0.03;
  tone.wave = Wave::Square, tone.cutoff = 3500, tone.envCutoff = 2000, tone.cutDecay = 0.05;
  const int octave = 1;
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.5), c.ChordHz(e, octave), e.vel, tone);
}

void KeysLoop(Ctx& c) {
  const FmTone epiano{1, 1.8f, 0.25, 0.15f, 0.003, 0.5, 0.08, 0.15f, 0, 0};
  const char* p = c.Pick("c - - . . . c - . . c - - . . .", "c - . c - . c - . . c - . c - .");
  for (const Event& e : c.Events(p))
    for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 7, false))
      Fm(c.b, c.At(e.step), c.Gate(e, 0.08), hz, e.vel * 0.5f, epiano);
}

void SubLoop(Ctx& c) {
  const char* p = c.Pick("0 - - - - - 0 - - . 0 - - - . .", "0 - - . 0 - - . 0 - . 0 - - 7 -");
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
  p = c.Pick("0 . 7 . 0 . 7 . 0 . 7 . 0 7 . 7", "0 . 7 . 0 . 7 0 . 0 7 . 4 . 7 .");
  t.cutoff = 500, t.envCutoff = 1500, t.cutDecay = 0.1, t.q = 1.5f;
  for (const Event& e : c.Events(p))
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), c.ChordHz(e, octave), e.vel, t);
}

void SlapLoop(Ctx& c) {
  const FmTone slap{1, 3, 0.05, 0.1f, 0.002, 0.25, 0.03, 0.3f, 0, 0};
  const char* p = c.Pick("0 . . 7 . 0 . . 0 . 7 . . 0 7 .", "0 . 7 . . 0 . 7 0 . . 7 . 0 4 7");
  for (const Event& e : c.Events(p))
    Fm(c.b, c.At(e.step), c.Gate(e, 0.03, 0.8), c.ChordHz(e, -2), e.vel, slap);
}

void WobbleLoop(Ctx& c) {
  const float beatHz = static_cast<float>(c.st.tempo / 60);
  SynthTone t;
  t.wave = Wave::Saw, t.unison = 2, t.detuneCents = 12, t.attack = 0.01, t.sustain = 1, t.release = 0.05,
  t.q = 2.5f;
  const char* p = "0 - - - - - - - - - - - - - - .";
  t.cutoff = 2200, t.wobbleOctaves = 3, t.wobbleHz = beatHz * (c.loop ? 2.f : 1.f);
  for (const Event& e : c.Events(p)) {
    const float hz = c.ChordHz(e, -2);
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.95), hz, e.vel, t);
  }
}

void ChoirLoop(Ctx& c) {
  const char* p = c.Pick("c - - - - - - - - - - - - - - .", "c - - - - - . . c - - - - - . .");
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
      ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . h - . . | . . . . . . . . . . . . . . . . "
      "| . . . . . . . . h - . . h - . .",
      "h - . . . . . . h - . . . . . . | h - . . . . . . h - . . h - . . | h - . . . . . . h - . . . . . . "
      "| h - . . h - . . h - h - y - - .");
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
  const char* p = c.Pick("4o . 4o . 2e 2e . 4a - . 7i . 4o - . .", "7a . 7a . 4e . 2o - 4o . 2e . 0a - - .");
  VoiceTone t;
  t.attack = 0.005, t.release = 0.02, t.vibrato = 0.1f, t.morph = 0.08, t.formantShift = 1.1f,
  t.detuneCents = 4;
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), {c.ChordHz(e, 1)}, e.vel, SyllableVowels(e.code), t,
          c.rng);
}

}  // namespace

extern const GenreRecord kPop{
    Genre::Pop,
    Groove{BeatLoops{"X . . . . . x . X . . . . . . .", "X . . . . . x . X . . x . . x .",
                     "X . . x . . x . X . . . . . x .", "X . . . . . x . X . . . X . x x"},
           BeatLoops{". . . . X . . . . . . . X . . .", ". . . . X . . . . . . . X . . x,",
                     ". . . . X . . . . . . . X . . .", ". . . . X . . . . . X . X x X X"},
           BeatLoops{"x . x . x . x . x . x . x . o .", "x . x . x . x . x . x . x . o .",
                     "X x, x x, X x, x x, X x, x x, X x, o .", "X x, x x, X x, x x, X x X x O . O ."},
           BeatLoops{"b . t . k . t b . b t . k . t .", "b . t . k . t b . b t . k . h .",
                     "b . t t k . t . b b t . k . t t", "b . t . k . b b p . k . k k h ."},
           KickTone{160, 52, 0.035, 0.18, 0.45, 1.5f, 0.25f, 0.7f, 420, 0.04, 0.7f},
           SnareTone{190, 0.05, 0.12, 7000, 0.7f}, 0.0, 0.3f, 5000.f, 0.035},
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
