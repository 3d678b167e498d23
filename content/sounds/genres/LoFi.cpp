// The lo-fi genre as one record: its groove and its recipe for every other slot.
// Lo-fi: lazy and swung, late snare, tape echo on the keys, a fingered funk bass.
#include "content/sounds/RecipeKit.h"

namespace sounds::recipes {

namespace {

// Bar lines are only for the eye, so a hold runs through them. In the first pattern R starts at
// step 8 and lasts sixteen steps, then d takes over at step 24 for eight.
void RiserLoop(Ctx& c) {
  const float fps = static_cast<float>(c.tm.framesPerStep);
  // Where the sweeps rise and fall is each stage's own.
  const char* p = c.Pick(
      ". . . . . . . . R - - - - - - - | - - - - - - - - d - - - - - - - | . . . . . . . . . . . . . . . . "
      "| . . . . . . . . . . . . . . . .",
      ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . R - - - - - - - "
      "| - - - - - - - - d - - - - - - -");
  // The time passed is two 16ths, an eighth note: 11025 frames at 120 BPM.
  Sweeps(c, SweepTone{150, 5, 0.6f, 3, 2 * fps, true}, p);
}

// Twelve semitones below the tonic is one octave down, half the frequency, so these scratches
// sound deeper while staying in key.
void ScratchLoop(Ctx& c) {
  Scratches(c,
            BeatLoops{". . . . . . . . s - - - - - - -", ". . . . . . . . c - - - - - - -",
                      "s - - - . . . . . . . . . . . .", "s - - - . . . . . . s - - - . ."},
            c.Hz(c.st.keyMidi - 12));
}

// Finger snaps where the others clap.
void ClapLoop(Ctx& c) {
  // All four patterns keep snaps on steps 4 and 12. The groove's snare has its late accent at step
  // 13, so the snap comes one 16th before it; moving either changes the lazy feel.
  const BeatLoops p{". . . . c . . . . . . . c . . .", ". . . . c . . . . . . . c . . c",
                    ". . . . c . . . . . c . c . . .", ". . . . c . . . . . c . c . c ."};
  // The letter only marks a hit; step and velocity are what reach Snap. Randomness has to come
  // from c.rng, because the same call must give the same samples on every run.
  for (const Event& e : c.Events(p)) Snap(c.b, c.At(e.step), e.vel, c.rng);
}

void ZapLoop(Ctx& c) {
  Zaps(c,
       BeatLoops{". . . . . . . . 4 . . . . . . .", ". . . . . . . . 4 . . . . . 7 .",
                 ". . . . . . . . . . . . . 7 4 0", ". . . 4 . . . . . . . . 7 4 0 ."},
       0.1, 2.f, Wave::Pulse);
}

// A tune in scale degrees that slides lazily from note to note.
void LeadLoop(Ctx& c) {
  // Values count from the tonic, since Midi is called below without the bar's chord. The tune
  // therefore does not move with the harmony, and each bar has to be written to suit its chord.
  const char* p = c.Pick(
      "4 - - - 2 - 4 - 6 - - - . . . . | 5 - - - 3 - 5 - 7 - - - . . . . | 4 - - - 2 - 4 - 7 - - - 9 - . . "
      "| 8 - - - 6 - 4 - 3 - - - . . . .",
      "7 - - 6 - - 4 - 2 - - - 4 - . . | 9 - - 7 - - 5 - 3 - - - 5 - . . | 11 - - 9 - - 7 - 4 - - - 5 - . "
      ". | 8 - - - 6 - - - 4 - - - . . . .");
  SynthTone tone;
  tone.wave = Wave::Triangle, tone.cutoff = 1800, tone.attack = 0.02, tone.sustain = 0.8f;
  tone.release = 0.1, tone.vibrato = 0.15f, tone.vibratoHz = 4, tone.glide = 0.06;
  // Zero stands for no previous note. Rests do not reset it, so a note after a gap still slides
  // from the last pitch played.
  float last = 0;
  for (const Event& e : c.Events(p)) {
    const float hz = c.Hz(c.st.Midi(e.value));
    tone.glideFromHz = last;
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), hz, e.vel, tone);
    // Stored only after the note is rendered; set any earlier, the note would glide from its own
    // pitch.
    last = hz;
  }
  // The echo works on the whole part, not on single notes, so it comes once, after the last note
  // is in place.
  DottedEcho(c, 0.3f, 0.35f, 3000);
}

void PluckLoop(Ctx& c) {
  const char* p = c.Pick("0 . . 2 . . 4 . . 6 . . 4 . . .", "6 . . 4 . . 2 . . 4 . . 7 . . .");
  // Notes start three 16ths apart and are written one step long; the extra step lets the string
  // ring on. The first pattern's 0, 2, 4, 6 spell the chord's root, third, fifth and seventh.
  for (const Event& e : c.Events(p))
    Pluck(c.b, c.At(e.step), c.Gate(e, 0.04, 1.0) + static_cast<int>(c.tm.framesPerStep), c.ChordHz(e, 0),
          e.vel, 0.35f, 1.5, c.rng);
  DottedEcho(c, 0.4f, 0.4f, 2500);
}

void ArpLoop(Ctx& c) {
  SynthTone tone = ArpTone();
  tone.wave = Wave::Saw, tone.unison = 2, tone.detuneCents = 10, tone.cutoff = 1500, tone.envCutoff = 1500,
  tone.cutDecay = 0.1;
  // Every note sits on an even step. Swing delays only every second 16th, so this part stays
  // straight while the hats around it swing.
  Notes(c, c.Pick("0 . 2 . 4 . 6 . 7 . 6 . 4 . 2 .", "7 . 6 . 4 . 2 . 4 . 6 . 9 . 7 ."), tone, 0, 0.5);
  DottedEcho(c, 0.35f, 0.35f, 2500);
}

void KeysLoop(Ctx& c) {
  const FmTone rhodes{1, 1.2f, 0.4, 0.2f, 0.004, 1.2, 0.12, 0.3f, 4.5f, 0.25f};
  const char* p = c.Pick("c - - - - - - . . . c - - - . .", "c - - - - . . c - - - . c - - .");
  // One event sounds the whole chord, seventh included, so each note is scaled to 0.45 to keep the
  // sum in hand. The centre sets the octave: with a tonic of 60 it is 63, and ChordNotes keeps
  // notes within 57 to 68.
  for (const Event& e : c.Events(p))
    for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 3, true))
      Fm(c.b, c.At(e.step), c.Gate(e, 0.12), hz, e.vel * 0.45f, rhodes);
}

// The first pattern starts its notes at steps 0 and 10, together with the accents of the groove's
// first kick pattern.
void SubLoop(Ctx& c) {
  SubBass(c, c.Pick("0 - - - - - - - - - 0 - - . . .", "0 - - - - - - 0 - - 4 - - - 2 -"), -2);
}

void SynthBassLoop(Ctx& c) {
  SynthTone t = SawBassTone();
  t.cutoff = 600, t.envCutoff = 1000, t.cutDecay = 0.12, t.q = 1.2f;
  Notes(c, c.Pick("0 . 0 . 0 . 0 . 0 . 0 . 0 . 0 .", "0 . 0 . 7 . 0 . 0 . 0 . 7 . 4 ."), t, -2, 0.8);
}

void SlapLoop(Ctx& c) {
  // A fingered funk bass: a warm pulse with a quick filter pop and a little growl,
  // ghost notes soft.
  SynthTone funk;
  // In the patterns below a comma is a suffix of its token: "0," is a soft root. Written with a
  // space before it, it would become a token of its own and shift the steps after it.
  funk.wave = Wave::Pulse, funk.pulseWidth = 0.35f, funk.sub = 0.5f, funk.cutoff = 380, funk.envCutoff = 1400;
  funk.cutDecay = 0.07, funk.q = 1.4f, funk.decay = 0.2, funk.sustain = 0.5f, funk.release = 0.04,
  funk.drive = 0.6f;
  Notes(c, c.Pick("0 . . 0, . . 7 . 0 - 4, . . 2 0, .", "0 . 7, 0 . . 4 . 0 - . 2, . 4 5, ."), funk, -1,
        0.85);
}

void WobbleLoop(Ctx& c) {
  SynthTone t = WobbleTone();
  t.cutoff = 500, t.envCutoff = 600, t.cutDecay = 0.4, t.q = 1.5f, t.glide = 0.08;
  // Lazy slides on the off-beats, where the sub holds the downbeat.
  const char* p = c.Pick(". . 0 - - - . . 4 - - . 2 - - .", ". . 0 - - . 4 - - . 2 - - - 0 .");
  float last = 0;
  // Written out instead of calling Notes because the glide start changes with each note. Unlike
  // the lead, the pitches here count from the bar's chord, so a slide may also cross a chord
  // change.
  for (const Event& e : c.Events(p)) {
    const float hz = c.ChordHz(e, -2);
    t.glideFromHz = last;
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.95), hz, e.vel, t);
    last = hz;
  }
}

// In the first pattern the opening note is held for 31 steps, nearly two bars, and the next enters
// at step 48.
void ChoirLoop(Ctx& c) {
  const char* p = c.Pick(
      "c - - - - - - - - - - - - - - - | - - - - - - - - - - - - - - - . | . . . . . . . . . . . . . . . . "
      "| c - - - - - - - - - - - - - - .",
      "c - - - - - - - - - - - - - - - | - - - - - - . . . . . . . . . . | c - - - - - - - - - - - - - - - "
      "| - - - - - - . . . . . . . . . .");
  Choir(c, p, ChoirTone());
}

void AahLoop(Ctx& c) { Aahs(c, AahTone()); }

// The empty bars are needed: a pattern shorter than the loop repeats, so the last bar alone would
// shout in every bar. The first pattern has a single y, at step 58.
void HeyLoop(Ctx& c) {
  const char* p = c.Pick(
      ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . "
      "| . . . . . . . . . . y - - - - .",
      ". . . . . . . . . . . . . . . . | y - - - - . . . . . . . . . . . | . . . . . . . . . . . . . . . . "
      "| h - . . . . . . . . y - - - - .");
  Shouts(c, p);
}

void ChopLoop(Ctx& c) {
  Chops(c, c.Pick("0y - . 2o . 4a - . 7o . . 4e - 2o .", "7y - . 4o . 2a - . 4o . 6e . 4a - ."));
  // Added after all chops are rendered, so that the echo covers every one of them.
  DottedEcho(c, 0.35f, 0.35f, 2500);
}

}  // namespace

// The functions fill the slots by position, so keep their order when replacing one. Their names
// recur in the other genre files without clashing because each set lives in an unnamed namespace.
extern const GenreRecord kLoFi{
    "LoFi",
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
