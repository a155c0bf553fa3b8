// A device-independent bitmap held by a report picture: loaded from a picture file (BMP, PNG,
// JPEG or GIF), from the bytes of such a file (a memo, a text an expression gives, data embedded
// in the report file), drawn stretched onto a device context and measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Dib.h"
#include "platform/runtime/Value.h"

namespace gdi {
class DC;
}

namespace kw {

class ReportFile;

// Number of palette colours a bitmap information header announces: the used-colour count when
// the header has one and it is not 0, else 2, 16 or 256 by the bit count (0 for 24 bits and
// others). Answers 0 for fewer than 12 bytes.
uint32_t DIBColors(const uint8_t* header, size_t size);

// Raises the out-of-memory error (subsystem `subsystem`, operation "Memory Allocation Error",
// description "Cannot allocate memory!") through the active error handler, and answers what the
// handler answers when it returns.
rt::Value ThrowOutOfMemoryError(const std::string& subsystem);

// The imaging layer is part of this library and needs no loading: frees nothing, answers TRUE.
bool UnloadCAPaint();

class kwImage {
 public:
  // LastError numbers: what the last load, draw or write ran into.
  enum Error : int32_t {
    kNoError = 0,
    kCannotRead = 1,   // no such file, unreadable, or nothing at the file position
    kNotAPicture = 2,  // the bytes are no picture of a known format, or a damaged one
    kTooLarge = 3,     // beyond kMaxImageBytes or the largest bitmap
    kCannotDraw = 4,   // the device refused the drawing
    kCannotWrite = 5,  // the target could not be written completely
    kOutOfMemory = 6,
  };

  // Images larger than this (file or bytes) are refused rather than read into memory.
  static constexpr size_t kMaxImageBytes = size_t{256} << 20;

  kwImage() = default;

  // Each load first empties the image; a failed load leaves it empty. All answer IsValid.
  // A bitmap file; an empty name, a missing, unreadable or damaged file gives FALSE.
  bool LoadFromFile(const std::string& file);
  // Bytes of a whole bitmap file image (14-byte header "BM" first).
  bool LoadFromDynaString(const std::string& data);
  // The picture file image at the file's position: FALSE with the position back at the start
  // when it is no picture file or fewer than 14 bytes are left. A bitmap ("BM") is the size its
  // header states (FALSE when fewer bytes are left); a PNG, JPEG or GIF image ends where its
  // own structure ends. On success the position is after the image.
  bool LoadFromOpenFile(ReportFile& file);
  // The bitmap resource of that name in the module (1: the library's own); FALSE when either
  // is missing.
  bool LoadFromResource(const std::string& name, std::uintptr_t module);
  // Evaluates the block (guarded; NIL for a failure) and loads a text value as image bytes;
  // FALSE for NIL, a failure or a value that is no text.
  bool LoadFromCodeBlock(const rt::Value& block);

  // Draws the image stretched onto the destination (x, y, width, height): with `ex` the part
  // from (srcX, srcY) to the image's far corner, else the whole image. FALSE without an image.
  bool Draw(gdi::DC& dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX,
            int32_t srcY, bool ex) const;
  // Writes the image as a 32-bit bitmap file; FALSE without an image or when the file cannot be
  // written completely.
  bool Write2File(const std::string& file) const;
  // The same bitmap file image written at the position of an open file (a POSIX descriptor;
  // 0 or less: none). FALSE without an image, without a file or when not all bytes were written.
  bool Write2OpenFile(int fd) const;

  // A new image holding a copy of this one (empty when this one is).
  std::unique_ptr<kwImage> Clone() const;
  // Empties the image; TRUE.
  bool Destroy();

  bool IsValid() const { return dib_ != nullptr; }
  int32_t Width() const { return dib_ ? dib_->width() : 0; }
  int32_t Height() const { return dib_ ? dib_->height() : 0; }
  // Palette colours of the loaded image's header, 0 when empty.
  uint32_t Colors() const { return colors_; }
  // Why the last load or draw failed ("" after a success), and its number (Error).
  const std::string& LastErrorMessage() const { return error_; }
  int32_t LastError() const { return errorCode_; }
  const gdi::Dib* Dib() const { return dib_.get(); }
  // The handle of the image: its decoded bitmap, null when empty.
  const gdi::Dib* Handle() const { return dib_.get(); }
  // The image's bitmap information header (a 40-byte BITMAPINFOHEADER or the file's own longer
  // or core header), null when empty; BitmapInfoHeaderSize() bytes long.
  const uint8_t* _BitmapInfoHeader() const { return dib_ ? info_.data() : nullptr; }
  size_t BitmapInfoHeaderSize() const { return dib_ ? info_.size() : 0; }

 private:
  bool Decode(const std::string& bytes);
  bool Fail(Error code, std::string why) const;
  // The whole image as a bitmap file.
  std::string FileImage() const;

  std::unique_ptr<gdi::Dib> dib_;
  std::vector<uint8_t> info_;
  uint32_t colors_ = 0;
  mutable std::string error_;
  mutable int32_t errorCode_ = kNoError;
};

}  // namespace kw
