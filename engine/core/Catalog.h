#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

// Which plural form a count takes, as a catalog's Plural-Forms header says.
enum class PluralRule {
  OneOther,       // "n != 1": English, German, Spanish
  OneUpToOne,     // "n > 1": French and Brazilian Portuguese (0 and 1 are singular)
};
int PluralIndex(PluralRule rule, long long n);

// One translated message, as offsets into its catalog's text (each a NUL-ended string):
// the English text is the id; `plural` (the English plural) is kNone for a message without
// plural forms, and `other` then too.
struct CatalogMessage {
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  uint32_t id = kNone, plural = kNone, one = kNone, other = kNone;
};

// A compiled catalog: all its strings in one block and its messages sorted by id
// (bytewise), made at build time from its .po file. Offsets, not pointers, so the tables
// need no relocation when the program loads.
struct Catalog {
  std::string_view code;        // "de", "pt_BR"
  std::string_view nativeName;  // the language named in itself: "Deutsch"
  PluralRule rule = PluralRule::OneOther;
  std::string_view text;
  std::span<const CatalogMessage> messages;
  std::string_view At(uint32_t offset) const;  // "" for kNone
  const CatalogMessage* Find(std::string_view id) const;
};

}  // namespace engine
