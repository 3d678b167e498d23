// The tropical genre as one record: its groove and its recipe for every other slot.
// Tropical: four on the floor under a dembow snare, marimba and steel drums, a bongo bass.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

// A bar is sixteen steps, bars are split by |, and a hold may cross the split: in the first
// pattern the R starts on step 12 of bar three and lasts 20 steps, right up to the loop's end.
void RiserLoop(Ctx& c) {
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      "d - - - - - - - - - - - . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . . . . . R - - - "
      "| - - - - - - - - - - - - - - - -",
      ". . . . . . . . . . . . . . . . | R - - - - - - - - - - - - - - - | d - - - - - - - . . . . . . . . "
      "| . . . . . . . . R - - - - - - -");
  Sweeps(c, SweepTone{400, 3.5f, 0.1f, 1.2f, 0, true}, p);
}

// The pitch is taken from the stage's tonic, so the scratches move with the key.
void ScratchLoop(Ctx& c) {
  Scratches(c,
            BeatLoops{". . . . . . s - - - . . . . . .", ". . . . . . s - - - . . s - s -",
                      ". . . s - . . s - . . s - . . .", ". . . s - . . s - . . c - - - ."},
            c.Hz(c.st.keyMidi));
}

// Counting steps from 0, the first two loops meet the groove's snare on 6, 11 and 14 but start on
// 2, a step before its hit on 3. The third plays 0, 3, 6, 10, 12, the son clave.
void ClapLoop(Ctx& c) {
  Claps(c,
        BeatLoops{". . c . . . c . . . . c . . c .", ". . c . . . c . . . . c . c c c",
                  "c . . c . . c . . . c . c . . .", "c . . c . . c . . . c . c . c c"},
        1000.f);
}

// Steps are split at spaces, not per character: the 11 in the last loop is one step, which keeps
// that bar at sixteen.
void ZapLoop(Ctx& c) {
  Zaps(c,
       BeatLoops{". . . . . . . . . . 7 . . . . .", ". . . . . . . . . . 7 . . 4 . .",
                 ". . 4 . . . . . . . 4 . . . 7 .", ". . 4 . . . 7 . . . 4 . 9 . 11 ."},
       0.16, 2.f, Wave::Sine);
}

void LeadLoop(Ctx& c) {
  SynthTone tone;
  tone.wave = Wave::Triangle, tone.cutoff = 3000, tone.attack = 0.03, tone.decay = 0.2;
  tone.sustain = 0.5f, tone.release = 0.08, tone.vibrato = 0.3f, tone.vibratoDelay = 0.06;
  // These degrees count from the tonic and already spell the chords of Beach Party: with 0 as F,
  // bar one's 9 7 5 is A F D (Dm) and bar two's 7 5 3 is F D Bb. Other chord roots in the stage
  // would need another tune.
  const char* p = c.Pick(
      "9 . . 7 . . 5 . 9 . . 7 . . 5 . | 7 . . 5 . . 3 . 7 . . 5 . . 3 . | 9 . . 7 . . 4 . 9 . . 7 . . 4 . "
      "| 8 . . 6 . . 4 . 8 . . 9 . 8 . 6 .",
      "12 . . 9 . . 7 . 9 . . 12 . 9 . . | 10 . . 7 . . 5 . 7 . . 10 . 7 . . | 9 . . 7 . . 4 . 7 . . 9 . "
      "11 . . | 11 . . 8 . . 6 . 4 - - - . . . .");
  Tune(c, p, tone, 0.2f);
}

void PluckLoop(Ctx& c) {
  // Degrees here count from the chord under the step, so one bar serves the whole progression: 0,
  // 2, 4 are root, third and fifth, 7 the octave.
  const char* p = c.Pick("0 . 4 . 7 . 4 . 2 . 4 . 7 . 4 .", "7 . 4 . 2 . 4 . 0 . 2 . 4 . 7 9");
  for (const Event& e : c.Events(p)) Mallet(c.b, c.At(e.step), c.ChordHz(e, 0), e.vel, 0.18);
}

void ArpLoop(Ctx& c) {
  const char* p = c.Pick("0 . 4 7 . 4 9 . 7 4 . 7 0 . 4 .", "7 . 9 11 . 9 7 . 4 2 . 4 7 . 9 .");
  const FmTone steel{1.5f, 2.2f, 0.08, 0.05f, 0.001, 0.35, 0.05, 0, 0, 0};
  for (const Event& e : c.Events(p)) Fm(c.b, c.At(e.step), c.Gate(e, 0.05), c.ChordHz(e, 1), e.vel, steel);
}

void KeysLoop(Ctx& c) {
  SynthTone pad;
  pad.wave = Wave::Saw, pad.unison = 3, pad.detuneCents = 12, pad.cutoff = 1600, pad.attack = 0.2;
  pad.sustain = 1, pad.release = 0.25, pad.q = 0.8f;
  const char* p = c.Pick("c - - - - - - - - - - - - - . .", "c - - - - - - . c - - - - - . .");
  // Every chord note gets its own pad voice, so the velocity is cut to 0.45 to keep the stack from
  // swamping the mix.
  for (const Event& e : c.Events(p))
    for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 2, false))
      Synth(c.b, c.At(e.step), c.Gate(e, pad.release), hz, e.vel * 0.45f, pad);
}

void SubLoop(Ctx& c) {
  // The second pattern leaves steps 0, 4, 8 and 12 to the kick and plays on 2, 6, 10 and 14
  // between them.
  SubBass(c, c.Pick("0 - - - - - - . 0 - - - - - . .", ". . 0 - . . 0 - . . 0 - . . 0 -"), -2);
}

void SynthBassLoop(Ctx& c) {
  SynthTone t = SawBassTone();
  t.cutoff = 700, t.envCutoff = 900, t.cutDecay = 0.06, t.sub = 0.5f;
  Notes(c, c.Pick(". . 0 . . . 0 . . . 0 . . . 0 .", ". . 0 . . 7 0 . . . 0 . . 7 0 ."), t, -1, 0.8);
}

// Hits fall 3, 3 and 2 steps apart across each half bar, played on the same mallet as the pluck,
// an octave lower and with 0.25 in place of 0.18.
void SlapLoop(Ctx& c) {
  const char* p = c.Pick("0 . . 0 . . 0 . 0 . . 0 . . 4 .", "0 . . 7 . . 0 . 4 . . 7 . . 4 .");
  for (const Event& e : c.Events(p)) Mallet(c.b, c.At(e.step), c.ChordHz(e, -1), e.vel, 0.25);
}

void WobbleLoop(Ctx& c) {
  SynthTone t = WobbleTone();
  // The rate follows the tempo so the wobble stays on the beat: at 124 bpm it is 6.2 Hz, three
  // cycles per beat, or 3.1 Hz, three cycles every two beats, when c.loop is zero.
  t.cutoff = 2000, t.wobbleOctaves = 2.5f,
  t.wobbleHz = static_cast<float>(c.st.tempo / 60) * (c.loop ? 3.f : 1.5f);
  Notes(c, "0 - - - - - - - - - - - - - - .", t, -2, 0.95);
}

void ChoirLoop(Ctx& c) {
  Choir(c, c.Pick(". . c - - - - . . . c - - - - .", "c - - . . . c - - . . . c - - ."), ChoirTone());
}

void AahLoop(Ctx& c) { Aahs(c, AahTone()); }

// The phrase needs all four bars: in the first pattern, bar four swaps the second h for a longer y
// that closes the loop.
void HeyLoop(Ctx& c) {
  const char* p = c.Pick(
      ". . . . . . h - . . h - . . . . | . . . . . . h - . . h - . . . . | . . . . . . h - . . h - . . . . "
      "| . . . . . . h - . . y - - - . .",
      ". . h - . . h - . . h - . . . . | . . h - . . h - . . y - - - . . | . . h - . . h - . . h - . . . . "
      "| h - . . h - . . h - . . y - - .");
  Shouts(c, p);
}

void ChopLoop(Ctx& c) {
  Chops(c, c.Pick("7o . . 4i . . 2o . 4e . . 2i . 0o .", "9o . . 7i . . 4o . 7a . . 4i . 2o -"));
}

}  // namespace

// Entries are matched by position: the groove's four loops fill slots 1 to 4, then the functions
// fill 5 to 20. They share one signature, so two swapped lines still compile and just play in the
// wrong slots. A const is local to its file unless marked extern.
extern const GenreRecord kTropical{
    "Tropical",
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
