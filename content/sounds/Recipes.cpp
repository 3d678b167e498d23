#include "content/sounds/Recipes.h"

#include <string>
#include <string_view>

#include "content/sounds/Instruments.h"

namespace sounds {

namespace {

// Frames kept free at the end of a loop: held notes release before the boundary, so any loop
// may follow any other.
constexpr double kSeamRelease = 0.012;

struct Ctx {
  const Style& st;
  Timing tm;
  int loop;
  Buffer& b;
  Rng rng;
  int steps;

  Ctx(const Style& style, int loopIndex, Buffer& buffer, uint32_t seed)
      : st(style), tm(style, buffer.frames()), loop(loopIndex), b(buffer), rng(seed), steps(style.steps()) {}

  Genre genre() const { return st.genre; }
  int At(double step) const { return tm.Frame(step); }
  // Frames a note is held: up to `legato` of its last step, and never past the point where
  // its release would cross the loop end.
  int Gate(const Event& e, double release, double legato = 0.85) const {
    const int start = At(e.step);
    double end = tm.At(e.step + e.length - (1 - legato));
    const double limit = b.frames() - (release + kSeamRelease) * dsp::kSampleRate;
    if (!b.wrap && end > limit) end = limit;
    return std::max(1, static_cast<int>(end) - start);
  }
  float Hz(int midi) const { return static_cast<float>(dsp::MidiHz(midi)); }
  float ChordHz(const Event& e, int octave) const { return Hz(ChordMidi(st, e.step, e.value, octave)); }
  std::vector<float> ChordHzs(int step, int center, bool seventh) const {
    std::vector<float> hz;
    for (int m : ChordNotes(st, step, center, seventh)) hz.push_back(Hz(m));
    return hz;
  }
  std::vector<Event> Events(std::string_view pattern) const { return Parse(pattern, steps); }
  std::string Loop(std::string_view body, std::string_view ending) const { return Bars(body, ending, steps); }
  // One of two texts: loop_1's or loop_2's.
  const char* Pick(const char* first, const char* second) const { return loop ? second : first; }
  double StepSeconds() const { return tm.Seconds(1); }
};

template <class T>
const T& ByGenre(Genre g, const T& pop, const T& electro, const T& tropical, const T& lofi) {
  switch (g) {
    case Genre::Pop: return pop;
    case Genre::Electro: return electro;
    case Genre::Tropical: return tropical;
    case Genre::LoFi: return lofi;
  }
  return pop;
}

// ---- beats ------------------------------------------------------------------------------

// A piece every genre must give: it has no default, so a record that leaves one out does not
// compile.
template <class T>
struct Required {
  constexpr Required(T v) : value(v) {}  // NOLINT: implicit on purpose, for the record's braces
  T value;
};

// A beat part's two loops: each a bar (or more) repeated, with its own ending; the ending of
// the second loop is the fill, so the pattern comes round every two loops.
struct BeatLoops {
  const char* body1;
  const char* end1;
  const char* body2;
  const char* end2;
};

// How a genre grooves: where its kick, snare, hats and mouth percussion fall, and how they
// sound. Hats: 'x' closed, 'o' open, 's' a shaker.
struct Groove {
  Required<BeatLoops> kick;
  Required<BeatLoops> snare;
  Required<BeatLoops> hats;
  Required<BeatLoops> percussion;
  Required<KickTone> kickTone;
  Required<SnareTone> snareTone;
  Required<double> snareLate;  // seconds behind the beat: a lazy snare
  Required<float> hatMetal;
  Required<float> hatHighpass;
  Required<double> hatClosed;  // seconds a closed hat rings
};

// A genre, as one record: the groove of its beats (the other slots' recipes still read the
// genre themselves).
struct GenreRecord {
  Required<Genre> genre;
  Required<Groove> groove;
};

// Each kick keeps a knock and a click above 300 Hz, or a phone would play nothing of it.
constexpr GenreRecord kGenres[] = {
    {Genre::Pop,
     Groove{BeatLoops{"X . . . . . x . X . . . . . . .", "X . . . . . x . X . . x . . x .",
                      "X . . x . . x . X . . . . . x .", "X . . . . . x . X . . . X . x x"},
            BeatLoops{". . . . X . . . . . . . X . . .", ". . . . X . . . . . . . X . . x,",
                      ". . . . X . . . . . . . X . . .", ". . . . X . . . . . X . X x X X"},
            BeatLoops{"x . x . x . x . x . x . x . o .", "x . x . x . x . x . x . x . o .",
                      "X x, x x, X x, x x, X x, x x, X x, o .", "X x, x x, X x, x x, X x X x O . O ."},
            BeatLoops{"b . t . k . t b . b t . k . t .", "b . t . k . t b . b t . k . h .",
                      "b . t t k . t . b b t . k . t t", "b . t . k . b b p . k . k k h ."},
            KickTone{160, 52, 0.035, 0.18, 0.45, 1.5f, 0.25f, 0.7f, 420, 0.04, 0.7f},
            SnareTone{190, 0.05, 0.12, 7000, 0.7f}, 0.0, 0.3f, 5000.f, 0.035}},
    {Genre::Electro,
     Groove{BeatLoops{"X . . . . . . x . . X . . . . .", "X . . . . . . x . . X . . x . x",
                      "X . . . . . . x . . X . . . x .", "X . . x . . . x . . X . X . X ."},
            BeatLoops{". . . . . . . . X . . . . . . .", ". . . . . . . . X . . . . . x, x,",
                      ". . . . X . . . . . x, . X . . x,", ". . . . X . . . X . . X . . X X"},
            BeatLoops{"x x, X x, x x, X x, x x, X x, x x, X x,", "x x, X x, x x, X x, x x, X x, x x, X x,",
                      "x x, o x, x x, X x, x x, o x, x x, X x,", "x x, o x, x x, X x, x, x, x x X X X X"},
            BeatLoops{"b . . t k . t . . b b t k . t t", "b . . t k . t . . b b t k . h .",
                      "b t t b k t t . b . b t k t k t", "b t t b k t t . b b b t k k k k"},
            KickTone{190, 44, 0.05, 0.32, 0.7, 2.4f, 0.15f, 0.6f, 520, 0.04, 0.9f},
            SnareTone{220, 0.035, 0.16, 9500, 0.8f}, 0.0, 0.5f, 5000.f, 0.035}},
    {Genre::Tropical,
     Groove{BeatLoops{"X . . . X . . . X . . . X . . .", "X . . . X . . . X . . . X . . .",
                      "X . . . X . . x, X . . . X . . .", "X . . . X . . . X . . . X . X x"},
            BeatLoops{". . . X . . X . . . . X . . X .", ". . . X . . X . . . . X . . X .",
                      ". . . X . . X . . . . X . . X x,", ". . . X . . X . . . X x X x X x"},
            BeatLoops{". . o s, . . o s, . . o s, . . o s,", ". . o s, . . o s, . . o s, . . o s,",
                      "s s, o s, s s, o s, s s, o s, s s, o s,", "s s, o s, s s, o s, s s, o s, o s o s"},
            BeatLoops{"b . . t . . k . . . b t . . k .", "b . . t . . k . . . b t . . h .",
                      "b t . t . p k . b t . t . p k .", "b . . t . . k . b . p . p p p p"},
            KickTone{140, 50, 0.03, 0.15, 0.35, 1.6f, 0.2f, 0.75f, 380, 0.045, 0.6f},
            SnareTone{330, 0.03, 0.07, 5500, 0.6f}, 0.0, 0.2f, 5000.f, 0.035}},
    {Genre::LoFi,
     Groove{BeatLoops{"X . . . . . . . . . X . . . . .", "X . . . . . . x . . X . . . . .",
                      "X . . . . . . x . . X . . . . .", "X . . . . . . x . x X . . . x ."},
            BeatLoops{". . . . X . . x, . . . . . X . .", ". . . . X . . x, . x, . . . X . .",
                      ". . . . X . . x, . . . . . X . x,", ". . . . X . . x, . . X . . X x X"},
            BeatLoops{"x . . x . . x . x . . x . . x .", "x . . x . . x . x . . x . . x .",
                      "x . . x . . x . x . . x . x x, o .", "x . . x . . x . x . x x, o . o ."},
            BeatLoops{"b . . t p . . t . b t . p . t .", "b . . t p . . t . b t . p . t t",
                      "b . t t p . . t . b . b p . t .", "b . t t p . . t b b . b p p h h"},
            KickTone{110, 47, 0.04, 0.2, 0.45, 1.2f, 0.35f, 0.7f, 340, 0.06, 0.5f},
            SnareTone{180, 0.06, 0.14, 3800, 0.65f}, 0.012, 0.1f, 4000.f, 0.05}},
};

constexpr bool InGenreOrder() {
  for (size_t i = 0; i < std::size(kGenres); ++i)
    if (kGenres[i].genre.value != static_cast<Genre>(i)) return false;
  return true;
}
static_assert(std::size(kGenres) == static_cast<size_t>(stages::kLastGenre) + 1, "every genre needs its record");
static_assert(InGenreOrder(), "the records follow stages::Genre");

const Groove& GrooveOf(const Ctx& c) {
  const auto i = static_cast<size_t>(c.genre());
  return kGenres[i < std::size(kGenres) ? i : 0].groove.value;
}

std::vector<Event> BeatEvents(const Ctx& c, const BeatLoops& l) {
  return c.Events(c.loop ? c.Loop(l.body2, l.end2) : c.Loop(l.body1, l.end1));
}

void KickLoop(Ctx& c) {
  const Groove& g = GrooveOf(c);
  for (const Event& e : BeatEvents(c, g.kick.value)) Kick(c.b, c.At(e.step), e.vel, g.kickTone.value, c.rng);
}

void SnareLoop(Ctx& c) {
  const Groove& g = GrooveOf(c);
  const int late = static_cast<int>(g.snareLate.value * dsp::kSampleRate);
  for (const Event& e : BeatEvents(c, g.snare.value)) Snare(c.b, c.At(e.step) + late, e.vel, g.snareTone.value, c.rng);
}

void HatLoop(Ctx& c) {
  const Groove& g = GrooveOf(c);
  for (const Event& e : BeatEvents(c, g.hats.value)) {
    const int at = c.At(e.step);
    if (e.code == 's') Shaker(c.b, at, e.vel, c.rng);
    else Hat(c.b, at, e.vel * (e.code == 'o' ? 0.8f : 1.f), e.code == 'o' ? 0.16 : g.hatClosed.value, g.hatHighpass.value,
             g.hatMetal.value, c.rng);
  }
}

void MouthLoop(Ctx& c) {
  for (const Event& e : BeatEvents(c, GrooveOf(c).percussion.value)) Mouth(c.b, c.At(e.step), e.vel, e.code, c.rng);
}

// ---- effects ----------------------------------------------------------------------------

void RiserLoop(Ctx& c) {
  const Genre g = c.genre();
  const float fps = static_cast<float>(c.tm.framesPerStep);
  const SweepTone up = ByGenre(g, SweepTone{300, 4.5f, 0.25f, 2.5f, 0, true}, SweepTone{200, 5, 0.5f, 4, fps, true},
                               SweepTone{400, 3.5f, 0.1f, 1.2f, 0, true}, SweepTone{150, 5, 0.6f, 3, 2 * fps, true});
  SweepTone down = up;
  down.fromHz = up.fromHz * 16;
  down.octaves = -3.5f;
  down.rising = false;
  down.tremoloFrames = 0;
  // Where the sweeps rise and fall is each stage's own.
  const char* p = "";
  switch (g) {
    case Genre::Pop:
      p = c.Pick(
          ". . . . . . . . . . . . . . . . | . . . . . . . . R - - - - - - - | . . . . . . . . . . . . . . . . | R - - - - - - - - - - - - - - -",
          "d - - - - - - - . . . . . . . . | . . . . . . . . . . . . . . . . | R - - - - - - - - - - - - - - - | - - - - - - - - - - - - - - - -");
      break;
    case Genre::Electro:
      p = c.Pick(
          "R - - - - - - - . . . . d - - - | . . . . . . . . . . . . . . . . | R - - - - - - - . . . . d - - - | . . . . . . . . R - - - - - - -",
          ". . . . R - - - - - - - . . . . | d - - - - - - - . . . . . . . . | . . . . R - - - - - - - . . . . | R - - - - - - - d - - - - - - -");
      break;
    case Genre::Tropical:
      p = c.Pick(
          "d - - - - - - - - - - - . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . . . . . R - - - | - - - - - - - - - - - - - - - -",
          ". . . . . . . . . . . . . . . . | R - - - - - - - - - - - - - - - | d - - - - - - - . . . . . . . . | . . . . . . . . R - - - - - - -");
      break;
    case Genre::LoFi:
      p = c.Pick(
          ". . . . . . . . R - - - - - - - | - - - - - - - - d - - - - - - - | . . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . .",
          ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . R - - - - - - - | - - - - - - - - d - - - - - - -");
      break;
  }
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    Sweep(c.b, at, len, e.vel, e.code == 'd' ? down : up, c.rng);
  }
}

void ScratchLoop(Ctx& c) {
  std::string p;
  switch (c.genre()) {
    case Genre::Pop:
      p = c.loop ? c.Loop(". . s - s - . . c - - - . . s -", ". . s - s - . . s - s - s s c -")
                 : c.Loop("s - . . . . s - . . s . s - . .", "s - . . s - . . c - - - - - - .");
      break;
    case Genre::Electro:
      p = c.loop ? c.Loop("s s s s . . . . c - - - - - - -", "s s s s . . s s . . s s c - - -")
                 : c.Loop("c - - - . . . . . . . . s s . .", "c - - - . . . . s s s s . . . .");
      break;
    case Genre::Tropical:
      p = c.loop ? c.Loop(". . . s - . . s - . . s - . . .", ". . . s - . . s - . . c - - - .")
                 : c.Loop(". . . . . . s - - - . . . . . .", ". . . . . . s - - - . . s - s -");
      break;
    case Genre::LoFi:
      p = c.loop ? c.Loop("s - - - . . . . . . . . . . . .", "s - - - . . . . . . s - - - . .")
                 : c.Loop(". . . . . . . . s - - - - - - -", ". . . . . . . . c - - - - - - -");
      break;
  }
  const float hz = c.Hz(c.st.keyMidi - (c.genre() == Genre::LoFi ? 12 : 0));
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step);
    const int len = c.At(e.step + e.length) - at;
    const bool chop = e.code == 'c';
    Scratch(c.b, at, len, e.vel, hz, chop ? std::max(1, e.length / 2) : e.length, chop, c.rng);
  }
}

void ClapLoop(Ctx& c) {
  const Genre g = c.genre();
  std::string p;
  switch (g) {
    case Genre::Pop:
      p = c.loop ? c.Loop(". . . . c . . c . . . . c . . .", ". . c . c . . c . c . . c c c c")
                 : c.Loop(". . . . c . . . . . . . c . . .", ". . . . c . . . . . . . c . c c");
      break;
    case Genre::Tropical:  // the clave's three-two, clapped
      p = c.loop ? c.Loop("c . . c . . c . . . c . c . . .", "c . . c . . c . . . c . c . c c")
                 : c.Loop(". . c . . . c . . . . c . . c .", ". . c . . . c . . . . c . c c c");
      break;
    case Genre::Electro:
      p = c.loop ? c.Loop(". . c . . . c . . c . . . . c .", ". . c . . . c . . c . . c c c c")
                 : c.Loop(". . . . . . c . . . . . . . c .", ". . . . . . c . . . . . c . c c");
      break;
    case Genre::LoFi:
      p = c.loop ? c.Loop(". . . . c . . . . . c . c . . .", ". . . . c . . . . . c . c . c .")
                 : c.Loop(". . . . c . . . . . . . c . . .", ". . . . c . . . . . . . c . . c");
      break;
  }
  const float hz = ByGenre(g, 1200.f, 1600.f, 1000.f, 0.f);
  for (const Event& e : c.Events(p)) {
    if (g == Genre::LoFi) Snap(c.b, c.At(e.step), e.vel, c.rng);
    else Clap(c.b, c.At(e.step), e.vel, hz, c.rng);
  }
}

void ZapLoop(Ctx& c) {
  const Genre g = c.genre();
  std::string p;
  switch (g) {
    case Genre::Pop:
      p = c.loop ? c.Loop("7 . . 4 . . 0 . . . 7 . . . . .", "7 . 4 . 7 . 4 . 0 . 4 . 7 . 11 .")
                 : c.Loop(". . . . . . 4 . . . . . . . 7 .", ". . . . . . 4 . . . 7 . 9 . 11 .");
      break;
    case Genre::Electro:
      p = c.loop ? c.Loop("0 0 . 7 . . . . 0 0 . 4 . . . .", "0 0 . 7 . . 4 4 . 7 . . 11 9 7 4")
                 : c.Loop("0 . . . . . . . . . . . 7 . 4 .", "0 . . . . . . . . . 4 . 7 . 11 .");
      break;
    case Genre::Tropical:
      p = c.loop ? c.Loop(". . 4 . . . . . . . 4 . . . 7 .", ". . 4 . . . 7 . . . 4 . 9 . 11 .")
                 : c.Loop(". . . . . . . . . . 7 . . . . .", ". . . . . . . . . . 7 . . 4 . .");
      break;
    case Genre::LoFi:
      p = c.loop ? c.Loop(". . . . . . . . . . . . . 7 4 0", ". . . 4 . . . . . . . . 7 4 0 .")
                 : c.Loop(". . . . . . . . 4 . . . . . . .", ". . . . . . . . 4 . . . . . 7 .");
      break;
  }
  const double seconds = ByGenre(g, 0.12, 0.2, 0.16, 0.1);
  const float octaves = ByGenre(g, 2.5f, 3.f, 2.f, 2.f);
  const Wave wave = ByGenre(g, Wave::Square, Wave::Saw, Wave::Sine, Wave::Pulse);
  for (const Event& e : c.Events(p)) Zap(c.b, c.At(e.step), e.vel, c.ChordHz(e, 0), octaves, seconds, wave);
}

// ---- melodies ---------------------------------------------------------------------------

// Leads are written in scale degrees of the key (not chord-relative): a real tune.
void LeadLoop(Ctx& c) {
  const Genre g = c.genre();
  const char* p = "";
  switch (g) {
    case Genre::Pop:
      p = c.Pick(
          "4 - . 4 2 - 4 - 7 - . 4 2 - . . | 6 - . 6 4 - 6 - 8 - . 6 4 - . . | 7 - . 7 5 - 7 - 9 - . 7 5 - . . | 7 - . 5 3 - 5 - 4 - 2 - 1 - . .",
          "9 - 7 - 4 - 7 - 9 - . 11 9 - 7 - | 8 - 6 - 4 - 6 - 8 - . 9 8 - 6 - | 7 - 5 - 2 - 5 - 7 - . 9 7 - 5 - | 5 - 3 - 5 - 7 - 4 - - - 0 - - .");
      break;
    case Genre::Electro:
      p = c.Pick(
          "7 . 4 . 7 . 9 . 8 - 7 - 4 - . . | 7 . 5 . 7 . 9 . 9 - 7 - 5 - . . | 7 . 3 . 7 . 8 . 7 - 5 - 3 - . . | 6 . 4 . 6 . 8 . 11 - - - 8 - . .",
          "11 - . 9 . 7 . 4 - . 7 . 9 - 8 - | 9 - . 7 . 5 . 2 - . 5 . 7 - 9 - | 10 - . 7 . 5 . 3 - . 5 . 7 - 8 - | 8 - - - 6 - - - 4 - - - 1 - . .");
      break;
    case Genre::Tropical:
      p = c.Pick(
          "9 . . 7 . . 5 . 9 . . 7 . . 5 . | 7 . . 5 . . 3 . 7 . . 5 . . 3 . | 9 . . 7 . . 4 . 9 . . 7 . . 4 . | 8 . . 6 . . 4 . 8 . . 9 . 8 . 6 .",
          "12 . . 9 . . 7 . 9 . . 12 . 9 . . | 10 . . 7 . . 5 . 7 . . 10 . 7 . . | 9 . . 7 . . 4 . 7 . . 9 . 11 . . | 11 . . 8 . . 6 . 4 - - - . . . .");
      break;
    case Genre::LoFi:
      p = c.Pick(
          "4 - - - 2 - 4 - 6 - - - . . . . | 5 - - - 3 - 5 - 7 - - - . . . . | 4 - - - 2 - 4 - 7 - - - 9 - . . | 8 - - - 6 - 4 - 3 - - - . . . .",
          "7 - - 6 - - 4 - 2 - - - 4 - . . | 9 - - 7 - - 5 - 3 - - - 5 - . . | 11 - - 9 - - 7 - 4 - - - 5 - . . | 8 - - - 6 - - - 4 - - - . . . .");
      break;
  }
  SynthTone tone;
  switch (g) {
    case Genre::Pop:
      tone.wave = Wave::Pulse, tone.pulseWidth = 0.3f, tone.unison = 2, tone.detuneCents = 8;
      tone.cutoff = 2200, tone.envCutoff = 3000, tone.cutDecay = 0.15, tone.q = 0.9f;
      tone.decay = 0.3, tone.sustain = 0.6f, tone.release = 0.06, tone.vibrato = 0.2f;
      break;
    case Genre::Electro:
      tone.wave = Wave::Saw, tone.unison = 3, tone.detuneCents = 14;
      tone.cutoff = 1200, tone.envCutoff = 2500, tone.cutDecay = 0.2, tone.q = 2;
      tone.sustain = 0.7f, tone.release = 0.05, tone.drive = 0.5f;
      break;
    case Genre::Tropical:
      tone.wave = Wave::Triangle, tone.cutoff = 3000, tone.attack = 0.03, tone.decay = 0.2;
      tone.sustain = 0.5f, tone.release = 0.08, tone.vibrato = 0.3f, tone.vibratoDelay = 0.06;
      break;
    case Genre::LoFi:
      tone.wave = Wave::Triangle, tone.cutoff = 1800, tone.attack = 0.02, tone.sustain = 0.8f;
      tone.release = 0.1, tone.vibrato = 0.15f, tone.vibratoHz = 4, tone.glide = 0.06;
      break;
  }
  float last = 0;
  for (const Event& e : c.Events(p)) {
    const float hz = c.Hz(c.st.Midi(e.value));
    if (g == Genre::LoFi) tone.glideFromHz = last;  // lazy slides from note to note
    Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), hz, e.vel, tone);
    last = hz;
  }
  const int dotted8th = static_cast<int>(c.tm.framesPerStep * 3);
  Echo(c.b, dotted8th, 0.3f, ByGenre(g, 0.25f, 0.3f, 0.2f, 0.35f), 3000);
}

void PluckLoop(Ctx& c) {
  const Genre g = c.genre();
  switch (g) {
    case Genre::Pop: {
      const char* p = c.Pick(". . c . . . c . . . c . . c . .", ". . c . . c . . c . . c . . c .");
      for (const Event& e : c.Events(p)) {
        const auto hz = c.ChordHzs(e.step, c.st.keyMidi + 4, false);
        for (size_t k = 0; k < hz.size(); ++k)  // a quick down strum
          Pluck(c.b, c.At(e.step) + static_cast<int>(k) * 300, c.Gate(e, 0.04), hz[k], e.vel * 0.6f, 0.55f, 1.2, c.rng);
      }
      break;
    }
    case Genre::Electro: {
      SynthTone acid;
      acid.wave = Wave::Saw, acid.cutoff = 250, acid.envCutoff = 3500, acid.cutDecay = 0.1, acid.q = 5;
      acid.decay = 0.15, acid.sustain = 0.2f, acid.release = 0.03, acid.drive = 1;
      const char* p = c.Pick("0 . 0 7 . 0 . 4 0 . 7 . 0 4 . .", "0 7 . 0 4 . 0 . 7 . 0 9 . 7 4 .");
      for (const Event& e : c.Events(p)) Synth(c.b, c.At(e.step), c.Gate(e, acid.release, 0.7), c.ChordHz(e, -1), e.vel, acid);
      break;
    }
    case Genre::Tropical: {
      const char* p = c.Pick("0 . 4 . 7 . 4 . 2 . 4 . 7 . 4 .", "7 . 4 . 2 . 4 . 0 . 2 . 4 . 7 9");
      for (const Event& e : c.Events(p)) Mallet(c.b, c.At(e.step), c.ChordHz(e, 0), e.vel, 0.18);
      break;
    }
    case Genre::LoFi: {
      const char* p = c.Pick("0 . . 2 . . 4 . . 6 . . 4 . . .", "6 . . 4 . . 2 . . 4 . . 7 . . .");
      for (const Event& e : c.Events(p))
        Pluck(c.b, c.At(e.step), c.Gate(e, 0.04, 1.0) + static_cast<int>(c.tm.framesPerStep), c.ChordHz(e, 0), e.vel, 0.35f, 1.5, c.rng);
      Echo(c.b, static_cast<int>(c.tm.framesPerStep * 3), 0.4f, 0.4f, 2500);
      break;
    }
  }
}

void ArpLoop(Ctx& c) {
  const Genre g = c.genre();
  const char* p = "";
  switch (g) {
    case Genre::Pop: p = c.Pick("0 2 4 7 4 2 0 2 4 7 9 7 4 2 4 7", "7 4 2 0 2 4 7 9 11 9 7 4 2 4 7 4"); break;
    case Genre::Electro: p = c.Pick("0 7 4 7 2 7 4 7 0 7 4 7 2 7 4 7", "7 14 11 14 9 14 11 14 7 14 11 14 9 11 7 4"); break;
    case Genre::Tropical: p = c.Pick("0 . 4 7 . 4 9 . 7 4 . 7 0 . 4 .", "7 . 9 11 . 9 7 . 4 2 . 4 7 . 9 ."); break;
    case Genre::LoFi: p = c.Pick("0 . 2 . 4 . 6 . 7 . 6 . 4 . 2 .", "7 . 6 . 4 . 2 . 4 . 6 . 9 . 7 ."); break;
  }
  if (g == Genre::Tropical) {
    FmTone steel{1.5f, 2.2f, 0.08, 0.05f, 0.001, 0.35, 0.05, 0, 0, 0};
    for (const Event& e : c.Events(p)) Fm(c.b, c.At(e.step), c.Gate(e, 0.05), c.ChordHz(e, 1), e.vel, steel);
    return;
  }
  SynthTone tone;
  tone.decay = 0.08, tone.sustain = 0.3f, tone.release = 0.03;
  switch (g) {
    case Genre::Pop: tone.wave = Wave::Square, tone.cutoff = 3500, tone.envCutoff = 2000, tone.cutDecay = 0.05; break;
    case Genre::Electro: tone.wave = Wave::Pulse, tone.pulseWidth = 0.25f, tone.cutoff = 1400, tone.envCutoff = 2500, tone.q = 2.5f; break;
    default: tone.wave = Wave::Saw, tone.unison = 2, tone.detuneCents = 10, tone.cutoff = 1500, tone.envCutoff = 1500, tone.cutDecay = 0.1; break;
  }
  const int octave = g == Genre::Pop ? 1 : 0;
  for (const Event& e : c.Events(p)) Synth(c.b, c.At(e.step), c.Gate(e, tone.release, 0.5), c.ChordHz(e, octave), e.vel, tone);
  if (g == Genre::LoFi) Echo(c.b, static_cast<int>(c.tm.framesPerStep * 3), 0.35f, 0.35f, 2500);
}

void KeysLoop(Ctx& c) {
  const Genre g = c.genre();
  switch (g) {
    case Genre::Pop: {
      const FmTone epiano{1, 1.8f, 0.25, 0.15f, 0.003, 0.5, 0.08, 0.15f, 0, 0};
      const char* p = c.Pick("c - - . . . c - . . c - - . . .", "c - . c - . c - . . c - . c - .");
      for (const Event& e : c.Events(p))
        for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 7, false)) Fm(c.b, c.At(e.step), c.Gate(e, 0.08), hz, e.vel * 0.5f, epiano);
      break;
    }
    case Genre::Electro: {
      const FmTone bell{3.5f, 2.5f, 0.6, 0.2f, 0.002, 0.9, 0.1, 0, 0, 0};
      const char* p = c.Pick("7 . . . . . . . 4 . . . . . . .", "9 . . . 7 . . . 4 . . . 2 . . .");
      for (const Event& e : c.Events(p)) Fm(c.b, c.At(e.step), c.Gate(e, 0.1, 1) + static_cast<int>(c.tm.framesPerStep * 6), c.ChordHz(e, 1), e.vel, bell);
      break;
    }
    case Genre::Tropical: {
      SynthTone pad;
      pad.wave = Wave::Saw, pad.unison = 3, pad.detuneCents = 12, pad.cutoff = 1600, pad.attack = 0.2;
      pad.sustain = 1, pad.release = 0.25, pad.q = 0.8f;
      const char* p = c.Pick("c - - - - - - - - - - - - - . .", "c - - - - - - . c - - - - - . .");
      for (const Event& e : c.Events(p))
        for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 2, false)) Synth(c.b, c.At(e.step), c.Gate(e, pad.release), hz, e.vel * 0.45f, pad);
      break;
    }
    case Genre::LoFi: {
      const FmTone rhodes{1, 1.2f, 0.4, 0.2f, 0.004, 1.2, 0.12, 0.3f, 4.5f, 0.25f};
      const char* p = c.Pick("c - - - - - - . . . c - - - . .", "c - - - - . . c - - - . c - - .");
      for (const Event& e : c.Events(p))
        for (float hz : c.ChordHzs(e.step, c.st.keyMidi + 3, true)) Fm(c.b, c.At(e.step), c.Gate(e, 0.12), hz, e.vel * 0.45f, rhodes);
      break;
    }
  }
}

// ---- bass -------------------------------------------------------------------------------

void SubLoop(Ctx& c) {
  const Genre g = c.genre();
  const char* p = "";
  switch (g) {
    case Genre::Pop: p = c.Pick("0 - - - - - 0 - - . 0 - - - . .", "0 - - . 0 - - . 0 - . 0 - - 7 -"); break;
    case Genre::Electro: p = c.Pick("0 - - - - - - - - - 0 - - - . .", "0 - - - - - 0 - - - 0 - - . 7 -"); break;
    case Genre::Tropical: p = c.Pick("0 - - - - - - . 0 - - - - - . .", ". . 0 - . . 0 - . . 0 - . . 0 -"); break;
    case Genre::LoFi: p = c.Pick("0 - - - - - - - - - 0 - - . . .", "0 - - - - - - 0 - - 4 - - - 2 -"); break;
  }
  SynthTone sub;
  sub.wave = Wave::Sine, sub.cutoff = 2000, sub.attack = 0.006, sub.sustain = 1, sub.release = 0.04, sub.drive = 0.6f;
  // An octave up, a filtered saw: the harmonics that let a small speaker suggest the sub.
  SynthTone growl;
  growl.wave = Wave::Saw, growl.cutoff = 1400, growl.envCutoff = 1500, growl.cutDecay = 0.08, growl.q = 0.9f;
  growl.attack = 0.004, growl.decay = 0.25, growl.sustain = 0.55f, growl.release = 0.04;
  const int octave = g == Genre::Electro ? -1 : -2;
  for (const Event& e : c.Events(p)) {
    const int at = c.At(e.step), gate = c.Gate(e, sub.release, 0.9);
    Synth(c.b, at, gate, c.ChordHz(e, octave), e.vel, sub);
    Synth(c.b, at, gate, c.ChordHz(e, octave + 1), e.vel * 0.9f, growl);
  }
}

void SynthBassLoop(Ctx& c) {
  const Genre g = c.genre();
  const char* p = "";
  SynthTone t;
  t.wave = Wave::Saw, t.decay = 0.15, t.sustain = 0.5f, t.release = 0.03;
  int octave = -2;
  switch (g) {
    case Genre::Pop:
      p = c.Pick("0 . 7 . 0 . 7 . 0 . 7 . 0 7 . 7", "0 . 7 . 0 . 7 0 . 0 7 . 4 . 7 .");
      t.cutoff = 500, t.envCutoff = 1500, t.cutDecay = 0.1, t.q = 1.5f;
      break;
    case Genre::Electro:
      p = c.Pick(". 0 0 0 . 0 0 0 . 0 0 0 . 0 0 0", ". 0 0 7 . 0 0 0 . 0 7 0 . 0 0 4");
      t.unison = 2, t.detuneCents = 10, t.cutoff = 350, t.envCutoff = 1200, t.cutDecay = 0.08, t.drive = 1.5f;
      break;
    case Genre::Tropical:
      p = c.Pick(". . 0 . . . 0 . . . 0 . . . 0 .", ". . 0 . . 7 0 . . . 0 . . 7 0 .");
      t.cutoff = 700, t.envCutoff = 900, t.cutDecay = 0.06, t.sub = 0.5f, octave = -1;
      break;
    case Genre::LoFi:
      p = c.Pick("0 . 0 . 0 . 0 . 0 . 0 . 0 . 0 .", "0 . 0 . 7 . 0 . 0 . 0 . 7 . 4 .");
      t.cutoff = 600, t.envCutoff = 1000, t.cutDecay = 0.12, t.q = 1.2f;
      break;
  }
  for (const Event& e : c.Events(p)) Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), c.ChordHz(e, octave), e.vel, t);
}

void SlapLoop(Ctx& c) {
  const Genre g = c.genre();
  switch (g) {
    case Genre::Pop: {
      const FmTone slap{1, 3, 0.05, 0.1f, 0.002, 0.25, 0.03, 0.3f, 0, 0};
      const char* p = c.Pick("0 . . 7 . 0 . . 0 . 7 . . 0 7 .", "0 . 7 . . 0 . 7 0 . . 7 . 0 4 7");
      for (const Event& e : c.Events(p)) Fm(c.b, c.At(e.step), c.Gate(e, 0.03, 0.8), c.ChordHz(e, -2), e.vel, slap);
      break;
    }
    case Genre::Electro: {
      // A drip: a square bass whose resonant filter snaps shut, over a sine an octave down.
      SynthTone drip;
      drip.wave = Wave::Square, drip.sub = 0.7f, drip.cutoff = 260, drip.envCutoff = 2600, drip.cutDecay = 0.05;
      drip.q = 2.2f, drip.decay = 0.18, drip.sustain = 0.45f, drip.release = 0.03;
      const char* p = c.Pick("0 . . . 0 . . 0 - . 0 . . . 7 .", "0 . . 0 - . 0 . . 0 . . 0 - 7 .");
      for (const Event& e : c.Events(p)) Synth(c.b, c.At(e.step), c.Gate(e, drip.release, 0.8), c.ChordHz(e, -1), e.vel, drip);
      break;
    }
    case Genre::Tropical: {
      const char* p = c.Pick("0 . . 0 . . 0 . 0 . . 0 . . 4 .", "0 . . 7 . . 0 . 4 . . 7 . . 4 .");
      for (const Event& e : c.Events(p)) Mallet(c.b, c.At(e.step), c.ChordHz(e, -1), e.vel, 0.25);
      break;
    }
    case Genre::LoFi: {
      // A fingered funk bass: a warm pulse with a quick filter pop and a little growl,
      // ghost notes soft.
      SynthTone funk;
      funk.wave = Wave::Pulse, funk.pulseWidth = 0.35f, funk.sub = 0.5f, funk.cutoff = 380, funk.envCutoff = 1400;
      funk.cutDecay = 0.07, funk.q = 1.4f, funk.decay = 0.2, funk.sustain = 0.5f, funk.release = 0.04, funk.drive = 0.6f;
      const char* p = c.Pick("0 . . 0, . . 7 . 0 - 4, . . 2 0, .", "0 . 7, 0 . . 4 . 0 - . 2, . 4 5, .");
      for (const Event& e : c.Events(p)) Synth(c.b, c.At(e.step), c.Gate(e, funk.release, 0.85), c.ChordHz(e, -1), e.vel, funk);
      break;
    }
  }
}

void WobbleLoop(Ctx& c) {
  const Genre g = c.genre();
  const float beatHz = static_cast<float>(c.st.tempo / 60);
  SynthTone t;
  t.wave = Wave::Saw, t.unison = 2, t.detuneCents = 12, t.attack = 0.01, t.sustain = 1, t.release = 0.05, t.q = 2.5f;
  const char* p = "0 - - - - - - - - - - - - - - .";
  switch (g) {
    case Genre::Pop:
      t.cutoff = 2200, t.wobbleOctaves = 3, t.wobbleHz = beatHz * (c.loop ? 2.f : 1.f);
      break;
    case Genre::Electro:
      t.unison = 3, t.detuneCents = 25, t.cutoff = 550, t.q = 1, t.drive = 1, t.wobbleOctaves = 1, t.wobbleHz = beatHz / 2;
      p = c.Pick("0 - - - - - - - - - - - - - - .", "0 - - - - - - . 0 - - - 7 - - .");
      break;
    case Genre::Tropical:
      t.cutoff = 2000, t.wobbleOctaves = 2.5f, t.wobbleHz = beatHz * (c.loop ? 3.f : 1.5f);
      break;
    case Genre::LoFi:
      t.cutoff = 500, t.envCutoff = 600, t.cutDecay = 0.4, t.q = 1.5f, t.glide = 0.08;
      // Lazy slides on the off-beats, where the sub holds the downbeat.
      p = c.Pick(". . 0 - - - . . 4 - - . 2 - - .", ". . 0 - - . 4 - - . 2 - - - 0 .");
      break;
  }
  float last = 0;
  for (const Event& e : c.Events(p)) {
    const float hz = c.ChordHz(e, -2);
    if (g == Genre::LoFi) t.glideFromHz = last;
    Synth(c.b, c.At(e.step), c.Gate(e, t.release, 0.95), hz, e.vel, t);
    last = hz;
  }
}

// ---- voices -----------------------------------------------------------------------------

void ChoirLoop(Ctx& c) {
  const char* p = "";
  switch (c.genre()) {
    case Genre::Pop: p = c.Pick("c - - - - - - - - - - - - - - .", "c - - - - - . . c - - - - - . ."); break;
    case Genre::Electro: p = c.Pick(". . . . . . . . c - - - - - - .", ". . . . c - - . . . . . c - - ."); break;
    case Genre::Tropical: p = c.Pick(". . c - - - - . . . c - - - - .", "c - - . . . c - - . . . c - - ."); break;
    case Genre::LoFi:
      p = c.Pick("c - - - - - - - - - - - - - - - | - - - - - - - - - - - - - - - . | . . . . . . . . . . . . . . . . | c - - - - - - - - - - - - - - .",
                 "c - - - - - - - - - - - - - - - | - - - - - - . . . . . . . . . . | c - - - - - - - - - - - - - - - | - - - - - - . . . . . . . . . .");
      break;
  }
  VoiceTone t;
  t.attack = 0.15, t.release = 0.2, t.vibrato = 0.2f, t.breath = 0.1f, t.detuneCents = 10, t.morph = 1.2;
  if (c.genre() == Genre::Electro) t.breath = 0.25f, t.formantShift = 0.9f;
  const char* vowels = c.Pick("uo", "ou");
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release), c.ChordHzs(e.step, c.st.keyMidi + 2, c.st.sevenths), e.vel, vowels, t, c.rng);
}

void AahLoop(Ctx& c) {
  const char* p = c.Pick("2 - - - - - - - 4 - - - 2 - - .", "4 - - - - - - - 7 - - - 4 - - .");
  VoiceTone t;
  t.attack = 0.06, t.release = 0.12, t.vibrato = 0.35f, t.morph = 0.3, t.detuneCents = 5;
  if (c.genre() == Genre::Electro) t.vibrato = 0, t.formantShift = 1.25f, t.breath = 0;  // a machine singing
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release), {c.ChordHz(e, 0)}, e.vel, "oa", t, c.rng);
}

const char* SyllableVowels(char code) {
  switch (code) {
    case 'h': return "ei";   // hey
    case 'y': return "iea";  // yeah
    case 'o': return "ou";   // oh
    case 'a': return "a";
    case 'e': return "e";
    case 'i': return "i";
    default: return "u";
  }
}

void HeyLoop(Ctx& c) {
  const char* p = "";
  switch (c.genre()) {
    case Genre::Pop:
      p = c.Pick(
          ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . h - . . | . . . . . . . . . . . . . . . . | . . . . . . . . h - . . h - . .",
          "h - . . . . . . h - . . . . . . | h - . . . . . . h - . . h - . . | h - . . . . . . h - . . . . . . | h - . . h - . . h - h - y - - .");
      break;
    case Genre::Electro:
      p = c.Pick(
          ". . . . h - . . . . . . h - . . | . . . . h - . . . . . . h - . . | . . . . h - . . . . . . h - . . | . . . . h - . . h - h - h - . .",
          "h - h - . . . . . . . . . . . . | h - h - . . . . . . . . y - - . | h - h - . . . . . . . . . . . . | h - h - . . h - h - . . y - - .");
      break;
    case Genre::Tropical:
      p = c.Pick(
          ". . . . . . h - . . h - . . . . | . . . . . . h - . . h - . . . . | . . . . . . h - . . h - . . . . | . . . . . . h - . . y - - - . .",
          ". . h - . . h - . . h - . . . . | . . h - . . h - . . y - - - . . | . . h - . . h - . . h - . . . . | h - . . h - . . h - . . y - - .");
      break;
    case Genre::LoFi:
      p = c.Pick(
          ". . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | . . . . . . . . . . y - - - - .",
          ". . . . . . . . . . . . . . . . | y - - - - . . . . . . . . . . . | . . . . . . . . . . . . . . . . | h - . . . . . . . . y - - - - .");
      break;
  }
  VoiceTone t;
  t.attack = 0.01, t.release = 0.06, t.aspirate = 0.05, t.vibrato = 0, t.glideSemis = 2, t.morph = 0.09;
  t.detuneCents = 18, t.breath = 0.15f;
  for (const Event& e : c.Events(p)) {
    const std::vector<float> crowd = {c.ChordHz(e, -1), c.ChordHz(e, -1) * 1.004f, c.ChordHz(Event{e.step, 1, 4, 0, 0}, -1)};
    VoiceTone tone = t;
    if (e.code == 'y') tone.morph = 0.1, tone.aspirate = 0;
    Voice(c.b, c.At(e.step), c.Gate(e, tone.release, 0.9), crowd, e.vel, SyllableVowels(e.code), tone, c.rng);
  }
}

void ChopLoop(Ctx& c) {
  const Genre g = c.genre();
  const char* p = "";
  switch (g) {
    case Genre::Pop: p = c.Pick("4o . 4o . 2e 2e . 4a - . 7i . 4o - . .", "7a . 7a . 4e . 2o - 4o . 2e . 0a - - ."); break;
    case Genre::Tropical: p = c.Pick("7o . . 4i . . 2o . 4e . . 2i . 0o .", "9o . . 7i . . 4o . 7a . . 4i . 2o -"); break;
    default: p = c.Pick("0y - . 2o . 4a - . 7o . . 4e - 2o .", "7y - . 4o . 2a - . 4o . 6e . 4a - ."); break;
  }
  VoiceTone t;
  t.attack = 0.005, t.release = 0.02, t.vibrato = 0.1f, t.morph = 0.08, t.formantShift = 1.1f, t.detuneCents = 4;
  for (const Event& e : c.Events(p))
    Voice(c.b, c.At(e.step), c.Gate(e, t.release, 0.8), {c.ChordHz(e, 1)}, e.vel, SyllableVowels(e.code), t, c.rng);
  if (g == Genre::LoFi) Echo(c.b, static_cast<int>(c.tm.framesPerStep * 3), 0.35f, 0.35f, 2500);
}

// The horror variant's dark performer: a breathing drone on the tonic, a slow heartbeat,
// whispers and a bell cluster (B, C and F: a minor second and a tritone, all in A minor).
void DarkLoop(Ctx& c) {
  SynthTone drone;
  drone.wave = Wave::Saw, drone.unison = 3, drone.detuneCents = 22, drone.cutoff = 320, drone.q = 1.8f;
  drone.attack = 1.0, drone.sustain = 1, drone.release = 0.9, drone.drive = 0.8f;
  drone.wobbleHz = static_cast<float>(c.st.tempo / 60 / 4), drone.wobbleOctaves = 1;
  const std::string twoBars = "0 - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - .";
  for (const Event& e : c.Events(twoBars)) {
    const int at = c.At(e.step), gate = c.Gate(e, drone.release, 1);
    Synth(c.b, at, gate, c.Hz(c.st.keyMidi - 24), 0.9f, drone);
    Synth(c.b, at, gate, c.Hz(c.st.keyMidi - 24) * 1.0066f, 0.6f, drone);  // beating against itself
    Synth(c.b, at, gate, c.Hz(c.st.keyMidi - 17), 0.45f, drone);
  }
  // Heartbeat: lub-dub on the first beat of each bar.
  const KickTone heart{70, 38, 0.03, 0.09, 0.3, 1.2f, 0.05f};
  for (const Event& e : c.Events("X . . x, . . . . . . . . . . . ."))
    Kick(c.b, c.At(e.step), e.vel * 0.8f, heart, c.rng);
  VoiceTone whisper;
  whisper.whisper = true, whisper.attack = 0.25, whisper.release = 0.4, whisper.morph = 0.5, whisper.formantShift = 0.8f;
  const char* whispers = c.Pick(
      ". . . . . . . . w - - - - - - . | . . . . . . . . . . . . . . . . | . . . . . . . . w - - - - - - . | . . . . . . . . . . . . . . . .",
      ". . . . . . . . w - - - - - - . | . . . . w - - - - - - . . . . . | . . . . . . . . w - - - - - - . | w - - - - - . . w - - - - - - .");
  for (const Event& e : c.Events(whispers))
    Voice(c.b, c.At(e.step), c.Gate(e, whisper.release), {100.f}, 0.8f, "uoa", whisper, c.rng);
  const FmTone bell{3.51f, 3.5f, 1.2, 0.15f, 0.002, 1.6, 0.2, 0, 0, 0};
  // Degrees of A minor: 1 = B, 2 = C, 5 = F.
  const char* bells = c.Pick(
      "k . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . . | k . . . . . . . . . . . . . . . | . . . . . . . . . . . . . . . .",
      "k . . . . . . . . . . . . . . . | . . . . . . . . 1 . . . . . . . | k . . . . . . . . . . . . . . . | t . . . . . . . . . . . . . . .");
  for (const Event& e : c.Events(bells)) {
    const int at = c.At(e.step);
    const int gate = c.Gate(Event{e.step, 16, 0, 0, 0}, bell.release, 1);
    std::vector<int> degrees;
    if (e.code == 'k') degrees = {8, 9, 12};  // B C F, an octave up
    else if (e.code == 't') degrees = {8, 12};  // B F
    else degrees = {e.value + 7};
    for (int d : degrees) Fm(c.b, at, gate, c.Hz(c.st.Midi(d)), 0.35f, bell);
  }
}

using Recipe = void (*)(Ctx&);
constexpr Recipe kRecipes[20] = {KickLoop,  SnareLoop, HatLoop,       MouthLoop, RiserLoop, ScratchLoop, ClapLoop,
                                 ZapLoop,   LeadLoop,  PluckLoop,     ArpLoop,   KeysLoop,  SubLoop,     SynthBassLoop,
                                 SlapLoop,  WobbleLoop, ChoirLoop,    AahLoop,   HeyLoop,   ChopLoop};

}  // namespace

dsp::Buffer RenderLoop(const Style& st, int id, bool dark, int loop, int frames) {
  dsp::Buffer b(frames);
  if (id < 1 || id > 20) return b;
  Ctx c(st, loop, b, st.seed * 2654435761u + static_cast<uint32_t>(id * 97 + loop * 7919));
  if (dark) DarkLoop(c);
  else kRecipes[id - 1](c);
  return b;
}

}  // namespace sounds
