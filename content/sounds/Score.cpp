#include "content/sounds/Score.h"

#include <algorithm>
#include <cctype>

namespace sounds {

namespace {
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// Chord roots are picked so that neighbouring bars stay close (voice leading), e.g. the G of
// stage 1 is the G below the tonic.
const Style kStyles[4] = {
    // Sunny Street: C major, C | G | Am | F, straight bouncy 16ths.
    {Genre::Pop, 120, 16, 60, false, {0, -3, -2, -4}, false, 0.0, 0x5EED0001u},
    // Midnight Lab: A minor, Am | F | Dm | Em, straight and machine-tight.
    {Genre::Electro, 100, 16, 57, true, {0, -2, -4, -3}, false, 0.0, 0x5EED0002u},
    // Beach Party: F major, Dm | Bb | F | C, four on the floor with a light shuffle.
    {Genre::Tropical, 124, 16, 65, false, {-2, -4, 0, -3}, false, 0.08, 0x5EED0003u},
    // Star Station: D minor, Dm7 | Gm7 | Bbmaj7 | Am7, lazy swung 16ths.
    {Genre::LoFi, 90, 16, 62, true, {0, -4, -2, -3}, true, 0.22, 0x5EED0004u},
};
}  // namespace

const Style& StyleOf(int stageNumber) {
  return kStyles[(stageNumber >= 1 && stageNumber <= 4) ? stageNumber - 1 : 0];
}

int Style::Midi(int degree) const {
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
  const double t = f <= 1 ? f * (1 + swing) : (1 + swing) + (f - 1) * (1 - swing);
  return (2 * pair + t) * framesPerStep;
}

namespace {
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
    for (; i < t.size(); ++i) {
      if (t[i] == '!') e.vel = 1.0f;
      if (t[i] == ',') e.vel = 0.5f;
    }
    bar.push_back(e);
    tieable = true;
  }
  std::vector<Event> out;
  if (count == 0) return out;
  for (int offset = 0; offset < loopSteps; offset += count)
    for (Event e : bar) {
      e.step += offset;
      if (e.step < loopSteps) out.push_back(e);
    }
  return out;
}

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
    int m = s.Midi(root + tone);
    while (m < center - 6) m += 12;
    while (m >= center + 6) m -= 12;
    notes.push_back(m);
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

}  // namespace sounds
