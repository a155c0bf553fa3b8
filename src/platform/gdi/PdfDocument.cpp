/*
 * Streams a PDF object by object into a temporary file beside the target, which gets the target's
 * name only when Finish succeeds. reserve numbers the objects, beginObject notes the byte offset
 * where each starts, and Finish builds the cross-reference table from those offsets. Create comes
 * first, then pages between BeginPage and EndPage, then Finish or Abort; pages name fonts, images
 * and patterns by the index the Add methods answered. Page contents may be compressed in batches
 * on a Worker thread, but the file and the offsets are touched by the caller's thread alone. A
 * failed write is remembered in failed_ and reported by EndPage and Finish.
 */
#include "platform/gdi/PdfDocument.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/gdi/detail/PdfTrueType.h"
#include "platform/runtime/PrivateFiles.h"

namespace gdi {

using detail::PdfBuffer;
using detail::PdfPageContent;
using detail::PdfTextMemo;
using detail::PdfTrueType;

namespace {

// Font programs are read once per process; reports print many documents with the same fonts.
std::shared_ptr<const PdfTrueType> CachedProgram(const std::string& path, int index,
                                                 std::string* error) {
  // The mutex stays locked while a font loads, so two threads asking for the same face read it
  // once. A failed load is not cached and is tried again on the next call.
  static std::mutex mu;
  static std::map<std::pair<std::string, int>, std::shared_ptr<const PdfTrueType>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto key = std::make_pair(path, index);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto font = PdfTrueType::Load(path, index, error);
  if (font) cache.emplace(key, font);
  return font;
}

// Xors one byte in and then multiplies, wrapping modulo 2 to the 64th. No seed enters, so equal
// bytes give equal hashes in every run.
uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Flate-compresses `data` into `out`; false when zlib could not.
bool Deflate(std::string_view data, int level, std::string& out) {
  // compressBound is the worst case for this input, so compress2 cannot run out of room. On
  // success `bound` holds the size really used and the string is cut to it; after a failure `out`
  // is left at the full bound with no meaningful content.
  uLongf bound = compressBound(uLong(data.size()));
  out.resize(bound);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), level) != Z_OK)
    return false;
  out.resize(bound);
  return true;
}

// The same with a stream kept from call to call: setting a stream up costs more than
// compressing a small page. The bytes are those of Deflate.
bool DeflateWith(z_stream& z, std::string_view data, PdfBuffer& out) {
  out.clear();
  // zlib counts avail_in and avail_out in 32 bits; the 1 GiB limit keeps both the input and its
  // slightly larger bound within that. The reset makes the kept stream start afresh but leaves its
  // compression level as it was.
  if (data.size() > (uLong{1} << 30) || deflateReset(&z) != Z_OK) return false;
  const uLong bound = compressBound(uLong(data.size()));
  char* room = out.room(bound);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(room);
  z.avail_out = uInt(bound);
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
  // total_out counts from the reset, so it is the length of this page alone. Without the commit
  // the buffer would stay empty, which is also how a failed call leaves it.
  out.commit(room + z.total_out);
  return true;
}

// An error number of 0 adds nothing to the message, for failures where no errno was recorded.
std::string ErrnoText(int e) {
  return e ? std::string(": ") + std::strerror(e) : std::string();
}

}  // namespace

// A font as the document uses it, indexed by the 256 character codes: the glyph each code shows,
// its width in thousandths of the em, and whether a text used it. dictId is reserved when the font
// is added, because pages refer to the font long before writeFont writes it in Finish.
struct PdfDocument::Font {
  std::shared_ptr<const PdfTrueType> program;
  uint32_t glyphs[256];
  double widths[256];
  bool symbolic = false;
  bool used[256] = {};
  uint32_t dictId = 0;
};

// One thread for the document that puts finished pages' contents together and compresses them
// while the next pages are drawn. Pages are handed over in batches, so that the two threads meet
// once per batch rather than once per page; each page is compressed on its own, and the batches
// are handed over and taken back in order. It touches nothing but what it is given (and the
// fonts' width tables the texts name, which do not change).
class PdfDocument::Worker {
 public:
  explicit Worker(int level) : level_(level), thread_([this] { Run(); }) {}
  ~Worker() {
    {
      // The flag is set under the lock so that the thread cannot miss it between testing its
      // condition and going to sleep. A batch being compressed is finished first; one not yet
      // started is dropped.
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Takes the pages' contents (`pages` is left empty, its contents with the storage of earlier
  // pages). The results of the batch before must have been taken.
  void Submit(std::vector<PdfPageContent>& pages) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Contents only change hands by swapping, so the lock is held briefly and no page is copied.
      // input_ is empty here because Run took the last batch out of it; the caller gets back the
      // buffers of the batch before that, cleared for reuse.
      input_.swap(pages);
      pages.swap(spare_);
      for (PdfPageContent& p : pages) p.clear();
      job_ = true;
    }
    cv_.notify_all();
  }
  // Waits for the batch handed over last; answers its pages in order.
  std::vector<Compressed>& Take() {
    std::unique_lock<std::mutex> lock(mu_);
    // Waits for ever when no batch is outstanding, so callers ask pending_ first. Each Submit
    // needs exactly one Take.
    cv_.wait(lock, [this] { return done_; });
    done_ = false;
    // The reference is read after the lock is released. That works because the thread touches
    // result_ again only once the next batch is submitted, so the caller must be done with it
    // before then.
    return result_;
  }

 private:
  void Run() {
    z_stream z{};
    const bool ready = deflateInit(&z, level_) == Z_OK;
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || job_; });
      if (stop_) break;
      job_ = false;
      std::vector<PdfPageContent> in;
      // The batch and the old results move into locals, so assembling and compressing run without
      // the lock and the drawing thread can go on. Reusing the old results keeps the storage of
      // their bodies.
      in.swap(input_);
      std::vector<Compressed> out;
      out.swap(result_);
      lock.unlock();
      out.resize(in.size());
      for (size_t i = 0; i < in.size(); ++i) {
        Compressed& c = out[i];
        in[i].Assemble(assembled_, memo_);
        c.flate = ready && DeflateWith(z, assembled_.str(), c.body);
        // When compression is not possible the page goes out as plain bytes. The flag tells
        // takeBatch which kind it is, so that the /Filter entry matches the body.
        if (!c.flate) c.body.swap(assembled_);
      }
      lock.lock();
      // Results and emptied pages are published together under the lock before done_ is set, so
      // that a caller who wakes in Take finds both complete.
      result_.swap(out);
      spare_.swap(in);
      done_ = true;
      cv_.notify_all();
    }
    if (ready) deflateEnd(&z);
  }

  const int level_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<PdfPageContent> input_, spare_;
  std::vector<Compressed> result_;
  PdfBuffer assembled_;  // the page put together last
  PdfTextMemo memo_;
  bool job_ = false, done_ = false, stop_ = false;
  std::thread thread_;  // last: started once the rest is set up
};

PrintResult<std::unique_ptr<PdfDocument>> PdfDocument::Create(const std::string& path,
                                                              const PdfOptions& options) {
  using R = PrintResult<std::unique_ptr<PdfDocument>>;
  if (path.empty()) return R::Fail("no PDF file name given");
  std::unique_ptr<PdfDocument> doc(new PdfDocument);
  doc->path_ = path;
  doc->options_ = options;
  // Created exclusively beside the target (never through a planted link) and tracked, so a
  // signal's clean-up removes it.
  const size_t slash = path.find_last_of('/');
  // The temporary file lies in the target's own directory, so the rename in Finish stays within
  // one file system. For "out/report.pdf" the directory is "out/" and the name starts with
  // "report.pdf.part"; a bare "report.pdf" uses the current directory.
  const rt::CreatedFile side =
      slash == std::string::npos ? rt::CreateUniqueFile(".", path + ".part", "", true)
                                 : rt::CreateUniqueFile(path.substr(0, slash + 1),
                                                        path.substr(slash + 1) + ".part", "", true);
  const int fd = side.fd;
  if (fd < 0) return R::Fail("cannot write PDF file " + path + ErrnoText(side.error));
  doc->tempPath_ = side.name;
  // mkstemp makes the file private; the finished document gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(fd, 0666 & ~mask);
  doc->file_ = ::fdopen(fd, "wb");
  if (!doc->file_) {
    // errno is saved first because close and unlink may overwrite it. The descriptor is closed by
    // hand here; once fdopen succeeds it belongs to file_ and fclose closes it.
    const int e = errno;
    ::close(fd);
    ::unlink(doc->tempPath_.c_str());
    return R::Fail("cannot write PDF file " + path + ErrnoText(e));
  }
  // The buffer size must be set before the first write to the stream.
  std::setvbuf(doc->file_, nullptr, _IOFBF, 1 << 16);
  // Binary comment so that transfer programs treat the file as binary.
  doc->write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // Both ids are taken at the start because each page names pagesId_ as its parent, while the two
  // objects themselves can be written only in Finish, when all pages are known.
  doc->catalogId_ = doc->reserve();
  doc->pagesId_ = doc->reserve();
  return R(std::move(doc));
}

PdfDocument::~PdfDocument() {
  if (!finished_) Abort();
}

// Drops the document and its temporary file; the target path is not touched. Each step tests or
// clears its own state, so a second call, or one after Finish has closed the file, does nothing
// more.
void PdfDocument::Abort() {
  // A batch still with the worker is waited for and its result thrown away, so that no finished
  // batch is left behind unclaimed.
  if (pending_) (void)worker_->Take();
  pending_ = false;
  queued_.clear();
  queuedIds_.clear();
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    rt::UntrackTempFile(tempPath_);
    tempPath_.clear();
  }
  finished_ = true;
}

// Answers a new object number without writing anything, so objects can refer to each other before
// they exist. Every number reserved must reach beginObject before Finish writes the table, or its
// entry would point at offset 0.
uint32_t PdfDocument::reserve() {
  offsets_.push_back(0);
  return uint32_t(offsets_.size() - 1);
}

// After the first failure nothing more is written and errno_ keeps that first cause. Callers need
// not test each write; failed_ is looked at when a page or the document ends.
void PdfDocument::write(std::string_view bytes) {
  if (failed_ || !file_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    errno_ = errno;
  }
  pos_ += bytes.size();
}

void PdfDocument::beginObject(uint32_t id) {
  // Pages that wait are written before any other object, so adding an image or pattern in
  // mid-document also waits for the worker. While a batch is being written the test is skipped:
  // otherwise its first object would submit the queued pages while the batch's results are still
  // being read.
  if (!writingBatch_ && (pending_ || !queuedIds_.empty())) writePending();
  // pos_ is taken after the waiting pages are out, since writing them moves it. The object's bytes
  // must follow directly, with no other object begun in between.
  offsets_[id] = pos_;
  char buf[32];
  auto r = std::to_chars(buf, buf + 20, id);
  std::memcpy(r.ptr, " 0 obj\n", 7);
  write(std::string_view(buf, size_t(r.ptr - buf) + 7));
}

void PdfDocument::writeStream(uint32_t id, std::string_view data, std::string_view extraDict,
                              bool compress) {
  // Empty data and data zlib cannot compress are written as they are, without a filter.
  if (compress && options_.compress && !data.empty() &&
      Deflate(data, options_.compressLevel, zbuf_))
    writeStreamObject(id, zbuf_, true, extraDict);
  else
    writeStreamObject(id, data, false, extraDict);
}

// extraDict follows the length or the filter name directly, so it must be empty or start with a
// space.
void PdfDocument::writeStreamObject(uint32_t id, std::string_view body, bool flate,
                                    std::string_view extraDict) {
  beginObject(id);
  // scratch_ is filled only after beginObject, because that call may write a whole waiting batch
  // through this same method and the same buffer.
  PdfBuffer& h = scratch_;
  h.clear();
  h.raw("<< /Length ").integer(int64_t(body.size()));
  if (flate) h.raw(" /Filter /FlateDecode");
  h.raw(extraDict).raw(" >>\nstream\n");
  write(h.str());
  write(body);
  write("\nendstream\nendobj\n");
}

void PdfDocument::takeBatch() {
  pending_ = false;
  std::vector<Compressed>& done = worker_->Take();
  // The batch's own objects wait for nothing: the pages queued after it come after them.
  writingBatch_ = true;
  // Ids and results pair up by position: the worker keeps the order in which the pages were handed
  // over.
  for (size_t i = 0; i < done.size() && i < pendingIds_.size(); ++i)
    writeStreamObject(pendingIds_[i], done[i].body.str(), done[i].flate, "");
  writingBatch_ = false;
  pendingIds_.clear();
}

void PdfDocument::submitQueued() {
  if (pending_) takeBatch();
  if (queuedIds_.empty()) return;
  // queued_ may hold more buffers than there are pages, because it came back from the worker with
  // those of an earlier batch. With eight buffers and three waiting pages it is cut to three, so
  // the worker does not compress five empty ones.
  queued_.resize(queuedIds_.size());
  queuedBytes_ = 0;
  worker_->Submit(queued_);
  pendingIds_.swap(queuedIds_);
  queuedIds_.clear();
  pending_ = true;
}

void PdfDocument::writePending() {
  // Everything handed over, and everything still waiting to be, goes out in page order before
  // the object that follows.
  submitQueued();
  // submitQueued has already written the batch that was out before; this takes the one it has just
  // handed over. Afterwards nothing is pending or queued.
  if (pending_) takeBatch();
}

int PdfDocument::AddFont(const std::string& path, int faceIndex, const uint32_t (&glyphs)[256],
                         bool symbolic, std::string* error) {
  // A font is known by its file and face alone. A second call for the same pair answers the first
  // index, and its glyph table and symbolic flag are not looked at.
  auto key = std::make_pair(path, faceIndex);
  auto it = fontByFile_.find(key);
  if (it != fontByFile_.end()) return it->second;
  std::string err;
  auto program = CachedProgram(path, faceIndex, &err);
  if (!program) {
    if (error) *error = err;
    return -1;
  }
  auto f = std::make_unique<Font>();
  f->program = program;
  f->symbolic = symbolic;
  for (int c = 0; c < 256; ++c) {
    f->glyphs[c] = glyphs[c];
    // Widths are scaled to 1000 units per em, as PDF wants them: an advance of 1139 in a font of
    // 2048 units becomes about 556.15.
    f->widths[c] = program->advance(glyphs[c]) * 1000.0 / program->unitsPerEm();
  }
  f->dictId = reserve();
  fonts_.push_back(std::move(f));
  const int index = int(fonts_.size() - 1);
  fontByFile_.emplace(key, index);
  return index;
}

double PdfDocument::FontWidth(int font, uint8_t code) const {
  if (font < 0 || size_t(font) >= fonts_.size()) return 0;
  return fonts_[size_t(font)]->widths[code];
}

// The pointer stays good while the document lives: fonts_ holds pointers to the fonts, so its
// growth does not move their tables.
const double* PdfDocument::FontWidths(int font) const {
  if (font < 0 || size_t(font) >= fonts_.size()) return nullptr;
  return fonts_[size_t(font)]->widths;
}

// Lets a caller add up widths and set the used marks directly. A code shown without its mark gets
// no glyph in the subset unless another marked code shares that glyph.
PdfDocument::FontTables PdfDocument::Tables(int font) {
  if (font < 0 || size_t(font) >= fonts_.size()) return {};
  Font& f = *fonts_[size_t(font)];
  return {f.widths, f.used};
}

void PdfDocument::MarkUsed(int font, std::string_view text) {
  if (font < 0 || size_t(font) >= fonts_.size()) return;
  bool* used = fonts_[size_t(font)]->used;
  for (unsigned char c : text) used[c] = true;
}

int PdfDocument::AddImage(int width, int height, const std::vector<uint8_t>& rgb,
                          const std::vector<uint8_t>& alpha) {
  const size_t pixels = size_t(width) * size_t(height);
  // A negative size turns into a huge unsigned product above, but is turned away here before the
  // product matters. The pixels must be exactly three bytes each, without row padding.
  if (width <= 0 || height <= 0 || rgb.size() != pixels * 3) return -1;
  if (!alpha.empty() && alpha.size() != pixels) return -1;
  uint64_t hash = Fnv1a(rgb.data(), rgb.size());
  if (!alpha.empty()) hash ^= Fnv1a(alpha.data(), alpha.size()) * 31;
  // The width is part of the key because the same bytes can be cut into rows differently: 2 x 8
  // and 4 x 4 pixels both take 48 bytes.
  auto key = std::make_pair(hash, rgb.size() ^ (size_t(width) << 32));
  auto it = imageByHash_.find(key);
  if (it != imageByHash_.end()) return it->second;
  uint32_t mask = 0;
  if (!alpha.empty()) {
    // The alpha values become a grey image of their own, written first; the colour image then
    // names it as its soft mask.
    mask = reserve();
    PdfBuffer m;
    m.raw(" /Type /XObject /Subtype /Image /Width ")
        .integer(width)
        .raw(" /Height ")
        .integer(height);
    m.raw(" /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate true");
    writeStream(mask, std::string_view(reinterpret_cast<const char*>(alpha.data()), alpha.size()),
                m.str(), true);
  }
  const uint32_t id = reserve();
  PdfBuffer d;
  d.raw(" /Type /XObject /Subtype /Image /Width ").integer(width).raw(" /Height ").integer(height);
  d.raw(" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true");
  if (mask) d.raw(" /SMask ").integer(mask).raw(" 0 R");
  writeStream(id, std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size()), d.str(),
              true);
  images_.push_back(id);
  const int index = int(images_.size() - 1);
  imageByHash_.emplace(key, index);
  return index;
}

int PdfDocument::AddJpegImage(int width, int height, const std::string& jpeg) {
  if (width <= 0 || height <= 0 || jpeg.empty()) return -1;
  // Keyed apart from pixel images by the top bit of the size part.
  auto key = std::make_pair(Fnv1a(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()),
                            (jpeg.size() ^ (size_t(width) << 32)) | (size_t{1} << 63));
  auto it = imageByHash_.find(key);
  if (it != imageByHash_.end()) return it->second;
  const uint32_t id = reserve();
  beginObject(id);
  PdfBuffer h;
  h.raw("<< /Length ").integer(int64_t(jpeg.size()));
  h.raw(" /Type /XObject /Subtype /Image /Width ").integer(width).raw(" /Height ").integer(height);
  h.raw(" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true /Filter /DCTDecode");
  h.raw(" >>\nstream\n");
  // The JPEG bytes are stored unchanged and the viewer decodes them, so they are not compressed
  // again. Width and height come from the caller and are not compared with the data.
  write(h.str());
  write(jpeg);
  write("\nendstream\nendobj\n");
  images_.push_back(id);
  const int index = int(images_.size() - 1);
  imageByHash_.emplace(key, index);
  return index;
}

int PdfDocument::AddHatchPattern(int hatch, COLORREF color, double cellPt) {
  // Cell sizes are told apart to a thousandth of a point, so 6.0001 and 6.0004 share one pattern.
  auto key = std::make_tuple(hatch, color, std::llround(cellPt * 1000));
  auto it = patternByKey_.find(key);
  if (it != patternByKey_.end()) return it->second;
  // The cell is 8 x 8 units with the lines of the hatch, scaled to `cellPt` by the matrix.
  PdfBuffer c;
  c.num(GetRValue(color) / 255.0).num(GetGValue(color) / 255.0).num(GetBValue(color) / 255.0);
  c.raw("RG 1 w 0 J\n");
  const bool horiz = hatch == HS_HORIZONTAL || hatch == HS_CROSS;
  const bool vert = hatch == HS_VERTICAL || hatch == HS_CROSS;
  const bool fdiag = hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS;
  const bool bdiag = hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS;
  if (horiz) c.raw("0 4.5 m 8 4.5 l S\n");
  if (vert) c.raw("4.5 0 m 4.5 8 l S\n");
  // Pattern space has y up; a Windows forward diagonal runs down to the right on the page.
  if (fdiag) c.raw("-1 9 m 9 -1 l S\n");
  // The diagonals start and end one unit outside the cell and are cut off by its box, so the
  // strokes join across the corners of neighbouring cells.
  if (bdiag) c.raw("-1 -1 m 9 9 l S\n");
  const uint32_t id = reserve();
  const double s = cellPt / 8.0;
  PdfBuffer d;
  d.raw(" /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8]");
  d.raw(" /XStep 8 /YStep 8 /Resources << >> /Matrix [").num(s).raw("0 0 ").num(s).raw("0 0]");
  writeStream(id, c.str(), d.str(), false);
  patterns_.push_back(id);
  const int index = int(patterns_.size() - 1);
  patternByKey_.emplace(key, index);
  return index;
}

void PdfDocument::BeginPage(double widthPt, double heightPt) {
  // A page left open is ended first. Its status is dropped here, but a write failure stays in
  // failed_ and shows up in the next EndPage or in Finish.
  if (inPage_) (void)EndPage();
  inPage_ = true;
  pageW_ = widthPt;
  pageH_ = heightPt;
  content_.clear();
  // Most pages take what the page before took: one allocation at most for the whole page.
  content_.bytes().reserve(lastPageBytes_ + lastPageBytes_ / 4);
  pageFonts_.clear();
  lastFont_ = -1;
  pageImages_.clear();
  pagePatterns_.clear();
}

namespace {
// Keeps the order of first use and ignores negative indices, which the Add methods answer on
// failure. The search is linear, which suits the short lists of one page.
void AddOnce(std::vector<int>& v, int i) {
  if (i < 0) return;
  for (int x : v)
    if (x == i) return;
  v.push_back(i);
}
}  // namespace

void PdfDocument::useFontOnPage(int font) {
  AddOnce(pageFonts_, font);
  lastFont_ = font;
}
void PdfDocument::UseImage(int image) {
  AddOnce(pageImages_, image);
}
void PdfDocument::UsePattern(int pattern) {
  AddOnce(pagePatterns_, pattern);
}

gdi::Status PdfDocument::EndPage() {
  if (!inPage_) return gdi::Status::Fail("no page under way in PDF file " + path_);
  inPage_ = false;
  // The id is reserved now although the contents may be written much later, so the page record can
  // name it at once.
  const uint32_t contents = reserve();
  bool handed = false;
  lastPageBytes_ = content_.bytes().size();
  if (options_.compressOnWorker && options_.compress && !content_.empty()) {
    try {
      if (!worker_) worker_ = std::make_unique<Worker>(options_.compressLevel);
      // The page waits with the others of its batch; the batch goes to the worker once it is
      // full, after the one before has been taken back and written.
      const size_t slot = queuedIds_.size();
      if (queued_.size() <= slot) queued_.resize(slot + 1);
      // The swap hands over the page's bytes without copying and gives content_ a recycled buffer
      // in return. Starting the thread comes before this, so when that fails content_ still holds
      // the page for the branch below.
      queued_[slot].swap(content_);
      content_.clear();
      queuedIds_.push_back(contents);
      queuedBytes_ += queued_[slot].size();
      handed = true;
      if (queuedIds_.size() >= kBatchPages || queuedBytes_ >= kBatchBytes) submitQueued();
    } catch (const std::system_error&) {
      // No thread to be had: the page is compressed here instead.
    }
  }
  if (!handed) {
    content_.Assemble(assembled_, memo_);
    writeStream(contents, assembled_.str(), "", true);
  }
  // scratch_ can be used here because nothing is written until its text has been copied into the
  // page record.
  PdfBuffer& r = scratch_;
  r.clear();
  r.raw("<< /ProcSet [/PDF /Text /ImageC]");
  auto list = [&](const char* kind, const char* prefix, const std::vector<int>& v, auto idOf) {
    if (v.empty()) return;
    r.raw(" /").raw(kind).raw(" <<");
    // Resource names are a letter and the index: font 0 with object 7 gives "/F0 7 0 R".
    for (int i : v) r.raw(" /").raw(prefix).integer(i).ch(' ').integer(idOf(i)).raw(" 0 R");
    r.raw(" >>");
  };
  list("Font", "F", pageFonts_, [&](int i) { return int64_t(fonts_[size_t(i)]->dictId); });
  list("XObject", "I", pageImages_, [&](int i) { return int64_t(images_[size_t(i)]); });
  list("Pattern", "P", pagePatterns_, [&](int i) { return int64_t(patterns_[size_t(i)]); });
  r.raw(" >>");
  pages_.push_back(Page{pageW_, pageH_, contents, std::string(r.str())});
  if (failed_) return gdi::Status::Fail("cannot write PDF file " + path_ + ErrnoText(errno_));
  return gdi::Status::Ok();
}

void PdfDocument::SetCopies(int copies, bool collate) {
  // Values outside 1 to 999 are brought to the nearer end: 0 becomes 1 and 5000 becomes 999.
  copies_ = copies < 1 ? 1 : (copies > 999 ? 999 : copies);
  collate_ = collate;
}

// Writes the embedded subset, its descriptor and the font dictionary. It must run after the last
// page, when the used marks are complete.
void PdfDocument::writeFont(Font& f) {
  const PdfTrueType& p = *f.program;
  std::vector<bool> used(size_t(p.numGlyphs()), false);
  int first = 256, last = -1;
  for (int c = 0; c < 256; ++c) {
    if (!f.used[c]) continue;
    first = std::min(first, c);
    last = std::max(last, c);
    // Several codes may share a glyph, which is then kept once; glyph numbers beyond the font's
    // own count are passed over.
    if (f.glyphs[c] < used.size()) used[f.glyphs[c]] = true;
  }
  // A font added but never used still needs a valid code range, so it gets the single code 32.
  if (last < 0) first = last = 32;
  // The subset tag is derived from the glyphs, so equal subsets get equal names.
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i]) h = (h ^ i) * 1099511628211ull;
  std::string tag;
  // PDF asks for six capital letters before the plus sign; they are the lowest six base-26 digits
  // of the hash.
  for (int i = 0; i < 6; ++i) {
    tag.push_back(char('A' + h % 26));
    h /= 26;
  }
  const std::string baseName = tag + "+" + p.postScriptName();
  const std::vector<uint8_t> program = p.Subset(used);

  const uint32_t fileId = reserve(), descId = reserve();
  PdfBuffer extra;
  // Length1 is the size of the font program before compression, while /Length, written with the
  // stream, is the size stored in the file.
  extra.raw(" /Length1 ").integer(int64_t(program.size()));
  writeStream(fileId,
              std::string_view(reinterpret_cast<const char*>(program.data()), program.size()),
              extra.str(), true);

  const double k = 1000.0 / p.unitsPerEm();
  // Flag bits of the PDF font descriptor: 4 symbolic, 32 nonsymbolic, 1 fixed pitch, 64 italic.
  // Exactly one of the first two is set.
  int flags = f.symbolic ? 4 : 32;
  if (p.fixedPitch()) flags |= 1;
  if (p.italicAngle() != 0) flags |= 64;
  PdfBuffer d;
  d.raw("<< /Type /FontDescriptor /FontName /").raw(baseName).raw(" /Flags ").integer(flags);
  d.raw(" /FontBBox [").num(p.xMin() * k).num(p.yMin() * k).num(p.xMax() * k).real(p.yMax() * k);
  d.raw("] /ItalicAngle ").real(p.italicAngle());
  d.raw(" /Ascent ").real(p.ascent() * k).raw(" /Descent ").real(p.descent() * k);
  d.raw(" /CapHeight ").real(p.capHeight() * k).raw(" /StemV ").integer(p.bold() ? 120 : 80);
  d.raw(" /FontFile2 ").integer(fileId).raw(" 0 R >>\nendobj\n");
  beginObject(descId);
  write(d.str());

  PdfBuffer fd;
  fd.raw("<< /Type /Font /Subtype /TrueType /BaseFont /").raw(baseName);
  fd.raw(" /FirstChar ").integer(first).raw(" /LastChar ").integer(last).raw(" /Widths [");
  // One width for each code from first to last, used or not: with only A (65) and Z (90) used, 26
  // widths are written.
  for (int c = first; c <= last; ++c) fd.num(f.widths[c]);
  fd.raw("]");
  // A symbolic font gets no encoding, so its codes are looked up through the font program's own
  // table.
  if (!f.symbolic) fd.raw(" /Encoding /WinAnsiEncoding");
  fd.raw(" /FontDescriptor ").integer(descId).raw(" 0 R >>\nendobj\n");
  beginObject(f.dictId);
  write(fd.str());
}

gdi::Status PdfDocument::Finish() {
  if (finished_) return gdi::Status::Fail("PDF file " + path_ + " was already closed");
  if (inPage_) {
    gdi::Status s = EndPage();
    if (!s) {
      Abort();
      return s;
    }
  }
  // Pages go out before the fonts, and the fonts before the page tree; the cross-reference table
  // comes last because it needs every offset.
  writePending();
  for (auto& f : fonts_) writeFont(*f);

  // Copies repeat page dictionaries over the same contents; nothing is drawn twice.
  std::vector<size_t> order;
  const size_t n = pages_.size();
  // With three pages and two copies, collated gives 0 1 2 0 1 2 and uncollated 0 0 1 1 2 2.
  if (collate_) {
    for (int c = 0; c < copies_; ++c)
      for (size_t i = 0; i < n; ++i) order.push_back(i);
  } else {
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < copies_; ++c) order.push_back(i);
  }
  std::vector<uint32_t> kids;
  kids.reserve(order.size());
  for (size_t i : order) {
    const Page& pg = pages_[i];
    // Each copy is a page object of its own, because a page may appear only once in the tree; the
    // contents and resources behind it are shared.
    const uint32_t id = reserve();
    PdfBuffer b;
    b.raw("<< /Type /Page /Parent ").integer(pagesId_).raw(" 0 R /MediaBox [0 0 ");
    b.num(pg.width).real(pg.height).raw("] /Contents ").integer(pg.contents).raw(" 0 R");
    b.raw(" /Resources ").raw(pg.resources).raw(" >>\nendobj\n");
    beginObject(id);
    write(b.str());
    kids.push_back(id);
  }
  {
    PdfBuffer b;
    b.raw("<< /Type /Pages /Count ").integer(int64_t(kids.size())).raw(" /Kids [");
    for (uint32_t id : kids) b.integer(id).raw(" 0 R ");
    b.raw("] >>\nendobj\n");
    beginObject(pagesId_);
    write(b.str());
  }
  {
    PdfBuffer b;
    b.raw("<< /Type /Catalog /Pages ").integer(pagesId_).raw(" 0 R >>\nendobj\n");
    beginObject(catalogId_);
    write(b.str());
  }
  const uint32_t infoId = reserve();
  {
    PdfBuffer b;
    b.raw("<< /Producer ").textString(options_.creator);
    if (!options_.title.empty()) b.raw(" /Title ").textString(options_.title);
    b.raw(" >>\nendobj\n");
    beginObject(infoId);
    write(b.str());
  }
  // The position is noted before the table is written, since startxref must give the table's first
  // byte.
  const uint64_t xref = pos_;
  PdfBuffer x;
  x.raw("xref\n0 ").integer(int64_t(offsets_.size())).raw("\n0000000000 65535 f \n");
  for (size_t i = 1; i < offsets_.size(); ++i) {
    // Ten digits, zero-padded, then generation 0 and "in use".
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, offsets_[i]);
    const size_t n = size_t(r.ptr - digits);
    // Every entry must be exactly 20 bytes long, as readers find entries by multiplying. Offset
    // 1234 gets six zeros in front, and the fixed tail adds the other ten bytes.
    if (n < 10) x.raw(std::string_view("0000000000", 10 - n));
    x.raw(std::string_view(digits, n)).raw(" 00000 n \n");
  }
  x.raw("trailer\n<< /Size ").integer(int64_t(offsets_.size())).raw(" /Root ");
  x.integer(catalogId_).raw(" 0 R /Info ").integer(infoId).raw(" 0 R >>\nstartxref\n");
  x.integer(int64_t(xref)).raw("\n%%EOF\n");
  write(x.str());

  bool ok = !failed_;
  int err = errno_;
  // Buffered bytes may fail to reach the disk only now, so flush and close are both checked. Each
  // runs even after an earlier failure, and the first error is the one reported.
  if (std::fflush(file_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // Cleared before Abort can run, which would otherwise close the file a second time.
  file_ = nullptr;
  if (ok && std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    Abort();
    return gdi::Status::Fail("cannot write PDF file " + path_ + ErrnoText(err));
  }
  // The temporary name no longer exists after the rename, so it is taken off the clean-up list and
  // forgotten.
  rt::UntrackTempFile(tempPath_);
  tempPath_.clear();
  finished_ = true;
  return gdi::Status::Ok();
}

}  // namespace gdi
