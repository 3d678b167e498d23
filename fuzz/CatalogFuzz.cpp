// The catalog file reader on any bytes: refused with a reason, or every message it took is
// found again by its id.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/CatalogFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto file = engine::CatalogFile::Read(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!file) {
    if (error.empty()) std::abort();
    return 0;
  }
  const engine::Catalog& c = file->catalog();
  if (c.code.empty() || c.nativeName.empty()) std::abort();
  for (const engine::CatalogMessage& m : c.messages) {
    const std::string_view id = c.At(m.id);
    if (c.Find(id) != &m) std::abort();
    (void)c.At(m.plural);
    (void)c.At(m.one);
    (void)c.At(m.other);
  }
  return 0;
}
