/*
 * Packs a band into a 15-character code and back: a version character, 13 characters of payload
 * and a check character, five bits each. Encode and Decode go through the same fields in the same
 * order, so a change to one must be matched in the other. Decode expects text already cleaned,
 * which Normalise does for typed codes and links, and it accepts only what valid() allows.
 */
#include "game/flow/MixCode.h"

#include <cctype>
#include <vector>

namespace {

constexpr int kPayloadChars = 13;  // 65 bits: 62 used, the rest zero
constexpr int kBase = 32;

int ValueOf(char c) {
  for (int i = 0; i < kBase; ++i)
    if (MixCode::kAlphabet[i] == c) return i;
  return -1;
}

// Luhn's algorithm over base 32: any single wrong character and nearly every swap of two
// neighbours changes the check character.
int CheckValue(const std::string& text) {
  int sum = 0;
  bool twice = true;  // the rightmost character (next to the check) is doubled
  for (size_t i = text.size(); i-- > 0;) {
    int v = ValueOf(text[i]);
    if (twice) {
      v *= 2;
      // Adds the two base-32 digits of the doubled value: 20 doubles to 40, which has the digits 1
      // and 8 and gives 9.
      v = v / kBase + v % kBase;
    }
    sum += v;
    twice = !twice;
  }
  // Brings the total up to a multiple of 32: a sum of 70 leaves 6, so the check is 26. The outer
  // remainder turns 32 into 0 when nothing is left over.
  return (kBase - sum % kBase) % kBase;
}

class BitWriter {
 public:
  void Put(unsigned value, int bits) {
    // Highest bit first, so 5 in three bits goes in as 1, 0, 1; bits above the given width are
    // lost.
    for (int b = bits - 1; b >= 0; --b) bits_.push_back((value >> b) & 1u);
  }
  std::string Text(int chars) {
    // Fills the 62 bits up to 65 with zeros, so that the last character has its five bits.
    bits_.resize(static_cast<size_t>(chars) * 5, 0);
    std::string out;
    for (int c = 0; c < chars; ++c) {
      unsigned v = 0;
      for (int b = 0; b < 5; ++b) v = v << 1 | bits_[static_cast<size_t>(c * 5 + b)];
      out += MixCode::kAlphabet[v];
    }
    return out;
  }

 private:
  std::vector<unsigned> bits_;
};

class BitReader {
 public:
  explicit BitReader(const std::string& text) {
    for (char c : text) {
      const int v = ValueOf(c);
      // Needs characters from the alphabet, as ValueOf gives -1 for others; Decode has checked
      // them by now.
      for (int b = 4; b >= 0; --b) bits_.push_back((static_cast<unsigned>(v) >> b) & 1u);
    }
  }
  unsigned Take(int bits) {
    unsigned v = 0;
    for (int b = 0; b < bits; ++b) v = v << 1 | (at_ < bits_.size() ? bits_[at_++] : 0u);
    return v;
  }
  // The padding must be zero, or one band could be written as several codes.
  bool RestIsZero() const {
    for (size_t i = at_; i < bits_.size(); ++i)
      if (bits_[i]) return false;
    return true;
  }

 private:
  std::vector<unsigned> bits_;
  size_t at_ = 0;
};

}  // namespace

bool MixCode::valid() const {
  if (stage < 1 || stage > kMaxStage) return false;
  if (spookySlot < 0 || spookySlot > kSlots) return false;
  bool used[kMaxSound + 1] = {};
  for (const Performer& p : slots) {
    if (p.sound < 0 || p.sound > kMaxSound) return false;
    if (p.sound == 0) {
      if (p.secondNext || p.muted || p.solo) return false;
      continue;
    }
    if (used[p.sound]) return false;  // a sound's icon stays dimmed while it plays
    used[p.sound] = true;
  }
  return true;
}

int MixCode::performerCount() const {
  int n = 0;
  for (const Performer& p : slots) n += p.sound != 0;
  return n;
}

std::string MixCode::Encode() const {
  BitWriter w;
  // Stages 1 to 8 fit the three bits as 0 to 7. Nothing is range-checked here, so the caller needs
  // a mix that passes valid().
  w.Put(static_cast<unsigned>(stage - 1), 3);
  w.Put(static_cast<unsigned>(spookySlot), 3);
  for (const Performer& p : slots) {
    w.Put(static_cast<unsigned>(p.sound), 5);
    w.Put(p.secondNext, 1);
    w.Put(p.muted, 1);
    w.Put(p.solo, 1);
  }
  std::string text(1, kAlphabet[kVersion]);
  text += w.Text(kPayloadChars);
  text += kAlphabet[CheckValue(text)];
  return text;
}

MixCode::Error MixCode::Decode(const std::string& code, MixCode& out) {
  if (code.empty()) return Error::Empty;
  for (char c : code)
    if (ValueOf(c) < 0) return Error::Character;
  if (code.size() != kLength) return Error::Length;
  const std::string body = code.substr(0, kLength - 1);
  // Tested before the version, so a mistyped first character is reported as a typo and not as a
  // newer game.
  if (ValueOf(code.back()) != CheckValue(body)) return Error::Check;
  const int version = ValueOf(code[0]);
  if (version > kVersion) return Error::Newer;
  if (version < 1) return Error::Meaning;
  BitReader r(body.substr(1));
  MixCode m;
  m.stage = static_cast<int>(r.Take(3)) + 1;
  m.spookySlot = static_cast<int>(r.Take(3));
  for (Performer& p : m.slots) {
    p.sound = static_cast<int>(r.Take(5));
    p.secondNext = r.Take(1);
    p.muted = r.Take(1);
    p.solo = r.Take(1);
  }
  if (!r.RestIsZero() || !m.valid()) return Error::Meaning;
  // The caller's object is written only once everything has passed; on an error it keeps its old
  // content.
  out = m;
  return Error::None;
}

std::string MixCode::Normalise(const std::string& typed) {
  std::string upper;
  for (char c : typed) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A link: the code follows "mix=" and ends at the next parameter.
  if (const size_t at = upper.rfind("MIX="); at != std::string::npos) {
    upper = upper.substr(at + 4);
    if (const size_t end = upper.find_first_of("&#?"); end != std::string::npos) upper.resize(end);
  }
  std::string out;
  for (char c : upper) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '-') continue;
    // Letters easily mistaken for digits become those digits: "o1-l2" ends up as "0112".
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    out += c;
  }
  return out;
}

const char* MixCode::ErrorText(Error error) {
  switch (error) {
    case Error::None:
      return "";
    case Error::Empty:
      return "Type or paste a mix code first";
    case Error::Character:
      return "That is not a mix code: it has a letter no code uses";
    case Error::Length:
      return "That is not a whole mix code: a code has 15 letters and digits";
    case Error::Check:
      return "That mix code has a typo: check it letter by letter";
    case Error::Newer:
      return "That mix code comes from a newer Glimbo: update the game to play it";
    case Error::Meaning:
      return "That mix code does not describe a band this game can play";
  }
  return "";
}
