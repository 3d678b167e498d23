/*
 * Turns the bytes of a catalog file into a Catalog whose views point into storage the same object
 * owns. Read checks the header and total size first, then copies the text, then checks each
 * message, and hands the object out only when all of it passed. On refusal it returns null and
 * sets the error, which it leaves alone on success.
 */
#include "engine/core/CatalogFile.h"

#include <cstring>

namespace engine {

namespace {
constexpr size_t kHeader = 24;
// Starts from the highest byte, so the result does not depend on the machine's byte order. The
// caller makes sure that four bytes are there.
uint32_t U32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}
}  // namespace

std::shared_ptr<const CatalogFile> CatalogFile::Read(std::string_view b, std::string& error) {
  auto fail = [&](const char* why) {
    error = why;
    return nullptr;
  };
  if (b.size() > kMaxBytes) return fail("too large for a catalog");
  if (b.size() < kHeader || b.substr(0, 4) != "GLMC") return fail("not a catalog");
  const unsigned version = static_cast<unsigned char>(b[4]) | static_cast<unsigned char>(b[5]) << 8;
  if (version != 1) return fail("a catalog of another version");
  const unsigned rule = static_cast<unsigned char>(b[6]);
  if (rule > static_cast<unsigned>(PluralRule::OneUpToOne) || b[7] != 0) return fail("an unknown plural rule");
  const uint32_t codeAt = U32(b, 8), nameAt = U32(b, 12), count = U32(b, 16), textSize = U32(b, 20);
  // In 64 bits, since a count of 0x10000000 times 16 would wrap to 0 in 32. The exact match below
  // also bounds the resize and the reads in the loop.
  const uint64_t messagesEnd = kHeader + uint64_t{count} * 16;
  if (messagesEnd + textSize != b.size()) return fail("cut short or padded");
  if (textSize == 0 || b.back() != '\0') return fail("its text does not end");

  auto file = std::shared_ptr<CatalogFile>(new CatalogFile());
  file->text_.assign(b.substr(static_cast<size_t>(messagesEnd)));
  file->messages_.resize(count);
  Catalog& c = file->catalog_;
  c.rule = static_cast<PluralRule>(rule);
  // Views the object's own copy, so the caller's bytes may go away afterwards.
  c.text = file->text_;
  auto inText = [&](uint32_t at, bool optional) {
    return at < textSize || (optional && at == CatalogMessage::kNone);
  };
  if (!inText(codeAt, false) || !inText(nameAt, false)) return fail("its language is not named");
  c.code = c.At(codeAt);
  c.nativeName = c.At(nameAt);
  if (c.code.empty() || c.nativeName.empty()) return fail("its language is not named");
  std::string_view previous;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kHeader + size_t{i} * 16;
    CatalogMessage& m = file->messages_[i];
    m = {U32(b, at), U32(b, at + 4), U32(b, at + 8), U32(b, at + 12)};
    if (!inText(m.id, false) || !inText(m.plural, true) || !inText(m.one, true) || !inText(m.other, true))
      return fail("a message points outside the text");
    // Looked up by halving: the ids must come strictly in order.
    const std::string_view id = c.At(m.id);
    // Strict order refuses duplicate ids too.
    if (i > 0 && !(previous < id)) return fail("its messages are out of order");
    previous = id;
  }
  c.messages = file->messages_;
  return file;
}

}  // namespace engine
