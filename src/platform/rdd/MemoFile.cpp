/*
 * Stores memo values as runs of whole blocks and finds them again by block number, with one class
 * serving the three layouts through switches on kind_. A write takes the free-block pointer from
 * the first four bytes of the file, frames and pads the value, writes it at that block and then
 * moves the pointer on. A read turns the block number into a byte offset, checks it against the
 * file size and strips the framing. Open and Create settle the block size before handing out an
 * object, because block offsets depend on it. The object owns its descriptor, which the base
 * destructor closes.
 */
#include "platform/rdd/MemoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rdd {

namespace {

uint32_t GetLE32(const unsigned char* p) {
  // The top byte is made unsigned before the shift, since 0x80 << 24 does not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint32_t GetBE32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
void PutLE32(unsigned char* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = (v >> 24) & 0xFF;
}
void PutBE32(unsigned char* p, uint32_t v) {
  p[0] = (v >> 24) & 0xFF;
  p[1] = (v >> 16) & 0xFF;
  p[2] = (v >> 8) & 0xFF;
  p[3] = v & 0xFF;
}

// No memo value is larger than this; a longer one means a damaged length or a missing
// terminator, and reading it would only exhaust memory.
constexpr uint64_t kMaxMemoBytes = 256u << 20;

// The three layouts share the file handling; they differ in how a value is framed in its blocks.
class BlockMemo : public MemoFile {
 public:
  BlockMemo(int fd, std::string path, MemoKind kind, bool readOnly, unsigned blockSize)
      : MemoFile(fd, std::move(path), kind, readOnly), blockSize_(blockSize) {}

  Status Read(uint32_t block, std::string& out) override {
    out.clear();
    if (block == 0) return Status::Ok();
    // Widened before multiplying: block 8388608 of 512 bytes lies at 4294967296, which a 32-bit
    // product would wrap to 0, the header.
    uint64_t offset = static_cast<uint64_t>(block) * blockSize_;
    uint64_t size = FileSize();
    if (offset < HeaderBytes() || offset >= size)
      return Status::Fail("read memo", path_,
                          "block " + std::to_string(block) + " is outside the file");
    switch (kind_) {
      case MemoKind::Dbt3:
        return ReadTerminated(offset, size, out);
      case MemoKind::Dbt4: {
        unsigned char h[8];
        if (Status s = ReadAt(offset, h, 8); !s) return s;
        if (h[0] != 0xFF || h[1] != 0xFF || h[2] != 0x08 || h[3] != 0x00) {
          // Some writers use the dBase III framing in a dBase IV file.
          return ReadTerminated(offset, size, out);
        }
        uint32_t len = GetLE32(h + 4);  // includes the 8 header bytes
        // The lower bound must hold before the resize below, where len - 8 would otherwise wrap to
        // almost 4 GB. A 5-byte value is stored with length 13.
        if (len < 8 || offset + len > size || len > kMaxMemoBytes)
          return Status::Fail("read memo", path_,
                              "damaged length at block " + std::to_string(block));
        out.resize(len - 8);
        return ReadAt(offset + 8, out.data(), out.size());
      }
      case MemoKind::Fpt: {
        unsigned char h[8];
        if (Status s = ReadAt(offset, h, 8); !s) return s;
        uint32_t len = GetBE32(h + 4);
        // Unlike in dBase IV, the length leaves out the 8 header bytes, so they are added here.
        // The type word in front of it is not examined.
        if (offset + 8 + static_cast<uint64_t>(len) > size || len > kMaxMemoBytes)
          return Status::Fail("read memo", path_,
                              "damaged length at block " + std::to_string(block));
        out.resize(len);
        return ReadAt(offset + 8, out.data(), out.size());
      }
      case MemoKind::None:
        break;
    }
    return Status::Fail("read memo", path_, "no memo file");
  }

  Status Write(std::string_view value, uint32_t& block) override {
    block = 0;
    if (readOnly_) return Status::Fail("write memo", path_, "file is open read-only");
    if (value.empty()) return Status::Ok();
    if (value.size() > kMaxMemoBytes)
      return Status::Fail("write memo", path_, "the value is larger than 256 MB");
    // Reading stops at the first such pair, so the rest of the value would be lost.
    if (kind_ == MemoKind::Dbt3 && value.find("\x1A\x1A") != std::string_view::npos)
      return Status::Fail("write memo", path_, "a dBase III memo cannot hold the bytes 0x1A 0x1A");
    uint32_t next = 0;
    if (Status s = NextFree(next); !s) return s;
    std::vector<unsigned char> buf;
    switch (kind_) {
      case MemoKind::Dbt3:
        buf.assign(value.begin(), value.end());
        buf.push_back(0x1A);
        buf.push_back(0x1A);
        break;
      case MemoKind::Dbt4:
        buf.resize(8);
        buf[0] = 0xFF, buf[1] = 0xFF, buf[2] = 0x08, buf[3] = 0x00;
        PutLE32(buf.data() + 4, static_cast<uint32_t>(value.size() + 8));
        buf.insert(buf.end(), value.begin(), value.end());
        break;
      default:
        buf.resize(8);
        PutBE32(buf.data(), 1);  // text
        PutBE32(buf.data() + 4, static_cast<uint32_t>(value.size()));
        buf.insert(buf.end(), value.begin(), value.end());
        break;
    }
    // Rounds up to whole blocks: a 600-byte dBase IV value takes 608 bytes with its header, so
    // (608 + 511) / 512 = 2 blocks, padded with zeros to 1024 bytes.
    uint64_t blocks = (buf.size() + blockSize_ - 1) / blockSize_;
    // Keeps the end of the file within 32-bit byte offsets: with 512-byte blocks the limit is
    // block 8388607.
    if (next + blocks > 0xFFFFFFFFull / blockSize_)
      return Status::Fail("write memo", path_, "memo file is full");
    buf.resize(blocks * blockSize_, 0);
    // The value goes out before the pointer moves. If this write fails, the header still names the
    // old free block, and block stays 0 for the caller.
    if (Status s = WriteAt(static_cast<uint64_t>(next) * blockSize_, buf.data(), buf.size()); !s)
      return s;
    if (Status s = SetNextFree(static_cast<uint32_t>(next + blocks)); !s) return s;
    block = next;
    return Status::Ok();
  }

  Status Reset() override {
    if (readOnly_) return Status::Fail("zap memo", path_, "file is open read-only");
    if (::ftruncate(fd_, 0) != 0)
      return Status::Fail("zap memo", path_, std::strerror(errno), errno);
    return WriteHeader();
  }

  Status WriteHeader() {
    std::vector<unsigned char> h(512, 0);
    // The first block clear of the 512-byte header: 8 for 64-byte blocks, 1 for blocks of 512 or
    // 1024 bytes.
    uint32_t first = static_cast<uint32_t>((512 + blockSize_ - 1) / blockSize_);
    if (kind_ == MemoKind::Fpt) {
      PutBE32(h.data(), first);
      h[6] = (blockSize_ >> 8) & 0xFF;
      h[7] = blockSize_ & 0xFF;
    } else {
      PutLE32(h.data(), first);
      if (kind_ == MemoKind::Dbt3) {
        h[16] = 0x03;  // dBase III marker byte
      } else {
        h[20] = blockSize_ & 0xFF;
        h[21] = (blockSize_ >> 8) & 0xFF;
      }
    }
    // A block larger than 512 bytes makes the header fill all of block 0, so that block 1 starts
    // right at the end of the file.
    size_t n = std::max<size_t>(512, blockSize_);
    h.resize(n, 0);
    return WriteAt(0, h.data(), h.size());
  }

 private:
  uint64_t HeaderBytes() const { return kind_ == MemoKind::Fpt ? 512 : blockSize_; }

  // dBase III framing: the value ends at 0x1A 0x1A; files written by some tools end it with a
  // single 0x1A, which is taken when no pair follows before the end of the file.
  Status ReadTerminated(uint64_t offset, uint64_t size, std::string& out) {
    std::string data;
    std::vector<char> chunk(4096);
    uint64_t pos = offset;
    while (pos < size) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - pos));
      if (Status s = ReadAt(pos, chunk.data(), n); !s) return s;
      // The search backs up one byte so that a pair split between two chunks is found: with 0x1A
      // at bytes 4095 and 4096, the second search starts at 4095.
      size_t from = data.size() > 0 ? data.size() - 1 : 0;
      data.append(chunk.data(), n);
      size_t end = data.find("\x1A\x1A", from);
      if (end != std::string::npos) {
        data.resize(end);
        out = std::move(data);
        return Status::Ok();
      }
      pos += n;
      if (data.size() > kMaxMemoBytes)
        return Status::Fail("read memo", path_,
                            "value at offset " + std::to_string(offset) + " has no end");
    }
    size_t single = data.find('\x1A');
    // Without any 0x1A, everything up to the end of the file is the value.
    if (single != std::string::npos) data.resize(single);
    out = std::move(data);
    return Status::Ok();
  }

  Status NextFree(uint32_t& next) {
    unsigned char h[4];
    if (Status s = ReadAt(0, h, 4); !s) return s;
    next = kind_ == MemoKind::Fpt ? GetBE32(h) : GetLE32(h);
    // Never trust a pointer that would overwrite the header or leave a hole past the end.
    uint64_t size = FileSize();
    // Counts a partly filled last block as used: 1300 bytes in 512-byte blocks give 3. A stored
    // pointer of 9 would then be replaced by 3, and one of 0 as well.
    uint64_t endBlock = (size + blockSize_ - 1) / blockSize_;
    uint32_t first = static_cast<uint32_t>((512 + blockSize_ - 1) / blockSize_);
    if (next < first || next > endBlock)
      next = static_cast<uint32_t>(std::max<uint64_t>(endBlock, first));
    return Status::Ok();
  }

  Status SetNextFree(uint32_t next) {
    unsigned char h[4];
    if (kind_ == MemoKind::Fpt)
      PutBE32(h, next);
    else
      PutLE32(h, next);
    return WriteAt(0, h, 4);
  }

  unsigned blockSize_;
};

}  // namespace

MemoFile::~MemoFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status MemoFile::ReadAt(uint64_t offset, void* buf, size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    // pread may deliver less than asked, so the loop moves pointer, count and offset on together.
    // An interrupted call has transferred nothing and is simply repeated.
    ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Status::Fail("read memo", path_, std::strerror(errno), errno);
    if (r == 0) return Status::Fail("read memo", path_, "unexpected end of file");
    p += r;
    n -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return Status::Ok();
}

Status MemoFile::WriteAt(uint64_t offset, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return Status::Fail("write memo", path_, std::strerror(errno), errno);
    p += r;
    n -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return Status::Ok();
}

uint64_t MemoFile::FileSize() const {
  struct stat st;
  // A failed fstat counts as size 0, which makes Read refuse each block but 0 and Open report a
  // file that is too short.
  return ::fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

Status MemoFile::Open(const std::string& path, MemoKind kind, bool readOnly,
                      std::unique_ptr<MemoFile>& out) {
  out.reset();
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) return Status::Fail("open memo", path, std::strerror(errno), errno);
  unsigned char h[24] = {};
  // A temporary object with a provisional block size reads the header. It also owns fd, so the
  // error returns below close the file through its destructor.
  auto memo = std::make_unique<BlockMemo>(fd, path, kind, readOnly, 512);
  // 24 bytes cover the block size fields of both layouts, at bytes 6-7 (FPT) and 20-21 (dBase IV).
  if (memo->FileSize() < 24) return Status::Fail("open memo", path, "file is too short");
  if (Status s = memo->ReadAt(0, h, sizeof h); !s) return s;
  unsigned blockSize = 512;
  if (kind == MemoKind::Fpt) {
    blockSize = (h[6] << 8) | h[7];
    // Block size 0 is read as 1 by FoxPro writers that allow byte granularity.
    if (blockSize == 0) blockSize = 1;
  } else if (kind == MemoKind::Dbt4) {
    blockSize = h[20] | (h[21] << 8);
    if (blockSize == 0) blockSize = 512;
    if (blockSize % 512 != 0 && blockSize < 32)
      return Status::Fail("open memo", path, "damaged block size");
  }
  out = std::make_unique<BlockMemo>(fd, path, kind, readOnly, blockSize);
  // Without this the temporary's destructor would close the descriptor that out now uses.
  memo->fd_ = -1;  // ownership moved to the final object
  return Status::Ok();
}

Status MemoFile::Create(const std::string& path, MemoKind kind, unsigned blockSize,
                        std::unique_ptr<MemoFile>& out) {
  out.reset();
  if (blockSize == 0) blockSize = kind == MemoKind::Fpt ? 64 : 512;
  // The dBase III header has no block size field and Open assumes 512, so a different request is
  // overridden.
  if (kind == MemoKind::Dbt3) blockSize = 512;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Fail("create memo", path, std::strerror(errno), errno);
  auto memo = std::make_unique<BlockMemo>(fd, path, kind, false, blockSize);
  // On failure memo closes the descriptor and out stays null, but the truncated file remains on
  // disk.
  if (Status s = memo->WriteHeader(); !s) return s;
  out = std::move(memo);
  return Status::Ok();
}

}  // namespace rdd
