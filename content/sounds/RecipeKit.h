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

// A part's two loops: each a bar (or more) repeated, with its own ending. In a beat part the
// ending of the second loop is the fill, so the pattern comes round every two loops.
struct BeatLoops {
  const char* body1;
  const char* end1;
  const char* body2;
  const char* end2;
};

struct Ctx {
  const Style& st;
  Timing tm;
  int loop;
  Buffer& b;
  Rng rng;
  int steps;

  Ctx(const Style& style, int loopIndex, Buffer& buffer, uint32_t seed)
      : st(style), tm(style, buffer.frames()), loop(loopIndex), b(buffer), rng(seed), steps(style.steps()) {}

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
  // The events of this loop's half of `l`.
  std::vector<Event> Events(const BeatLoops& l) const {
    return Events(loop ? Loop(l.body2, l.end2) : Loop(l.body1, l.end1));
  }
  // One of two texts: loop_1's or loop_2's.
  const char* Pick(const char* first, const char* second) const { return loop ? second : first; }
  double StepSeconds() const { return tm.Seconds(1); }
};

using stages::Required;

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

// A genre, whole: its name (what a stage description gives), the groove of its four beat
// slots and the recipe of each other slot, in slot order (5 riser ... 20 chop). A record that
// leaves a slot out does not compile. A genre is this record, named k<File>, in a file of its
// own under genres/: the build lists every file there.
struct GenreRecord {
  Required<const char*> name;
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

// ---- parts several genres play alike; each genre gives what is its own (patterns, tones)

// A dotted-eighth echo over the whole loop.
void DottedEcho(Ctx& c, float feedback, float mix, float toneHz);
// Sweeps rising ('R') from `up` and falling ('d') from four octaves above it.
void Sweeps(Ctx& c, const SweepTone& up, const char* pattern);
// Scratches ('s') and chopped scratches ('c') around `hz`.
void Scratches(Ctx& c, const BeatLoops& pattern, float hz);
void Claps(Ctx& c, const BeatLoops& pattern, float hz);
void Zaps(Ctx& c, const BeatLoops& pattern, double seconds, float octaves, Wave wave);
// A tune in scale degrees of the key (not chord-relative), with a dotted-eighth echo.
void Tune(Ctx& c, const char* pattern, const SynthTone& tone, float echoMix);
// One synth note per event on the chord, `octave` octaves from it, held for `legato` of its
// last step.
void Notes(Ctx& c, const char* pattern, const SynthTone& tone, int octave, double legato);
// A sine sub and, an octave up, a filtered saw: the harmonics that let a small speaker
// suggest the sub.
void SubBass(Ctx& c, const char* pattern, int octave);
// The tones each genre's arpeggio, synth bass and wobble start from.
SynthTone ArpTone();
SynthTone SawBassTone();
SynthTone WobbleTone();
// Sustained chords sung on "uo" (loop_2 "ou").
VoiceTone ChoirTone();
void Choir(Ctx& c, const char* pattern, const VoiceTone& tone);
// Long sung "oa" notes on the third and fifth of the chord.
VoiceTone AahTone();
void Aahs(Ctx& c, const VoiceTone& tone);
// A crew shouting syllables (see SyllableVowels) on the chord.
void Shouts(Ctx& c, const char* pattern);
// Short sung syllables, one vowel each.
void Chops(Ctx& c, const char* pattern);

}  // namespace sounds::recipes
