// Little- and big-endian integers inside index pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rdd::detail {

inline uint32_t GetLe(std::string_view s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
inline uint64_t GetLe64(std::string_view s, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
inline uint32_t GetBe32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
inline void PutLe(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    s[at + i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}
inline void PutBe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 3; i >= 0; --i) {
    s[at + i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}
// A zero-terminated text inside s from at, at most max bytes long.
inline std::string GetCString(std::string_view s, size_t at, size_t max) {
  if (at >= s.size()) return {};
  std::string_view rest = s.substr(at, max);
  size_t end = rest.find('\0');
  return std::string(rest.substr(0, end));
}
// The number of bits needed to hold v (at least 1).
inline int BitsFor(uint64_t v) {
  int bits = 1;
  while (bits < 64 && (v >> bits) != 0) ++bits;
  return bits;
}
// s without trailing blanks and zero bytes.
inline std::string TrimName(std::string_view s) {
  size_t end = s.find_last_not_of(std::string_view(" \0", 2));
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

}  // namespace rdd::detail
