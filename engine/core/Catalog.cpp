/*
 * Picks plural forms and finds messages by binary search over their ids, which must be sorted
 * bytewise.
 */
#include "engine/core/Catalog.h"

#include <algorithm>

namespace engine {

int PluralIndex(PluralRule rule, long long n) {
  switch (rule) {
    case PluralRule::OneOther: return n != 1 ? 1 : 0;
    case PluralRule::OneUpToOne: return n > 1 ? 1 : 0;
  }
  return 0;
}

std::string_view Catalog::At(uint32_t offset) const {
  if (offset == CatalogMessage::kNone || offset >= text.size()) return {};
  const std::string_view rest = text.substr(offset);
  // Without a NUL, find gives npos and the view runs to the end of the text.
  return rest.substr(0, rest.find('\0'));
}

const CatalogMessage* Catalog::Find(std::string_view id) const {
  auto it = std::lower_bound(messages.begin(), messages.end(), id,
                             [this](const CatalogMessage& m, std::string_view key) { return At(m.id) < key; });
  // The search can stop at a greater id.
  return it != messages.end() && At(it->id) == id ? &*it : nullptr;
}

}  // namespace engine
