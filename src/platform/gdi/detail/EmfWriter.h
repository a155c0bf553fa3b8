#pragma once
// Little-endian record builder for page metafiles.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi::detail {

// A page holds thousands of small records: fields are stored with one copy each into a buffer
// that grows by doubling, not byte by byte, and whose new room is not cleared first (every byte
// handed out is written).
class EmfWriter {
 public:
  EmfWriter() : EmfWriter(kInitialCapacity) {}
  // Starts with room for `capacity` bytes (at least the usual start).
  explicit EmfWriter(std::size_t capacity)
      : buf_(new std::uint8_t[std::max(capacity, kInitialCapacity)]),
        capacity_(std::max(capacity, kInitialCapacity)) {}

  // The bytes written so far.
  const std::vector<std::uint8_t>& bytes() {
    out_.assign(buf_.get(), buf_.get() + n_);
    return out_;
  }
  // Hands the bytes over; the writer is empty afterwards.
  std::vector<std::uint8_t> take() {
    std::vector<std::uint8_t> out(buf_.get(), buf_.get() + n_);
    n_ = 0;
    start_ = 0;
    return out;
  }
  // Zero bytes appended (a place kept for a header written later).
  void zeros(std::size_t n) {
    std::uint8_t* p = grow(n);
    std::memset(p, 0, n);
  }
  std::uint32_t records() const { return records_; }

  // Starts a record; fields follow with the put calls; end() fixes the size.
  void begin(std::uint32_t type) {
    start_ = n_;
    std::uint8_t* p = grow(8);
    std::memcpy(p, &type, 4);
    std::memset(p + 4, 0, 4);
  }
  void end() {
    pad4();
    std::uint32_t size = static_cast<std::uint32_t>(n_ - start_);
    std::memcpy(buf_.get() + start_ + 4, &size, 4);
    ++records_;
  }
  // A whole record of `size` bytes (a multiple of 4, 8 or more) at once, for the records
  // written by the thousand: iType and nSize are written, the rest is zero; answers where the
  // record starts, to fill with at32 and raw copies. Valid until the next write.
  std::uint8_t* record(std::uint32_t type, std::size_t size) {
    start_ = n_;
    std::uint8_t* p = grow(size);
    put32(p, type);
    put32(p + 4, static_cast<std::uint32_t>(size));
    std::memset(p + 8, 0, size - 8);
    ++records_;
    return p;
  }
  static void at32(std::uint8_t* record, std::size_t offset, std::uint32_t v) {
    put32(record + offset, v);
  }
  std::size_t recordOffset() const { return n_ - start_; }
  void u8(std::uint8_t v) { *grow(1) = v; }
  void u16(std::uint16_t v) {
    std::uint8_t* p = grow(2);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::uint32_t v) { put32(grow(4), v); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
  }
  void rect(const RECT& r) {
    std::uint8_t* p = grow(16);
    put32(p, static_cast<std::uint32_t>(r.left));
    put32(p + 4, static_cast<std::uint32_t>(r.top));
    put32(p + 8, static_cast<std::uint32_t>(r.right));
    put32(p + 12, static_cast<std::uint32_t>(r.bottom));
  }
  void raw(const void* p, std::size_t n) {
    if (n) std::memcpy(grow(n), p, n);
  }
  void pad4() {
    const std::size_t pad = (4 - (n_ - start_) % 4) % 4;
    if (pad) std::memset(grow(pad), 0, pad);
  }
  // Overwrites a 32-bit field at an offset from the current record's start.
  void patch32(std::size_t offset, std::uint32_t v) {
    std::memcpy(buf_.get() + start_ + offset, &v, 4);
  }

 private:
  static constexpr std::size_t kInitialCapacity = 16384;

  static void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
  }
  // Room for n more bytes; answers where they go.
  std::uint8_t* grow(std::size_t n) {
    if (capacity_ - n_ < n) {
      const std::size_t capacity = std::max(capacity_ * 2, n_ + n + kInitialCapacity);
      std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[capacity]);
      if (n_) std::memcpy(bigger.get(), buf_.get(), n_);
      buf_ = std::move(bigger);
      capacity_ = capacity;
    }
    std::uint8_t* p = buf_.get() + n_;
    n_ += n;
    return p;
  }

  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t capacity_ = 0;
  std::vector<std::uint8_t> out_;
  std::size_t n_ = 0;
  std::size_t start_ = 0;
  std::uint32_t records_ = 0;
};

}  // namespace gdi::detail
