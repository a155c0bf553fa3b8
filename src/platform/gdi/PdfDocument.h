#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/PrinterResult.h"
#include "platform/gdi/Types.h"
#include "platform/gdi/detail/PdfBuffer.h"
#include "platform/gdi/detail/PdfPageContent.h"

namespace gdi {

namespace detail {
class PdfTrueType;
}

struct PdfOptions {
  bool compress = true;  // Flate-compress page contents, images and fonts
  int compressLevel = 1;
  // Compresses each finished page's contents on a worker thread while the next page is drawn;
  // the file's bytes are the same either way.
  bool compressOnWorker = true;
  std::string title;
  std::string creator = "kwreport";
};

// A PDF file written as it grows: each page goes to disk when it ends, fonts (with only the
// glyphs used) and the page tree at Finish. The file is written under a temporary name and
// takes its own name only when Finish succeeds, so a failed or abandoned document never
// leaves a partial file that looks complete.
class PdfDocument {
 public:
  // Opens `path` for writing (through a temporary file in the same folder). Fails, naming the
  // file, when the folder cannot be written.
  static PrintResult<std::unique_ptr<PdfDocument>> Create(const std::string& path,
                                                          const PdfOptions& options = {});
  // An unfinished document is abandoned: its temporary file is removed.
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // --- Resources. Each answers an index that pages name their resource by. ---

  // The font program of `path` (face `faceIndex`) addressed through 8-bit codes, code c
  // drawing glyph `glyphs[c]`; symbolic fonts are addressed through their own (3,0) cmap,
  // others through WinAnsiEncoding. The same file and face answer the same index. -1 with
  // `error` when the file is no embeddable TrueType font.
  int AddFont(const std::string& path, int faceIndex, const uint32_t (&glyphs)[256], bool symbolic,
              std::string* error);
  // Glyph advance of code c in thousandths of the em, as the PDF's width table states it.
  double FontWidth(int font, uint8_t code) const;
  // All 256 widths of a font (thousandths of the em), or null for an unknown font.
  const double* FontWidths(int font) const;
  // Records the codes `text` draws with `font` (their glyphs are embedded).
  void MarkUsed(int font, std::string_view text);
  // A font's 256 widths (as FontWidths) and its marks of used codes, for writers that mark the
  // codes as they draw them; both null for an unknown font.
  struct FontTables {
    const double* widths = nullptr;
    bool* used = nullptr;
  };
  FontTables Tables(int font);

  // An RGB image (3 bytes per pixel, rows top first), compressed losslessly, with an optional
  // alpha mask (1 byte per pixel; empty: opaque). Viewers scale it smoothly. Identical images
  // share one object.
  int AddImage(int width, int height, const std::vector<uint8_t>& rgb,
               const std::vector<uint8_t>& alpha = {});
  // A colour JPEG stream embedded unchanged (DCTDecode) as a width x height image.
  int AddJpegImage(int width, int height, const std::string& jpeg);
  // A tiling pattern of Windows hatch `hatch` (HS_*) in `color`, cells of `cellPt` points.
  int AddHatchPattern(int hatch, COLORREF color, double cellPt);

  // --- Pages. ---

  // Starts a page of the given size in points. Needs no page under way.
  void BeginPage(double widthPt, double heightPt);
  bool inPage() const { return inPage_; }
  // The content stream of the page under way; callers append operators to it.
  detail::PdfBuffer& content() { return content_.bytes(); }
  // The same with the texts whose operators are written when the page is put together.
  detail::PdfPageContent& pageContent() { return content_; }
  // Names the resources the page under way uses (its /Resources lists them).
  void UseFont(int font) {
    // Pages draw text after text in one font: the list is searched only when the font changes.
    if (font != lastFont_) useFontOnPage(font);
  }
  void UseImage(int image);
  void UsePattern(int pattern);
  // Ends the page under way and writes it out (its contents may still be compressed on the
  // worker; they are written before any later object).
  gdi::Status EndPage();
  int pageCount() const { return int(pages_.size()); }

  // Repeats the pages at Finish: `copies` sets, one page after another when `collate`
  // (1 2 3 1 2 3), each page `copies` times in a row otherwise (1 1 2 2 3 3).
  void SetCopies(int copies, bool collate);

  // Writes fonts, page tree and trailer, and gives the file its name. Fails, naming the file,
  // when anything could not be written; the partial file is then removed.
  gdi::Status Finish();
  // Drops the document and its temporary file.
  void Abort();

  const std::string& path() const { return path_; }

 private:
  struct Font;
  struct Page {
    double width, height;
    uint32_t contents;
    std::string resources;
  };

  PdfDocument() = default;
  uint32_t newObject() { return uint32_t(offsets_.size()); }
  uint32_t reserve();
  void beginObject(uint32_t id);
  void write(std::string_view bytes);
  void writeStream(uint32_t id, std::string_view data, std::string_view extraDict, bool compress);
  void writeStreamObject(uint32_t id, std::string_view body, bool flate,
                         std::string_view extraDict);
  // Writes the page contents handed to the worker or waiting to be, in page order; every object
  // written after them waits for them, so the file keeps the order it has without the worker.
  void writePending();
  // Waits for the batch with the worker and writes its pages.
  void takeBatch();
  // Hands the waiting pages to the worker, once the batch before is written.
  void submitQueued();
  void writeFont(Font& f);
  void useFontOnPage(int font);

  std::string path_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int errno_ = 0;
  uint64_t pos_ = 0;
  PdfOptions options_;
  std::vector<uint64_t> offsets_{0};  // by object id; 0 is the free head
  uint32_t catalogId_ = 0, pagesId_ = 0;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::map<std::pair<std::string, int>, int> fontByFile_;
  std::vector<uint32_t> images_;
  std::map<std::pair<uint64_t, size_t>, int> imageByHash_;
  std::vector<uint32_t> patterns_;
  std::map<std::tuple<int, COLORREF, int64_t>, int> patternByKey_;
  std::vector<Page> pages_;
  bool inPage_ = false;
  double pageW_ = 0, pageH_ = 0;
  detail::PdfPageContent content_;
  detail::PdfBuffer assembled_;  // a page put together here (without the worker)
  detail::PdfTextMemo memo_;
  std::vector<int> pageFonts_, pageImages_, pagePatterns_;
  int lastFont_ = -1;          // the font UseFont named last on this page
  size_t lastPageBytes_ = 0;   // the contents of the page ended last
  detail::PdfBuffer scratch_;  // object headers and page resources as they are written
  std::string zbuf_;
  struct Compressed {
    detail::PdfBuffer body;
    bool flate = false;
  };
  class Worker;
  // Pages per batch, and the contents' bytes after which a batch goes early.
  static constexpr size_t kBatchPages = 16;
  static constexpr size_t kBatchBytes = size_t{1} << 20;
  std::vector<uint32_t> pendingIds_;            // the pages of the batch with the worker
  bool pending_ = false;                        // a batch is with the worker
  std::vector<detail::PdfPageContent> queued_;  // the pages waiting for the next batch
  std::vector<uint32_t> queuedIds_;
  size_t queuedBytes_ = 0;
  bool writingBatch_ = false;  // takeBatch is writing the batch's pages
  std::unique_ptr<Worker> worker_;
  int copies_ = 1;
  bool collate_ = false;
  bool finished_ = false;
};

}  // namespace gdi
