#include "platform/export/PngExport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/runtime/PrivateFiles.h"

namespace xp {

namespace {

namespace fs = std::filesystem;

void Describe(rt::ClassInfo& c) {
  c.Access("Resolution",
           [](rt::Object& o) { return rt::Value(static_cast<PngExport&>(o).Resolution()); });
  c.Assign("Resolution", [](rt::Object& o, const rt::Value& v) {
    if (v.IsNumber()) static_cast<PngExport&>(o).SetResolution(v.AsLong());
  });
}

}  // namespace

RT_DEFINE_CLASS(PngExport, ExportObject, "kwPngExport", &Describe)

void PngExport::RegisterClass() {
  (void)StaticClass();
}

PngExport::~PngExport() {
  Destroy();
}

void PngExport::SetResolution(int ppi) {
  resolution_ = std::clamp(ppi, kMinResolution, kMaxResolution);
}

std::string PngExport::PageFile(int page) const {
  const std::filesystem::path name = FileName();
  std::filesystem::path stem = name;
  stem.replace_extension();
  const std::string ext = name.has_extension() ? name.extension().string() : ".png";
  return stem.string() + "-" + std::to_string(page) + ext;
}

bool PngExport::StartDoc(const ExportDocument& doc) {
  RemovePending();
  error_.clear();
  files_.clear();
  doc_ = doc;
  started_ = !FileName().empty();
  if (!started_) error_ = "no file name";
  return started_;
}

void PngExport::StartPage() {
  page_.reset();
  if (!started_) return;
  const int w = static_cast<int>(std::lround(doc_.paperWidthInches * resolution_));
  const int h = static_cast<int>(std::lround(doc_.paperLengthInches * resolution_));
  page_ = gdi::ImageDC::Create(std::clamp(w, 1, 32768), std::clamp(h, 1, 32768), resolution_);
  if (!page_) return;
  // The replay speaks the page's logical units; the image has `resolution_` pixels per inch.
  page_->SetMapMode(gdi::MM_ANISOTROPIC);
  page_->SetWindowExtEx(doc_.hPixelsPerInch, doc_.vPixelsPerInch);
  page_->SetViewportExtEx(resolution_, resolution_);
  Place(*page_, doc_, resolution_, resolution_);
}

bool PngExport::EndPage() {
  if (!page_) return false;
  ReleaseObjects(*page_);
  const std::string file = PageFile(static_cast<int>(pending_.size()) + 1);
  std::string png;
  const gdi::Status encoded = page_->EncodePng(&png);
  page_.reset();
  if (!encoded.ok) {
    error_ = "cannot write " + file + ": " + encoded.message;
    return false;
  }
  // Each page waits under a name of its own, made exclusively beside its final name (never
  // through a planted link); only a whole set is renamed into place, in EndDoc.
  const fs::path target(file);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  rt::CreatedFile side =
      rt::CreateUniqueFile(folder, target.filename().string() + ".part", "", true);
  int error = side.fd < 0 ? side.error : 0;
  if (side.fd >= 0) {
    pending_.push_back({side.name, file});
    for (size_t done = 0; !error && done < png.size();) {
      const ssize_t n = ::write(side.fd, png.data() + done, png.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        error = n < 0 ? errno : EIO;
      else
        done += static_cast<size_t>(n);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (!error && ::fchmod(side.fd, 0666 & ~mask) != 0) error = errno;
    if (::close(side.fd) != 0 && !error) error = errno;
  }
  if (error) {
    error_ = "cannot write " + file + ": " + std::strerror(error);
    return false;
  }
  return true;
}

void PngExport::EndDoc() {
  if (page_) EndPage();
  started_ = false;
  // A failed page spoils the set: the pages of an earlier export stay as they were.
  if (!error_.empty()) {
    RemovePending();
    return;
  }
  for (const Pending& p : pending_) {
    if (::rename(p.temp.c_str(), p.file.c_str()) != 0) {
      error_ = "cannot write " + p.file + ": " + std::strerror(errno);
      break;
    }
    rt::UntrackTempFile(p.temp);
    files_.push_back(p.file);
  }
  RemovePending();
  if (error_.empty()) RemoveStalePages(static_cast<int>(files_.size()));
}

void PngExport::RemoveStalePages(int count) {
  // Pages "stem-N.ext" beyond the new count belong to a longer earlier export of the same name.
  const fs::path name = FileName();
  const std::string stem = name.stem().string() + "-";
  const std::string ext = name.has_extension() ? name.extension().string() : ".png";
  const fs::path folder = name.has_parent_path() ? name.parent_path() : fs::path(".");
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.size() <= stem.size() + ext.size() || file.rfind(stem, 0) != 0 ||
        file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string digits = file.substr(stem.size(), file.size() - stem.size() - ext.size());
    if (digits.size() > 9 || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (std::stoi(digits) > count) stale.push_back(it->path());
  }
  for (const fs::path& p : stale) ::unlink(p.c_str());
}

void PngExport::RemovePending() {
  for (const Pending& p : pending_) {
    ::unlink(p.temp.c_str());
    rt::UntrackTempFile(p.temp);
  }
  pending_.clear();
}

void PngExport::AbortDoc() {
  page_.reset();
  RemovePending();
  files_.clear();
  started_ = false;
}

void PngExport::Destroy() {
  page_.reset();
  RemovePending();
}

}  // namespace xp
