#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Little-endian readers and writers over byte blocks, for the stored printer settings blocks.
// Every reader checks its bounds and answers 0 (or an empty text) outside the block.
namespace gdi::detail {

inline uint16_t ReadU16(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 4) return 0;
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline int16_t ReadI16(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(ReadU16(b, at));
}

// Text from `at` up to the first NUL, at most `max` bytes, never past the block.
inline std::string ReadText(std::span<const uint8_t> b, size_t at, size_t max) {
  std::string s;
  for (size_t i = at; i < b.size() && i - at < max && b[i] != 0; ++i) s.push_back(char(b[i]));
  return s;
}

inline void WriteU16(std::span<uint8_t> b, size_t at, uint16_t v) {
  b[at] = uint8_t(v & 0xFF);
  b[at + 1] = uint8_t(v >> 8);
}

inline void WriteU32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t((v >> (8 * i)) & 0xFF);
}

// Copies at most `max` bytes of `s`; the rest of the member stays as it is (zeroed by callers).
inline void WriteText(std::span<uint8_t> b, size_t at, const std::string& s, size_t max) {
  for (size_t i = 0; i < s.size() && i < max; ++i) b[at + i] = uint8_t(s[i]);
}

}  // namespace gdi::detail
