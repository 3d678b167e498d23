#pragma once
// The musical frame of a stage (key, chords, groove) and the little step language the
// patterns are written in. Every sound of a stage plays over the same four chords, one per
// bar, so any mix of them agrees.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "content/sounds/Dsp.h"
#include "content/stages/StageDescription.h"

namespace sounds {

struct Style {
  std::string genre;  // the name of its record
  double tempo;
  int beats;          // per loop
  int keyMidi;        // tonic, around middle C
  bool minor;
  std::array<int, 4> chords;  // chord roots per bar, in scale degrees from the tonic
  bool sevenths;      // chords carry their seventh
  double swing;       // delay of every second 16th, in 16ths
  uint32_t seed;

  int steps() const { return beats * 4; }
  int Chord(int step) const { return chords[static_cast<size_t>((step / 16) % 4)]; }
  // Scale degree (any integer, 7 per octave) to MIDI note.
  int Midi(int degree) const;
};

// The musical frame of a described stage, and of the game's stage 1 to 4 (else stage 1).
Style StyleOf(const stages::Music& music);
Style StyleOf(int stageNumber);

// Where steps (16ths) fall in the loop, swing included.
struct Timing {
  int frames;
  double framesPerStep;
  double swing;
  Timing(const Style& s, int loopFrames);
  double At(double step) const;
  int Frame(double step) const { return static_cast<int>(dsp::Round(At(step))); }
  double Seconds(double steps) const { return steps * framesPerStep / dsp::kSampleRate; }
};

// One note or hit of a pattern.
struct Event {
  int step;
  int length;   // in steps, ties included
  int value;    // scale steps (or degrees), 0 for plain hits
  char code;    // letter of the token, 0 for plain numbers
  float vel;
};

// Step patterns: one whitespace-separated token per 16th; "|" separates bars for the eye.
//   .  rest        -  hold the note before       7  a note (scale steps)     -3  below
//   x  a hit with code 'x'      4o  note 4 with code 'o'
//   suffix ! accent, suffix , soft; an upper-case code is an accent too.
// A pattern shorter than the loop repeats.
std::vector<Event> Parse(std::string_view text, int loopSteps);

// Joins bars: loop made of `body` repeated, with `ending` as its last bar(s).
std::string Bars(std::string_view body, std::string_view ending, int loopSteps);

// MIDI notes of the chord at `step`, each moved by octaves into [center - 6, center + 6).
std::vector<int> ChordNotes(const Style& s, int step, int center, bool withSeventh);
// MIDI note of a chord-relative pattern value.
inline int ChordMidi(const Style& s, int step, int value, int octave) {
  return s.Midi(s.Chord(step) + value) + 12 * octave;
}

}  // namespace sounds
