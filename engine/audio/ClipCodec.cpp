/*
 * Packs clips into one block of bytes, low byte first, and reads them back. The block holds a
 * magic, the key and a clip count, then the clips one after another, and ends in a checksum.
 * Encode works out the exact size before it writes. Decode checks the checksum, magic and key
 * before it reads any clip, and fills the result only once the whole block has been read.
 */
#include "engine/audio/ClipCodec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/core/Checksum.h"

namespace engine::clip_codec {

namespace {

// 2: each clip's block powers follow its samples.
constexpr char kMagic[8] = {'G', 'L', 'C', 'L', 'I', 'P', 'S', 2};

struct Reader {
  std::span<const uint8_t> in;
  size_t at = 0;
  // Reads a number low byte first, so 0x34 0x12 gives 0x1234. On failure neither v nor the
  // position changes. The position must never pass the end, or the unsigned subtraction would
  // wrap.
  bool Get(uint64_t& v, int bytes) {
    if (in.size() - at < static_cast<size_t>(bytes)) return false;
    v = 0;
    for (int k = 0; k < bytes; ++k) v |= static_cast<uint64_t>(in[at + k]) << (8 * k);
    at += static_cast<size_t>(bytes);
    return true;
  }
};

}  // namespace

uint64_t Checksum(std::span<const uint8_t> bytes) { return Checksum64(bytes); }

uint64_t KeyOf(std::string_view text) { return Checksum64(text); }

std::vector<uint8_t> Encode(uint64_t key, std::span<const AudioClipRef> clips) {
  size_t size = sizeof kMagic + 8 + 4 + 8;
  // Must match the writes below field for field, because put does not check bounds. A clip named
  // "ab" with 3 samples and no powers takes 2+2+2+4+4+6+2 = 22 bytes. A null clip takes 14 zero
  // bytes and reads back as an empty clip, not as null.
  for (const auto& c : clips) size += 2 + (c ? std::min<size_t>(c->name.size(), 0xFFFF) : 0) + 2 + 4 + 4 + (c ? c->samples.size() * 2 : 0) + 2 +
            (c ? std::min<size_t>(c->blockPowers.size(), 0xFFFF) * 4 : 0);
  std::vector<uint8_t> out(size);
  uint8_t* p = out.data();
  auto put = [&p](uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) *p++ = static_cast<uint8_t>(v >> (8 * k));
  };
  for (char m : kMagic) *p++ = static_cast<uint8_t>(m);
  put(key, 8);
  put(clips.size(), 4);
  for (const auto& c : clips) {
    // The length field has two bytes, so longer names are cut at 65535 bytes.
    const size_t nameLength = c ? std::min<size_t>(c->name.size(), 0xFFFF) : 0;
    put(nameLength, 2);
    for (size_t k = 0; k < nameLength; ++k) *p++ = static_cast<uint8_t>(c->name[k]);
    put(c ? static_cast<uint64_t>(c->channels) : 0, 2);
    put(c ? static_cast<uint64_t>(c->frequency) : 0, 4);
    put(c ? c->samples.size() : 0, 4);
    if (c)
      for (int16_t s : c->samples) put(static_cast<uint16_t>(s), 2);
    const size_t powers = c ? std::min<size_t>(c->blockPowers.size(), 0xFFFF) : 0;
    put(powers, 2);
    for (size_t k = 0; k < powers; ++k) {
      uint32_t bits;
      // Copies the float's bits, so the value comes back exactly.
      std::memcpy(&bits, &c->blockPowers[k], 4);
      put(bits, 4);
    }
  }
  put(Checksum(std::span<const uint8_t>(out.data(), size - 8)), 8);
  return out;
}

bool Decode(std::span<const uint8_t> bytes, uint64_t key, std::vector<AudioClipRef>& out) {
  // Cleared first, so every failure below leaves the result empty.
  out.clear();
  if (bytes.size() < sizeof kMagic + 8 + 4 + 8) return false;
  const std::span<const uint8_t> body = bytes.first(bytes.size() - 8);
  Reader tail{bytes, bytes.size() - 8};
  uint64_t sum = 0;
  if (!tail.Get(sum, 8) || sum != Checksum(body)) return false;
  if (std::memcmp(body.data(), kMagic, sizeof kMagic) != 0) return false;
  Reader r{body, sizeof kMagic};
  uint64_t storedKey = 0, count = 0;
  if (!r.Get(storedKey, 8) || storedKey != key || !r.Get(count, 4)) return false;
  std::vector<AudioClipRef> clips;
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t nameLength = 0, channels = 0, frequency = 0, samples = 0;
    if (!r.Get(nameLength, 2) || body.size() - r.at < nameLength) return false;
    auto clip = std::make_shared<AudioClip>();
    clip->name.assign(reinterpret_cast<const char*>(body.data() + r.at), nameLength);
    r.at += nameLength;
    if (!r.Get(channels, 2) || !r.Get(frequency, 4) || !r.Get(samples, 4)) return false;
    // Checked before the resize, so a wrong count fails instead of allocating: 5 samples with 8
    // bytes left gives 4 < 5.
    if ((body.size() - r.at) / 2 < samples) return false;
    clip->channels = static_cast<int>(channels);
    clip->frequency = static_cast<int>(frequency);
    clip->samples.resize(samples);
    const uint8_t* p = body.data() + r.at;
    // The bytes join as unsigned before the sign is taken: 0xFF 0xFF is 65535, which becomes -1.
    for (uint64_t s = 0; s < samples; ++s)
      clip->samples[s] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * s] | (p[2 * s + 1] << 8)));
    r.at += samples * 2;
    uint64_t powers = 0;
    if (!r.Get(powers, 2) || (body.size() - r.at) / 4 < powers) return false;
    clip->blockPowers.resize(powers);
    for (uint64_t k = 0; k < powers; ++k) {
      uint64_t bits = 0;
      // Can't run out of bytes, as the check above covered all the powers.
      r.Get(bits, 4);
      const auto word = static_cast<uint32_t>(bits);
      std::memcpy(&clip->blockPowers[k], &word, 4);
    }
    clips.push_back(std::move(clip));
  }
  // Bytes left over mean the count and the contents disagree, so the block is refused.
  if (r.at != body.size()) return false;
  out = std::move(clips);
  return true;
}

}  // namespace engine::clip_codec
