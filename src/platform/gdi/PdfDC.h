#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/Paper.h"
#include "platform/gdi/PdfDocument.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/detail/PdfTextCache.h"

namespace gdi {

class FontFace;

// What a PDF device context is made with.
struct PdfSetup {
  std::string path;           // the file StartDoc writes when DocInfo::output is empty
  PageSize page{2100, 2970};  // tenths of a millimetre, as the paper lies
  int dpi = 600;              // device pixels per inch (what LOGPIXELSX/Y answer)
  int copies = 1;             // copies the document holds (the device's own copies)
  bool collate = false;       // with copies: whole sets one after another
  PdfOptions pdf;
  // Called by EndDoc with the finished file and the document's name when the document went
  // to `path` (not to a file named in DocInfo); a failure makes EndDoc fail with its message. With
  // `removeAfterDeliver` the file is removed afterwards (a spooled copy), also when delivery fails.
  std::function<gdi::Status(const std::string& pdfPath, const std::string& docName)> deliver;
  bool removeAfterDeliver = false;
};

// A printer-like device context that writes a PDF document: vector drawing, text in embedded
// TrueType subsets, one PDF page per StartPage/EndPage, the page size of its setup. Device
// units are pixels at `dpi`; the whole sheet is printable (printing offset 0, 0).
class PdfDC final : public DC {
 public:
  // A context for `setup`; no file is touched before StartDoc.
  explicit PdfDC(const PdfSetup& setup);
  ~PdfDC() override;

  // Paper for the pages started from now on (a printer reset between pages). Sizes outside
  // 1 .. kMaxPaperSide fall back to Letter.
  void SetPageSize(const PageSize& page);
  PageSize pageSize() const { return page_; }
  // Copies and collation for the next StartDoc.
  void SetCopies(int copies, bool collate);

  // A procedure the context calls after every page, so a long job lets the host's message
  // loop run; answering false cancels the job (the document is dropped, EndPage answers -1).
  void SetAbortProc(std::function<bool()> proc) { abortProc_ = std::move(proc); }

  int GetDeviceCaps(int index) const override;
  int Escape(int code, int inSize, const void* in, void* out) override;
  // A PDF page keeps no comments, so text output need not write them.
  bool UsesTextComments() const override { return false; }

  // Opens the document at doc.output, or at the setup's path; answers 1, or -1 with
  // lastError() naming the file.
  int StartDoc(const DocInfo& doc) override;
  int StartPage() override;
  int EndPage() override;
  // Finishes the file; -1 (lastError() set) when it could not be written, and then no file.
  // A document without pages gets one blank page (a PDF needs one) and is not delivered.
  int EndDoc() override;
  int AbortDoc() override;

  // Draws every text with the general writer that rotated, synthesised, boxed and clipped texts
  // take, not with the one for plain level texts; the pages' bytes are the same either way
  // (what tests hold the two writers to).
  void SetGeneralTextWriter(bool all) { generalTextOnly_ = all; }

  // The text output ExtTextOut(x, y, 0, nullptr, s, n, nullptr) makes, on a context where no
  // text justification is set: a level text in a plain face, without background or bars, is
  // placed (and the current position moved) straight from its bytes; any other goes through the
  // general layout. The pages' bytes are the same either way.
  bool PlainTextOut(int x, int y, const char* s, int n);
  // Text output; the plain case takes PlainTextOut's way.
  bool ExtTextOut(int x, int y, std::uint32_t options, const RECT* rect, const char* s, int n,
                  const int* dx) override;

  // The failure of the last document call, naming the file; empty after success.
  const std::string& lastError() const { return error_; }
  // Pages ended in the document under way (or the last one).
  int pageCount() const { return pages_; }

 protected:
  void DeviceShape(const gdi::DeviceShape& shape, const DrawState& state) override;
  void DevicePolyline(const POINT* pts, int n, const DrawState& state) override;
  void DeviceFillRegion(const Region& rgn, const DeviceBrush& brush,
                        const DrawState& state) override;
  void DeviceText(const DeviceTextRun& run, const DrawState& state) override;
  void DeviceStretchDib(const Dib& dib, const RECT& src, const RECT& dest, std::uint32_t rop,
                        const DrawState& state) override;
  void DevicePatBlt(const RECT& r, std::uint32_t rop, const DrawState& state) override;

 private:
  static DeviceCaps CapsFor(const PageSize& page, int dpi);
  bool drawing() const { return doc_ && doc_->inPage(); }
  detail::PdfBuffer& out() { return doc_->content(); }
  // Brings the clip in effect to `clip`; the unclipped case, nearly every call, is told here.
  void applyClip(const Region* clip) {
    if (clip || clipped_) changeClip(clip);
  }
  void changeClip(const Region* clip);
  void setFill(COLORREF c) {
    if (c != fill_ || fillPattern_ >= 0) writeFill(c);
  }
  void writeFill(COLORREF c);
  // The stroke state: written only when it changes, which is told here.
  void setStroke(COLORREF c) {
    if (c != stroke_) writeStroke(c);
  }
  void setLineWidth(double w) {
    if (w != lineWidth_) writeLineWidth(w);
  }
  void setDash(int style) {
    if (style != dash_) writeDash(style);
  }
  void setCaps(bool round) {
    if ((round ? 1 : 0) != cap_) writeCaps(round);
  }
  void writeStroke(COLORREF c);
  void writeLineWidth(double w);
  void writeDash(int style);
  void writeCaps(bool round);
  // Appends the outline of `s` to path_, its box inset by `inset` on every side and by
  // `shrink` more on the right and bottom.
  void shapePath(const gdi::DeviceShape& s, double inset, double shrink);
  // Fills path_ with the brush (hatches over the background colour when opaque).
  void fillPath(const DeviceBrush& brush, const DrawState& state, bool evenOdd);
  // Strokes path_ with the pen.
  void strokePath(const DevicePen& pen, const DrawState& state);
  // The document's font for `face` (-1 when it has none); texts come in long runs of a face.
  int fontFor(const FontFace& face) { return &face == lastFace_ ? lastFont_ : lookUpFont(face); }
  int lookUpFont(const FontFace& face);
  // Forgets what fontFor knows (a new document).
  void forgetFonts();
  // Invalidates the graphics state written: after Q what was set must be written again.
  void forgetState();
  // The text operators of a level run in a plain face, without box, bars or clip (its glyphs
  // all on the first one's baseline).
  void levelText(const DeviceTextRun& run, const DrawState& state);
  // Any text run.
  void generalText(const DeviceTextRun& run, const DrawState& state);

  PdfSetup setup_;
  PageSize page_;
  DeviceCaps caps_;
  std::unique_ptr<PdfDocument> doc_;
  std::string error_;
  int pages_ = 0;
  bool toSetupPath_ = false;
  std::string docName_;
  std::function<bool()> abortProc_;
  double pageWpt_ = 0, pageHpt_ = 0;
  // What the content stream has in effect, so that unchanged state is not written again.
  bool clipped_ = false;
  Region clip_;  // the clip in effect while clipped_
  std::vector<RECT> clipRects_;
  COLORREF fill_ = CLR_INVALID, stroke_ = CLR_INVALID;
  double lineWidth_ = -1;
  int dash_ = -1;
  int cap_ = -1;
  int fillPattern_ = -1;
  std::unordered_map<const FontFace*, int> fonts_;
  const FontFace* lastFace_ = nullptr;  // the face fontFor answered last, its font and tables
  int lastFont_ = -1;
  PdfDocument::FontTables lastTables_;
  detail::PdfBuffer path_;
  // What the last texts began with, written once per size and angle: the text matrix's first
  // four numbers (general writer; the level writer's are kept where pages are put together).
  detail::PdfTextStart matrix_;
  bool generalTextOnly_ = false;
};

}  // namespace gdi
