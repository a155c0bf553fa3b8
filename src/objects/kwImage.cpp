/*
 * Loads pictures from files, byte strings, open report files, resources and code blocks into one
 * decoded bitmap, then draws, copies or writes it. The byte sources all end in Decode, which
 * replaces the bitmap, its header and its colour count together; a resource is copied pixel by
 * pixel instead. Failures pass through Fail, which records a number and a text and answers false,
 * so that callers can return it directly. Drawing and writing are const but still record their
 * outcome, as the error members are mutable.
 */
#include "objects/kwImage.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "core/KwEval.h"
#include "core/ReportFile.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageFile.h"
#include "platform/gui/Resources.h"
#include "platform/runtime/Error.h"

namespace kw {

namespace {

// Reads the lowest byte first, whatever the host's byte order or the alignment of p; the caller
// must make sure that four bytes are there. The top byte is widened first because 128 or more
// shifted by 24 does not fit a 32-bit int.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ByBits(uint16_t bits) {
  switch (bits) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Appends the lowest byte first: 54 becomes the bytes 54, 0, 0, 0.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The information header of a decoded picture that came without one: 24 bits per pixel (32
// when it is transparent), as the image is held.
std::vector<uint8_t> SynthesizedHeader(const gdi::Dib& d) {
  // Bytes not set below stay 0, which in this header means no compression and no stated palette
  // count. Offsets 24 and 28 are pixels per metre; 3780 is about 96 per inch.
  std::vector<uint8_t> h(40, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(d.width()));
  put32(8, static_cast<uint32_t>(d.height()));
  h[12] = 1;
  h[14] = d.Opaque() ? 24 : 32;
  put32(24, 3780);
  put32(28, 3780);
  return h;
}

}  // namespace

rt::Value ThrowOutOfMemoryError(const std::string& subsystem) {
  auto e =
      std::make_shared<rt::Error>(rt::EG_MEM, "Memory Allocation Error", "Cannot allocate memory!");
  e->subSystem = subsystem;
  return rt::RaiseError(e);
}

bool UnloadCAPaint() {
  return true;
}

bool kwImage::Fail(Error code, std::string why) const {
  errorCode_ = code;
  error_ = std::move(why);
  return false;
}

uint32_t DIBColors(const uint8_t* h, size_t size) {
  // Twelve bytes are a whole core header, with its bit count at offset 10; the longer headers keep
  // theirs at offset 14 and so need 16 bytes.
  if (!h || size < 12) return 0;
  const uint32_t headerSize = U32(h);
  if (headerSize == 12) return ByBits(U16(h + 10));
  if (size < 16) return 0;
  // The header's own length is tested too, since in a shorter header offset 32 already lies behind
  // its end. With 8 bits per pixel a used count of 16 answers 16, and a used count of 0 answers
  // 256.
  const uint32_t used = (headerSize >= 36 && size >= 36) ? U32(h + 32) : 0;
  if (used) return used;
  return ByBits(U16(h + 14));
}

// Leaves the last error as it is; Decode and LoadFromResource reset it themselves.
bool kwImage::Destroy() {
  dib_.reset();
  info_.clear();
  colors_ = 0;
  return true;
}

bool kwImage::Decode(const std::string& bytes) {
  Destroy();
  error_.clear();
  errorCode_ = kNoError;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  try {
    auto dib = std::make_unique<gdi::Dib>();
    std::string why;
    if (!gdi::DecodeImageFile(p, bytes.size(), dib.get(), &why))
      return Fail(kNotAPicture, why.empty() ? "not a picture" : why);
    if (gdi::SniffImageFormat(p, bytes.size()) == gdi::ImageFormat::kBmp) {
      // A decoded bitmap file has a checked header of this many bytes after the file header.
      info_.assign(p + 14, p + 14 + U32(p + 14));
      colors_ = DIBColors(p + 14, bytes.size() - 14);
    }
    if (info_.empty()) info_ = SynthesizedHeader(*dib);
    // Set last, so IsValid turns true only when the header and the colour count are in place.
    dib_ = std::move(dib);
  } catch (const std::bad_alloc&) {
    // The image is emptied and the error recorded before raising, because the error handler need
    // not return here.
    Destroy();
    Fail(kOutOfMemory, "Cannot allocate memory!");
    ThrowOutOfMemoryError("KW2");
    return false;
  }
  return true;
}

bool kwImage::LoadFromFile(const std::string& file) {
  Destroy();
  if (file.empty()) return false;
  std::error_code ec;
  // Only plain files: a device or a pipe named as a picture must not block or stream forever.
  const bool regular = std::filesystem::is_regular_file(file, ec);
  const auto size = regular ? std::filesystem::file_size(file, ec) : 0;
  // The error code also catches a file that disappears between the type test and the size query.
  if (!regular || ec) return Fail(kCannotRead, "cannot read " + file);
  if (size > kMaxImageBytes) return Fail(kTooLarge, "picture file too large: " + file);
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  // A file that has shrunk since it was measured gives a short read, which counts as a failure.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    return Fail(kCannotRead, "cannot read " + file);
  return Decode(bytes);
}

bool kwImage::LoadFromDynaString(const std::string& data) {
  if (data.size() > kMaxImageBytes) {
    Destroy();
    return Fail(kTooLarge, "image too large");
  }
  return Decode(data);
}

bool kwImage::LoadFromOpenFile(ReportFile& file) {
  Destroy();
  const uint64_t start = file.Position();
  const auto rewind = [&] {
    std::istream& in = file.Stream();
    // A short read leaves the stream in a failed state, and seekg does nothing until that is
    // cleared.
    in.clear();
    in.seekg(static_cast<std::streamoff>(start));
  };
  const std::string head = file.ReadRaw(14);
  if (head.size() < 14) return Fail(kCannotRead, "no picture header");
  // The 14 bytes were only a look ahead; the image is read again from its start, header included.
  rewind();
  const auto* h = reinterpret_cast<const uint8_t*>(head.data());
  const gdi::ImageFormat format = gdi::SniffImageFormat(h, head.size());
  if (format == gdi::ImageFormat::kUnknown) return Fail(kNotAPicture, "no picture header");
  if (format == gdi::ImageFormat::kBmp) {
    // Offset 2 of a bitmap file holds the size of the whole file, these 14 bytes included.
    const uint32_t n = U32(h + 2);
    // The size comes from the file: never more than the file still holds.
    if (n < 14 || n > file.Remaining() || n > kMaxImageBytes)
      return Fail(kCannotRead, "bitmap size beyond the file");
    const std::string bytes = file.ReadRaw(n);
    if (bytes.size() < n) return Fail(kCannotRead, "bitmap cut short");
    return Decode(bytes);
  }
  // Other formats carry no total size up front: their own structure tells where they end.
  const std::string rest =
      file.ReadRaw(static_cast<size_t>(std::min<uint64_t>(file.Remaining(), kMaxImageBytes)));
  const size_t n = gdi::ImageFileLength(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
  if (n == 0) {
    rewind();
    return Fail(kCannotRead, "picture cut short");
  }
  std::istream& in = file.Stream();
  in.clear();
  // The read may have run far past the picture, so the position is set just behind it: a start of
  // 1000 and a length of 5000 give 6000. This happens before decoding, so the position is right
  // even for a picture that does not decode.
  in.seekg(static_cast<std::streamoff>(start + n));
  return Decode(rest.substr(0, n));
}

bool kwImage::LoadFromResource(const std::string& name, std::uintptr_t module) {
  Destroy();
  gui::ResourceModule* m = gui::ResourceRegistry::Instance().Find(module);
  const gui::ImageResource* r = m ? m->Bitmap(name) : nullptr;
  // The product is formed in 64 bits, since 65536 by 65536 would overflow 32.
  if (!r || r->width <= 0 || r->height <= 0 ||
      static_cast<int64_t>(r->width) * r->height > gdi::Dib::MaxPixels()) {
    return Fail(kCannotRead, "no bitmap resource " + name);
  }
  auto dib = std::make_unique<gdi::Dib>(r->width, r->height);
  for (int y = 0; y < r->height; ++y)
    for (int x = 0; x < r->width; ++x)
      dib->pixels()[static_cast<size_t>(y) * r->width + x] = r->Pixel(x, y);
  // The colour count stays at the 0 that Destroy set, matching a header without a palette.
  info_ = SynthesizedHeader(*dib);
  dib_ = std::move(dib);
  error_.clear();
  errorCode_ = kNoError;
  return true;
}

bool kwImage::LoadFromCodeBlock(const rt::Value& block) {
  Destroy();
  if (block.IsNil()) return false;
  const rt::Value v = ExecuteCodeBlock(block);
  if (!v.IsString()) return false;
  return LoadFromDynaString(v.AsString());
}

bool kwImage::Draw(gdi::DC& dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
                   int32_t srcY, bool ex) const {
  if (!dib_) return false;
  // With ex the source size shrinks by the offset: an image 200 wide with srcX 50 gives its last
  // 150 columns, stretched to the full destination width.
  const bool ok = ex ? dc.DrawDib(*dib_, x, y, width, height, srcX, srcY, dib_->width() - srcX,
                                  dib_->height() - srcY)
                     : dc.DrawDib(*dib_, x, y, width, height, 0, 0, dib_->width(), dib_->height());
  if (!ok) return Fail(kCannotDraw, "the image could not be drawn");
  error_.clear();
  errorCode_ = kNoError;
  return true;
}

// Needs a loaded image; both writers test dib_ before calling.
std::string kwImage::FileImage() const {
  const std::vector<uint8_t> packed = dib_->EncodePacked();
  std::string out = "BM";
  Put32(out, static_cast<uint32_t>(14 + packed.size()));
  Put32(out, 0);
  // The offset of the pixels from the start of the file: a packed header of 40 bytes puts them at
  // 54.
  Put32(out, static_cast<uint32_t>(14 + dib_->PackedHeaderSize()));
  out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  return out;
}

bool kwImage::Write2File(const std::string& file) const {
  if (!dib_ || file.empty()) return false;
  const std::string out = FileImage();
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closed before the test because buffered bytes may reach the disk only now, and a full disk
  // would otherwise go unnoticed.
  f.close();
  if (!f) return Fail(kCannotWrite, "cannot write " + file);
  errorCode_ = kNoError;
  error_.clear();
  return true;
}

bool kwImage::Write2OpenFile(int fd) const {
  if (fd <= 0 || !dib_) return false;
  const std::string out = FileImage();
  size_t done = 0;
  while (done < out.size()) {
    // One call may take fewer bytes than offered, so the loop goes on from where it stopped. An
    // interrupted call is repeated; a result of 0 counts as a failure, which keeps the loop from
    // spinning.
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(kCannotWrite, "the file could not be written completely");
    done += static_cast<size_t>(n);
  }
  errorCode_ = kNoError;
  error_.clear();
  return true;
}

// The copy shares nothing with this image and starts without an error, as the error members are
// not copied.
std::unique_ptr<kwImage> kwImage::Clone() const {
  auto copy = std::make_unique<kwImage>();
  if (dib_) copy->dib_ = std::make_unique<gdi::Dib>(*dib_);
  copy->info_ = info_;
  copy->colors_ = colors_;
  return copy;
}

}  // namespace kw
