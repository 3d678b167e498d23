// The pop genre as one record: its groove and its recipe for every other slot.
// Pop: bright and straight; pulse leads, strummed plucks, slap bass, a crew shouting along.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

// The first pattern ends on an R that fills its last bar, and the second opens with d at step 0,
// so played in turn the rise is answered across the seam. The second pattern's R runs 32 steps,
// from 32 to the end of bar four.
void RiserLoop(Ctx& c) {
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      ". . . . . . . . . . . . . . . . | . . . . . . . . R - - - - - - - | . . . . . . . . . . . . . . . . "
      "| R - - - - - - - - - - - - - - -",
      "d - - - - - - - . . . . . . . . | . . . . . . . . . . . . . . . . | R - - - - - - - - - - - - - - - "
      "| - - - - - - - - - - - - - - - -");
  Sweeps(c, SweepTone{300, 4.5f, 0.25f, 2.5f, 0, true}, p);
}

void ScratchLoop(Ctx& c) {
  Scratches(c,
            BeatLoops{"s - . . . . s - . . s . s - . .", "s - . . s - . . c - - - - - - .",
                      ". . s - s - . . c - - - . . s -", ". . s - s - . . s - s - s s c -"},
            c.Hz(c.st.keyMidi));
}

// Steps 4 and 12 are clapped in all four patterns, doubling the groove's snare backbeat. The
// fourth pattern fills its last beat with four claps in a row.
void ClapLoop(Ctx& c) {
  Claps(c,
        BeatLoops{". . . . c . . . . . . . c . . .", ". . . . c . . . . . . . c . c c",
                  ". . . . c . . c . . . . c . . .", ". . c . c . . c . c . . c c c c"},
        1200.f);
}

// The second pattern climbs 4, 7, 9, 11 from step 6 onwards: fifth, octave, then the third and
// fifth above it.
void ZapLoop(Ctx& c) {
  Zaps(c,
       BeatLoops{". . . . . . 4 . . . . . . . 7 .", ". . . . . . 4 . . . 7 . 9 . 11 .",
                 "7 . . 4 . . 0 . . . 7 . . . . .", "7 . 4 . 7 . 4 . 0 . 4 . 7 . 11 ."},
       0.12, 2.5f, Wave::Square);
}

// In the first tune, bars one to three share one rhythm and shape at different heights, starting
// on 4, 6 and 7. The fourth bar breaks away and steps down to close the phrase.
void LeadLoop(Ctx& c) {
  SynthTone tone;
  tone.wave = Wave::Pulse, tone.pulseWidth = 0.3f, tone.unison = 2, tone.detuneCents = 8;
  tone.cutoff = 2200, tone.envCutoff = 3000, tone.cutDecay = 0.15, tone.q = 0.9f;
  tone.decay = 0.3, tone.sustain = 0.6f, tone.release = 0.06, tone.vibrato = 0.2f;
  const char* p = c.Pick(
      "4 - . 4 2 - 4 - 7 - . 4 2 - . . | 6 - . 6 4 - 6 - 8 - . 6 4 - . . | 7 - . 7 5 - 7 - 9 - . 7 5 - . . "
      "| 7 - . 5 3 - 5 - 4 - 2 - 1 - . .",
      "9 - 7 - 4 - 7 - 9 - . 11 9 - 7 - | 8 - 6 - 4 - 6 - 8 - . 9 8 - 6 - | 7 - 5 - 2 - 5 - 7 - . 9 7 - 5 "
      "- | 5 - 3 - 5 - 7 - 4 - - - 0 - - .");
  Tune(c, p, tone, 0.25f);
}

void PluckLoop(Ctx& c) {
  const char* p = c.Pick(". . c . . . c . . . c . . c . .", ". . c . . c . . c . . c . . c .");
  for (const Event& e : c.Events(p)) {
    const auto hz = c.ChordHzs(e.step, c.st.keyMidi + 4, false);
    // The strum delays each string by 300 frames, 6.8 ms, so the third note of a triad starts 600
    // frames after the first. The length is the same for all, so later strings also end later.
    // Velocity is cut to 0.6 because the notes add up.
    for (size_t k = 0; k < hz.size(); ++k)  // a quick down strum
      Pluck(c.b, c.At(e.step) + static_cast<int>(k) * 300, c.Gate(e, 0.04), hz[k], e.vel * 0.6f, 0.55f, 1.2,
            c.rng);
  }
}

// Both patterns fill all sixteen steps, so the run has no rests; its shape comes only from the
// rise and fall of the values.
void ArpLoop(Ctx& c) {
  SynthTone tone = ArpTone();
  tone.wave = Wave::Square, tone.cutoff = 3500, tone.envCutoff = 2000, tone.cutDecay = 0.05;
  Notes(c, c.Pick("0 2 4 7 4 2 0 2 4 7 9 7 4 2 4 7", "7 4 2 0 2 4 7 9 11 9 7 4 2 4 7 4"), tone, 1, 0.5);
}

void KeysLoop(Ctx& c) {
  const FmTone epiano{1, 1.8f, 0.25, 0.15f, 0.003, 0.5, 0.08, 0.15f, 0, 0};
  const char* p = c.Pick("c - - . . . c - . . c - - . . .", "c - . c - . c - . . c - . c - .");
  // Plain triads, without the seventh. With a tonic of 60 the centre is 67, which keeps the notes
  // within 61 to 72. That window is exactly one octave, so each chord note has one place in it and
  // chords change without big leaps.
  for (const Event& e : c.Events(p))
    for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 7, false))
      Fm(c.b, c.At(e.step), c.Gate(e, 0.08), hz, e.vel * 0.5f, epiano);
}

// A new digit strikes the note again while a dash holds it: the first pattern gives roots at steps
// 0, 6 and 10, lasting six, three and four steps.
void SubLoop(Ctx& c) {
  SubBass(c, c.Pick("0 - - - - - 0 - - . 0 - - - . .", "0 - - . 0 - - . 0 - . 0 - - 7 -"), -2);
}

// Seven degrees make an octave, so 0 and 7 are the same note in two registers. The first pattern
// starts each beat on the low one and answers with the high one.
void SynthBassLoop(Ctx& c) {
  SynthTone t = SawBassTone();
  t.cutoff = 500, t.envCutoff = 1500, t.cutDecay = 0.1, t.q = 1.5f;
  Notes(c, c.Pick("0 . 7 . 0 . 7 . 0 . 7 . 0 7 . 7", "0 . 7 . 0 . 7 0 . 0 7 . 4 . 7 ."), t, -2, 0.8);
}

void SlapLoop(Ctx& c) {
  const FmTone slap{1, 3, 0.05, 0.1f, 0.002, 0.25, 0.03, 0.3f, 0, 0};
  const char* p = c.Pick("0 . . 7 . 0 . . 0 . 7 . . 0 7 .", "0 . 7 . . 0 . 7 0 . . 7 . 0 4 7");
  // The loop calls Fm directly because this bass is an FmTone, while Notes is given a SynthTone.
  // Each value is added to the chord of its own step, so the one-bar riff follows the harmony.
  for (const Event& e : c.Events(p))
    Fm(c.b, c.At(e.step), c.Gate(e, 0.03, 0.8), c.ChordHz(e, -2), e.vel, slap);
}

void WobbleLoop(Ctx& c) {
  SynthTone t = WobbleTone();
  // Both loops hold the same note, so the rate alone tells them apart: one wobble per beat in loop
  // 0, two in loop 1. At 120 BPM that is 2 Hz, then 4 Hz.
  t.cutoff = 2200, t.wobbleOctaves = 3,
  t.wobbleHz = static_cast<float>(c.st.tempo / 60) * (c.loop ? 2.f : 1.f);
  Notes(c, "0 - - - - - - - - - - - - - - .", t, -2, 0.95);
}

void ChoirLoop(Ctx& c) {
  Choir(c, c.Pick("c - - - - - - - - - - - - - - .", "c - - - - - . . c - - - - - . ."), ChoirTone());
}

void AahLoop(Ctx& c) { Aahs(c, AahTone()); }

// The first pattern is nearly silent, with shouts only at steps 28, 56 and 60. The second shouts
// in every bar and closes on a y held for three steps.
void HeyLoop(Ctx& c) {
  const char* p = c.Pick(
      ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . h - . . | . . . . . . . . . . . . . . . . "
      "| . . . . . . . . h - . . h - . .",
      "h - . . . . . . h - . . . . . . | h - . . . . . . h - . . h - . . | h - . . . . . . h - . . . . . . "
      "| h - . . h - . . h - h - y - - .");
  Shouts(c, p);
}

// "2e 2e" is two separate notes; "2e -" would be one note of two steps.
void ChopLoop(Ctx& c) {
  Chops(c, c.Pick("4o . 4o . 2e 2e . 4a - . 7i . 4o - . .", "7a . 7a . 4e . 2o - 4o . 2e . 0a - - ."));
}

}  // namespace

// Upper-case letters are accents, so "X" and "x" are the same hit at different strength. The snare
// keeps steps 4 and 12 in all four patterns, and the kick leaves step 4 free in all of its own.
// The sixteen functions must stay in slot order.
extern const GenreRecord kPop{
    "Pop",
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
