#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace engine {

// 64 bits of `bytes`, a word at a time: what cached files end in, to tell a damaged one.
inline uint64_t Checksum64(std::span<const uint8_t> bytes) {
  uint64_t h = 0x243F6A8885A308D3ull ^ bytes.size();
  size_t k = 0;
  for (; k + 8 <= bytes.size(); k += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + k, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  for (; k < bytes.size(); ++k) h = (h ^ bytes[k]) * 0x100000001B3ull;
  h ^= h >> 32;
  return h * 0xD6E8FEB86659FD93ull;
}

inline uint64_t Checksum64(std::string_view text) {
  return Checksum64({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace engine
