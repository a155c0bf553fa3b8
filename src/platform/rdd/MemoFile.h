// Memo files beside a DBF table: the values of its memo columns, binary safe. Three layouts:
// dBase III DBT (512-byte blocks, each value ended by 0x1A 0x1A), dBase IV DBT (each value opens
// with a block header carrying its length) and FoxPro FPT (big-endian block size, typed values).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rdd/Status.h"

namespace rdd {

enum class MemoKind : uint8_t { None, Dbt3, Dbt4, Fpt };

class MemoFile {
 public:
  virtual ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  // Opens an existing memo file of the given layout. Read-only opens never write the file.
  static Status Open(const std::string& path, MemoKind kind, bool readOnly,
                     std::unique_ptr<MemoFile>& out);
  // Creates (or truncates) an empty memo file; blockSize 0 takes the layout's usual size.
  static Status Create(const std::string& path, MemoKind kind, unsigned blockSize,
                       std::unique_ptr<MemoFile>& out);
  // Reads the value starting at block; block 0 is the empty value. A block outside the file or a
  // length running past its end is an error naming the file, never a large allocation.
  virtual Status Read(uint32_t block, std::string& out) = 0;
  // Stores a value at the end of the file and answers its first block in block (0 for "").
  // Fails for a value the layout cannot hold (dBase III: one containing 0x1A 0x1A) and for values
  // above 256 MB, which reading treats as damage.
  virtual Status Write(std::string_view value, uint32_t& block) = 0;
  // Empties the file (zap).
  virtual Status Reset() = 0;

  MemoKind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  // Standard extension of a layout: ".DBT" or ".FPT".
  static const char* Extension(MemoKind kind) { return kind == MemoKind::Fpt ? ".FPT" : ".DBT"; }

 protected:
  MemoFile(int fd, std::string path, MemoKind kind, bool readOnly)
      : fd_(fd), path_(std::move(path)), kind_(kind), readOnly_(readOnly) {}
  // Reads exactly n bytes at offset; fails on a short read.
  Status ReadAt(uint64_t offset, void* buf, size_t n);
  Status WriteAt(uint64_t offset, const void* buf, size_t n);
  uint64_t FileSize() const;

  int fd_ = -1;
  std::string path_;
  MemoKind kind_;
  bool readOnly_;
};

}  // namespace rdd
