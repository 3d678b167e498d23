#pragma once
#include <array>
#include <cstdint>
#include <string>

// A band as a short code a player can read out, type or send: which stage (or the spooky
// variant of stage 2), which sound stands on which character, which of its two loops each
// performer plays next, and the mute and solo flags. Every sound is synthesized the same
// way on every machine, so these few bits rebuild the same music.
//
// Text: a version character, thirteen payload characters and a check character, in an
// alphabet of digits and capitals without I, L, O and U (nothing to misread). The check
// character catches any one wrong character and most swapped neighbours. The layout of a
// version never changes once released: old codes keep working.
struct MixCode {
  static constexpr int kVersion = 1;
  static constexpr int kSlots = 7;
  static constexpr int kMaxSound = 20;
  static constexpr int kMaxStage = 8;
  static constexpr size_t kLength = 15;
  static constexpr const char* kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

  struct Performer {
    int sound = 0;            // 0: the character stands idle; else the sound ID, 1..20
    bool secondNext = false;  // its next loop is the second one
    bool muted = false;
    bool solo = false;
    bool operator==(const Performer&) const = default;
  };

  int stage = 1;       // 1..kMaxStage
  int spookySlot = 0;  // 0: the stage as chosen; 1..7: the horror stage, reached by the skull dropped there
  std::array<Performer, kSlots> slots{};  // slot n at index n - 1

  bool operator==(const MixCode&) const = default;

  enum class Error {
    None,
    Empty,        // nothing typed
    Character,    // a character outside the alphabet
    Length,       // too short or too long
    Check,        // the check character does not match: a typo or a damaged code
    Newer,        // made by a newer build of the game
    Meaning,      // well formed, but no band could be like this
  };

  // The code's text, kLength characters; the band must be valid().
  std::string Encode() const;
  // Reads a normalised code (see Normalise); `out` is only written on success.
  static Error Decode(const std::string& code, MixCode& out);
  // What a player typed or pasted, as a code: a whole link (the part after "mix="), lower
  // case, blanks and dashes, and the look-alikes O (zero), I and L (one) are taken.
  static std::string Normalise(const std::string& typed);
  // A sentence for the player saying what is wrong.
  static const char* ErrorText(Error error);

  // Each sound at most once, flags only on performers.
  bool valid() const;
  int performerCount() const;
};
