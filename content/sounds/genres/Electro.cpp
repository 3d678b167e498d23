// The electro genre as one record: its groove and its recipe for every other slot.
// Electro: machine-tight, half-time kick, acid plucks, a drip bass and a robot choir.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

// A letter starts a sweep and each dash holds it one more 16th, so "R - - - - - - -" lasts eight
// steps. The first pattern has R at steps 0, 32 and 56 and a four-step d at 12 and 44. The bars
// differ, so all four are written out.
void RiserLoop(Ctx& c) {
  // Frames in one 16th, which ties this sweep setting to the tempo: at 120 BPM a 16th is 0.125 s,
  // or 5512.5 frames.
  const float fps = static_cast<float>(c.tm.framesPerStep);
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      "R - - - - - - - . . . . d - - - | . . . . . . . . . . . . . . . . | R - - - - - - - . . . . d - - - "
      "| . . . . . . . . R - - - - - - -",
      ". . . . R - - - - - - - . . . . | d - - - - - - - . . . . . . . . | . . . . R - - - - - - - . . . . "
      "| R - - - - - - - d - - - - - - -");
  Sweeps(c, SweepTone{200, 5, 0.5f, 4, fps, true}, p);
}

// The pitch handed over is the stage's tonic, so the scratches follow the key when a stage changes
// it.
void ScratchLoop(Ctx& c) {
  Scratches(c,
            BeatLoops{"c - - - . . . . . . . . s s . .", "c - - - . . . . s s s s . . . .",
                      "s s s s . . . . c - - - - - - -", "s s s s . . s s . . s s c - - -"},
            c.Hz(c.st.keyMidi));
}

// The claps avoid step 8, where the groove's first two snare patterns hit. The first pattern puts
// them at steps 6 and 14 instead, so the two parts answer each other.
void ClapLoop(Ctx& c) {
  Claps(c,
        BeatLoops{". . . . . . c . . . . . . . c .", ". . . . . . c . . . . . c . c c",
                  ". . c . . . c . . c . . . . c .", ". . c . . . c . . c . . c c c c"},
        1600.f);
}

// Values are scale steps, seven to the octave. The second pattern climbs 0, 4, 7, 11: root, fifth,
// octave and the fifth above it.
void ZapLoop(Ctx& c) {
  Zaps(c,
       BeatLoops{"0 . . . . . . . . . . . 7 . 4 .", "0 . . . . . . . . . 4 . 7 . 11 .",
                 "0 0 . 7 . . . . 0 0 . 4 . . . .", "0 0 . 7 . . 4 4 . 7 . . 11 9 7 4"},
       0.2, 3.f, Wave::Saw);
}

void LeadLoop(Ctx& c) {
  SynthTone tone;
  tone.wave = Wave::Saw, tone.unison = 3, tone.detuneCents = 14;
  tone.cutoff = 1200, tone.envCutoff = 2500, tone.cutDecay = 0.2, tone.q = 2;
  tone.sustain = 0.7f, tone.release = 0.05, tone.drive = 0.5f;
  const char* p = c.Pick(
      "7 . 4 . 7 . 9 . 8 - 7 - 4 - . . | 7 . 5 . 7 . 9 . 9 - 7 - 5 - . . | 7 . 3 . 7 . 8 . 7 - 5 - 3 - . . "
      "| 6 . 4 . 6 . 8 . 11 - - - 8 - . .",
      "11 - . 9 . 7 . 4 - . 7 . 9 - 8 - | 9 - . 7 . 5 . 2 - . 5 . 7 - 9 - | 10 - . 7 . 5 . 3 - . 5 . 7 - 8 "
      "- | 8 - - - 6 - - - 4 - - - 1 - . .");
  Tune(c, p, tone, 0.3f);
}

// These one-bar patterns repeat to fill the loop, since Parse starts a short pattern again.
void PluckLoop(Ctx& c) {
  SynthTone acid;
  acid.wave = Wave::Saw, acid.cutoff = 250, acid.envCutoff = 3500, acid.cutDecay = 0.1, acid.q = 5;
  acid.decay = 0.15, acid.sustain = 0.2f, acid.release = 0.03, acid.drive = 1;
  Notes(c, c.Pick("0 . 0 7 . 0 . 4 0 . 7 . 0 4 . .", "0 7 . 0 4 . 0 . 7 . 0 9 . 7 4 ."), acid, -1, 0.7);
}

// ArpTone() is copied into a local, so the changes below stay in this genre. The second pattern is
// the first moved up seven degrees, one octave, until its last three notes fall 11, 7, 4.
void ArpLoop(Ctx& c) {
  SynthTone tone = ArpTone();
  tone.wave = Wave::Pulse, tone.pulseWidth = 0.25f, tone.cutoff = 1400, tone.envCutoff = 2500, tone.q = 2.5f;
  Notes(c, c.Pick("0 7 4 7 2 7 4 7 0 7 4 7 2 7 4 7", "7 14 11 14 9 14 11 14 7 14 11 14 9 11 7 4"), tone, 0,
        0.5);
}

void KeysLoop(Ctx& c) {
  const FmTone bell{3.5f, 2.5f, 0.6, 0.2f, 0.002, 0.9, 0.1, 0, 0, 0};
  const char* p = c.Pick("7 . . . . . . . 4 . . . . . . .", "9 . . . 7 . . . 4 . . . 2 . . .");
  // Each note is written one step long, so six more steps are added to let the bell ring. At 120
  // BPM that is 33075 frames, 0.75 s. In the second pattern notes start four steps apart, so they
  // overlap.
  for (const Event& e : c.Events(p))
    Fm(c.b, c.At(e.step), c.Gate(e, 0.1, 1) + static_cast<int>(c.tm.framesPerStep * 6), c.ChordHz(e, 1),
       e.vel, bell);
}

// The first pattern strikes at steps 0 and 10, the accented hits of the groove's first kick
// pattern. Move one and the other should follow.
void SubLoop(Ctx& c) {
  SubBass(c, c.Pick("0 - - - - - - - - - 0 - - - . .", "0 - - - - - 0 - - - 0 - - . 7 -"), -1);
}

// The first 16th of each beat is a rest in both patterns, which leaves the downbeat to the kick.
void SynthBassLoop(Ctx& c) {
  SynthTone t = SawBassTone();
  t.unison = 2, t.detuneCents = 10, t.cutoff = 350, t.envCutoff = 1200, t.cutDecay = 0.08, t.drive = 1.5f;
  Notes(c, c.Pick(". 0 0 0 . 0 0 0 . 0 0 0 . 0 0 0", ". 0 0 7 . 0 0 0 . 0 7 0 . 0 0 4"), t, -2, 0.8);
}

void SlapLoop(Ctx& c) {
  // A drip: a square bass whose resonant filter snaps shut, over a sine an octave down.
  SynthTone drip;
  // The first pattern lands on the kick's steps 0, 7 and 10 and adds 4 and 14. "0 -" at step 7 is
  // one note of two steps, not two notes.
  drip.wave = Wave::Square, drip.sub = 0.7f, drip.cutoff = 260, drip.envCutoff = 2600, drip.cutDecay = 0.05;
  drip.q = 2.2f, drip.decay = 0.18, drip.sustain = 0.45f, drip.release = 0.03;
  Notes(c, c.Pick("0 . . . 0 . . 0 - . 0 . . . 7 .", "0 . . 0 - . 0 . . 0 . . 0 - 7 ."), drip, -1, 0.8);
}

void WobbleLoop(Ctx& c) {
  SynthTone t = WobbleTone();
  // The wobble rate comes from the tempo: half a cycle per beat, so one cycle takes two beats and
  // a bar holds two. At 120 BPM that is 1 Hz. A fixed rate would drift against the beat.
  t.unison = 3, t.detuneCents = 25, t.cutoff = 550, t.q = 1, t.drive = 1, t.wobbleOctaves = 1,
  t.wobbleHz = static_cast<float>(c.st.tempo / 60) / 2;
  Notes(c, c.Pick("0 - - - - - - - - - - - - - - .", "0 - - - - - - . 0 - - - 7 - - ."), t, -2, 0.95);
}

void ChoirLoop(Ctx& c) {
  VoiceTone t = ChoirTone();
  t.breath = 0.25f, t.formantShift = 0.9f;
  Choir(c, c.Pick(". . . . . . . . c - - - - - - .", ". . . . c - - . . . . . c - - ."), t);
}

void AahLoop(Ctx& c) {
  VoiceTone t = AahTone();
  t.vibrato = 0, t.formantShift = 1.25f, t.breath = 0;  // a machine singing
  Aahs(c, t);
}

// In the first pattern the shouts fall on steps 4 and 12 of a bar, either side of the half-time
// snare at 8. Its fourth bar adds 8 and 10 as a fill.
void HeyLoop(Ctx& c) {
  const char* p = c.Pick(
      ". . . . h - . . . . . . h - . . | . . . . h - . . . . . . h - . . | . . . . h - . . . . . . h - . . "
      "| . . . . h - . . h - h - h - . .",
      "h - h - . . . . . . . . . . . . | h - h - . . . . . . . . y - - . | h - h - . . . . . . . . . . . . "
      "| h - h - . . h - h - . . y - - .");
  Shouts(c, p);
}

// A token joins a scale step and a letter: "4a -" becomes one event with value 4, code 'a' and
// length 2.
void ChopLoop(Ctx& c) {
  Chops(c, c.Pick("0y - . 2o . 4a - . 7o . . 4e - 2o .", "7y - . 4o . 2a - . 4o . 6e . 4a - ."));
}

}  // namespace

// A const at namespace scope is private to its file unless declared extern. The sixteen functions
// share one signature and are matched by position, so swapping two still compiles but plays the
// wrong sound in both slots. Style::genre names a record by the string in front.
extern const GenreRecord kElectro{
    "Electro",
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
