/*
 * Builds a catalog's file name from a language code, returning an empty string unless the code has
 * the exact accepted shape.
 */
#include "content/locale/Catalogs.h"

namespace content {

std::string CatalogFileName(std::string_view code) {
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const size_t cut = code.find('_');
  const std::string_view lang = code.substr(0, cut);
  if (lang.size() < 2 || lang.size() > 3) return {};
  for (char c : lang)
    if (!lower(c)) return {};
  if (cut != std::string_view::npos) {
    // For "pt_" this is empty, and the size test rejects it before indexing.
    const std::string_view region = code.substr(cut + 1);
    if (region.size() != 2 || !upper(region[0]) || !upper(region[1])) return {};
  }
  return std::string(code) + ".catalog";
}

}  // namespace content
