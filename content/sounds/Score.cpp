/*
 * Turns a stage's music settings and pattern text into pitches, frame positions and events. A
 * Style supplies the key, scale and chords, and a Timing spreads its steps over the loop's frames
 * with swing. Bars joins a repeated body and an ending into one text, which Parse reads into
 * events and repeats to fill the loop. Steps stay whole numbers in the events; swing enters only
 * when Timing converts them to frames.
 */
#include "content/sounds/Score.h"

#include <algorithm>
#include <cctype>

namespace sounds {

namespace {
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

}  // namespace

Style StyleOf(const stages::Music& m) {
  return {m.genre, m.tempo, m.beats, m.keyMidi, m.minor, m.chords, m.sevenths, m.swing, m.seed};
}

// Stage numbers count from 1, and one out of range gets the first stage's style. The stage list
// must not be empty.
Style StyleOf(int stageNumber) {
  const auto& all = stages::GameStages();
  const auto count = static_cast<int>(all.size());
  return StyleOf(all[static_cast<size_t>(stageNumber >= 1 && stageNumber <= count ? stageNumber - 1 : 0)].music);
}

int Style::Midi(int degree) const {
  // Rounds down for negative degrees too, which keeps the index within 0..6. Degree -1 gives
  // octave -1 and index 6: in a minor key at 57 that is 57 - 12 + 10 = 55.
  const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const int index = degree - 7 * octave;
  return keyMidi + 12 * octave + (minor ? kMinor : kMajor)[index];
}

Timing::Timing(const Style& s, int loopFrames)
    : frames(loopFrames), framesPerStep(static_cast<double>(loopFrames) / s.steps()), swing(s.swing) {}

double Timing::At(double step) const {
  // Pairs of 16ths: the first is stretched by the swing, the second shrunk to match.
  const double pair = std::floor(step / 2);
  const double f = step - 2 * pair;
  // With swing 0.2, step 1 falls at 1.2 and step 1.5 at 1.6, while even steps stay put. Fractional
  // steps are bent the same way, so note ends follow the swing.
  const double t = f <= 1 ? f * (1 + swing) : (1 + swing) + (f - 1) * (1 - swing);
  return (2 * pair + t) * framesPerStep;
}

namespace {
// The views point into `text`, which must outlive them. A "|" standing alone is dropped and takes
// no step.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i && text.substr(i, j - i) != "|") out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}
}  // namespace

std::vector<Event> Parse(std::string_view text, int loopSteps) {
  std::vector<Event> bar;
  const auto tokens = Tokens(text);
  const int count = static_cast<int>(tokens.size());
  bool tieable = false;
  for (int step = 0; step < count; ++step) {
    const std::string_view t = tokens[static_cast<size_t>(step)];
    if (t == ".") {
      tieable = false;
      continue;
    }
    if (t == "-") {
      // `tieable` is set only after an event is stored, so `back()` has something to return. In "x
      // - . -" the note lasts two steps and the last dash is silence.
      if (tieable) ++bar.back().length;
      continue;
    }
    Event e{step, 1, 0, 0, 0.8f};
    size_t i = 0;
    bool negative = false;
    if (t[i] == '-') negative = true, ++i;
    bool digits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
      e.value = e.value * 10 + (t[i++] - '0'), digits = true;
    if (negative) e.value = -e.value;
    if (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) {
      const char c = t[i++];
      if (std::isupper(static_cast<unsigned char>(c))) e.vel = 1.0f;
      e.code = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!digits) {
      continue;  // not a token of ours: a rest
    }
    // Marks are read last and override the capital's loudness: "X," plays at 0.5. A token such as
    // "-3h!" gives value -3, code 'h' and loudness 1.
    for (; i < t.size(); ++i) {
      if (t[i] == '!') e.vel = 1.0f;
      if (t[i] == ',') e.vel = 0.5f;
    }
    bar.push_back(e);
    tieable = true;
  }
  std::vector<Event> out;
  // Without this return an empty text would never advance `offset` below.
  if (count == 0) return out;
  for (int offset = 0; offset < loopSteps; offset += count)
    for (Event e : bar) {
      e.step += offset;
      if (e.step < loopSteps) out.push_back(e);
    }
  return out;
}

// For 64 steps, a 16-step body and ending give three bodies and the ending. The body should divide
// the space before the ending: a 32-step body fits once, making 48 steps, and Parse then starts
// the text over.
std::string Bars(std::string_view body, std::string_view ending, int loopSteps) {
  const int bodySteps = static_cast<int>(Tokens(body).size());
  const int endSteps = static_cast<int>(Tokens(ending).size());
  std::string out;
  for (int filled = 0; bodySteps > 0 && filled + bodySteps <= loopSteps - endSteps; filled += bodySteps) {
    out += body;
    out += ' ';
  }
  out += ending;
  return out;
}

std::vector<int> ChordNotes(const Style& s, int step, int center, bool withSeventh) {
  std::vector<int> notes;
  const int root = s.Chord(step);
  for (int tone : {0, 2, 4, 6}) {
    if (tone == 6 && !withSeventh) break;
    // Every chord tone is moved by octaves into the twelve semitones from center - 6 to center +
    // 5, so chords come out inverted rather than jumping. Around 60, a 67 becomes 55.
    int m = s.Midi(root + tone);
    while (m < center - 6) m += 12;
    while (m >= center + 6) m -= 12;
    notes.push_back(m);
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

}  // namespace sounds
