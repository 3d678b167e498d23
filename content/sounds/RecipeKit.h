#pragma once
// What a genre's recipes are written with: the loop being rendered (Ctx), the groove of its
// beats, and the record that holds a genre whole.
#include <string>
#include <string_view>
#include <vector>

#include "content/sounds/Instruments.h"
#include "content/sounds/Recipes.h"
#include "content/stages/Required.h"

namespace sounds::recipes {

// Frames kept free at the end of a loop: held notes release before the boundary, so any loop
// may follow any other.
inline constexpr double kSeamRelease = 0.012;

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

using stages::Required;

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
  Required<KickTone> kickTone;  // with a knock and a click above 300 Hz, or a phone plays nothing of it
  Required<SnareTone> snareTone;
  Required<double> snareLate;  // seconds behind the beat: a lazy snare
  Required<float> hatMetal;
  Required<float> hatHighpass;
  Required<double> hatClosed;  // seconds a closed hat rings
};

using Recipe = void (*)(Ctx&);

// A genre, whole: the groove of its four beat slots and the recipe of each other slot, in
// slot order (5 riser ... 20 chop). A record that leaves a slot out does not compile; a genre
// is this record, in a file of its own under genres/, and its line in the list of genres
// (Recipes.cpp).
struct GenreRecord {
  Required<Genre> genre;
  Required<Groove> groove;
  Required<Recipe> riser, scratch, clap, zap;     // effects
  Required<Recipe> lead, pluck, arp, keys;        // melodies
  Required<Recipe> sub, synthBass, slap, wobble;  // bass
  Required<Recipe> choir, aah, hey, chop;         // voices
};

// The vowels a syllable code sings: 'h' hey, 'y' yeah, 'o' oh, 'a', 'e', 'i'; else "u".
inline const char* SyllableVowels(char code) {
  switch (code) {
    case 'h':
      return "ei";  // hey
    case 'y':
      return "iea";  // yeah
    case 'o':
      return "ou";  // oh
    case 'a':
      return "a";
    case 'e':
      return "e";
    case 'i':
      return "i";
    default:
      return "u";
  }
}

}  // namespace sounds::recipes
