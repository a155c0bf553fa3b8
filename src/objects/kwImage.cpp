#include "objects/kwImage.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/KwEval.h"
#include "core/ReportFile.h"
#include "platform/gdi/DC.h"
#include "platform/gui/Resources.h"

namespace kw {

namespace {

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

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

uint32_t DIBColors(const uint8_t* h, size_t size) {
  if (!h || size < 12) return 0;
  const uint32_t headerSize = U32(h);
  if (headerSize == 12) return ByBits(U16(h + 10));
  if (size < 16) return 0;
  const uint32_t used = (headerSize >= 36 && size >= 36) ? U32(h + 32) : 0;
  if (used) return used;
  return ByBits(U16(h + 14));
}

bool kwImage::Destroy() {
  dib_.reset();
  colors_ = 0;
  return true;
}

bool kwImage::Decode(const std::string& bytes) {
  Destroy();
  error_.clear();
  auto dib = std::make_unique<gdi::Dib>();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!gdi::Dib::DecodeFile(p, bytes.size(), dib.get(), &error_)) {
    if (error_.empty()) error_ = "not a bitmap";
    return false;
  }
  if (bytes.size() > 14) colors_ = DIBColors(p + 14, bytes.size() - 14);
  dib_ = std::move(dib);
  return true;
}

bool kwImage::LoadFromFile(const std::string& file) {
  Destroy();
  if (file.empty()) return false;
  std::error_code ec;
  // Only plain files: a device or a pipe named as a picture must not block or stream forever.
  const bool regular = std::filesystem::is_regular_file(file, ec);
  const auto size = regular ? std::filesystem::file_size(file, ec) : 0;
  if (!regular || ec || size > kMaxImageBytes) {
    error_ = "cannot read " + file;
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    error_ = "cannot read " + file;
    return false;
  }
  return Decode(bytes);
}

bool kwImage::LoadFromDynaString(const std::string& data) {
  if (data.size() > kMaxImageBytes) {
    Destroy();
    error_ = "image too large";
    return false;
  }
  return Decode(data);
}

bool kwImage::LoadFromOpenFile(ReportFile& file) {
  Destroy();
  const uint64_t start = file.Position();
  const std::string head = file.ReadRaw(14);
  if (head.size() < 14) {
    error_ = "no bitmap header";
    return false;
  }
  std::istream& in = file.Stream();
  in.clear();
  in.seekg(static_cast<std::streamoff>(start));
  if (head[0] != 'B' || head[1] != 'M') {
    error_ = "no bitmap header";
    return false;
  }
  const uint32_t n = U32(reinterpret_cast<const uint8_t*>(head.data()) + 2);
  // The size comes from the file: never more than the file still holds.
  if (n < 14 || n > file.Remaining() || n > kMaxImageBytes) {
    error_ = "bitmap size beyond the file";
    return false;
  }
  const std::string bytes = file.ReadRaw(n);
  if (bytes.size() < n) {
    error_ = "bitmap cut short";
    return false;
  }
  return Decode(bytes);
}

bool kwImage::LoadFromResource(const std::string& name, std::uintptr_t module) {
  Destroy();
  gui::ResourceModule* m = gui::ResourceRegistry::Instance().Find(module);
  const gui::ImageResource* r = m ? m->Bitmap(name) : nullptr;
  if (!r || r->width <= 0 || r->height <= 0 ||
      static_cast<int64_t>(r->width) * r->height > gdi::Dib::kMaxPixels) {
    error_ = "no bitmap resource " + name;
    return false;
  }
  auto dib = std::make_unique<gdi::Dib>(r->width, r->height);
  for (int y = 0; y < r->height; ++y)
    for (int x = 0; x < r->width; ++x)
      dib->pixels()[static_cast<size_t>(y) * r->width + x] = r->Pixel(x, y);
  dib_ = std::move(dib);
  error_.clear();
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
  const bool ok = ex ? dc.DrawDib(*dib_, x, y, width, height, srcX, srcY, dib_->width() - srcX,
                                  dib_->height() - srcY)
                     : dc.DrawDib(*dib_, x, y, width, height, 0, 0, dib_->width(), dib_->height());
  error_ = ok ? "" : "the image could not be drawn";
  return ok;
}

bool kwImage::Write2File(const std::string& file) const {
  if (!dib_ || file.empty()) return false;
  const std::vector<uint8_t> packed = dib_->EncodePacked();
  std::string out = "BM";
  Put32(out, static_cast<uint32_t>(14 + packed.size()));
  Put32(out, 0);
  Put32(out, 14 + 40);  // a packed 32-bit DIB has no palette
  out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  f.close();
  return static_cast<bool>(f);
}

std::unique_ptr<kwImage> kwImage::Clone() const {
  auto copy = std::make_unique<kwImage>();
  if (dib_) copy->dib_ = std::make_unique<gdi::Dib>(*dib_);
  copy->colors_ = colors_;
  return copy;
}

}  // namespace kw
