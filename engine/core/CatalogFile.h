#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Catalog.h"

namespace engine {

// A translation catalog read from its file (the build writes one per language, shipped
// beside the program or fetched by the page). Everything is checked before use: a damaged
// or foreign file is refused with a reason, never read out of bounds.
//
// Layout, little-endian: "GLMC", u16 version (1), u8 plural rule, u8 0, u32 code offset,
// u32 native-name offset, u32 message count, u32 text size, then the messages (four u32
// offsets each, sorted by id) and the text (NUL-ended strings).
class CatalogFile {
 public:
  static constexpr size_t kMaxBytes = 4u << 20;
  static std::shared_ptr<const CatalogFile> Read(std::string_view bytes, std::string& error);

  const Catalog& catalog() const { return catalog_; }

  CatalogFile(const CatalogFile&) = delete;
  CatalogFile& operator=(const CatalogFile&) = delete;

 private:
  CatalogFile() = default;
  std::string text_;
  std::vector<CatalogMessage> messages_;
  Catalog catalog_;
};

}  // namespace engine
