#include "content/MixTag.h"

#include "content/Pages.h"

namespace content {

namespace {
void Put(std::string& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint32_t Get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
}  // namespace

// version u16, stage u16, frames u32, rate u32, then the code, NUL-padded to the end.
std::string MixTag::Body() const {
  std::string b;
  Put(b, static_cast<uint32_t>(version), 2);
  Put(b, static_cast<uint32_t>(stage), 2);
  Put(b, frames, 4);
  Put(b, sampleRate, 4);
  b += code.substr(0, kBodySize - b.size());
  b.resize(kBodySize, '\0');
  return b;
}

bool MixTag::Parse(const std::string& body, MixTag& out) {
  if (body.size() < kBodySize) return false;
  MixTag t;
  t.version = static_cast<int>(Get(body, 0, 2));
  // A later version may lay the chunk out anew; this build cannot tell what it holds.
  if (t.version < 1 || t.version > kVersion) return false;
  t.stage = static_cast<int>(Get(body, 2, 2));
  t.frames = Get(body, 4, 4);
  t.sampleRate = Get(body, 8, 4);
  for (size_t i = 12; i < kBodySize && body[i] != '\0'; ++i) {
    const char c = body[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    t.code += c;
  }
  out = t;
  return true;
}

engine::WavTags MixTag::WavTags(const std::string& title) const {
  engine::WavTags tags;
  tags.title = title;
  tags.software = std::string("Glimbo ") + Version();
  tags.ownId = kChunkId;
  tags.ownBody = Body();
  return tags;
}

}  // namespace content
