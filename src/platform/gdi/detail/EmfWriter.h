#pragma once
// Little-endian record builder for page metafiles.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi::detail {

class EmfWriter {
 public:
  std::vector<std::uint8_t>& bytes() { return buf_; }
  std::uint32_t records() const { return records_; }

  // Starts a record; fields follow with the put calls; end() fixes the size.
  void begin(std::uint32_t type) {
    start_ = buf_.size();
    u32(type);
    u32(0);
  }
  void end() {
    while ((buf_.size() - start_) % 4) buf_.push_back(0);
    std::uint32_t size = static_cast<std::uint32_t>(buf_.size() - start_);
    std::memcpy(buf_.data() + start_ + 4, &size, 4);
    ++records_;
  }
  std::size_t recordOffset() const { return buf_.size() - start_; }
  void u8(std::uint8_t v) { buf_.push_back(v); }
  void u16(std::uint16_t v) {
    buf_.push_back(static_cast<std::uint8_t>(v));
    buf_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
  }
  void rect(const RECT& r) {
    i32(r.left);
    i32(r.top);
    i32(r.right);
    i32(r.bottom);
  }
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  void pad4() {
    while ((buf_.size() - start_) % 4) buf_.push_back(0);
  }
  // Overwrites a 32-bit field at an offset from the current record's start.
  void patch32(std::size_t offset, std::uint32_t v) {
    std::memcpy(buf_.data() + start_ + offset, &v, 4);
  }

 private:
  std::vector<std::uint8_t> buf_;
  std::size_t start_ = 0;
  std::uint32_t records_ = 0;
};

}  // namespace gdi::detail
