#include "platform/export/PngExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace xp {

namespace {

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
  const std::string file = PageFile(static_cast<int>(files_.size()) + 1);
  const gdi::Status status = page_->SavePng(file);
  page_.reset();
  if (!status.ok) {
    error_ = status.message;
    return false;
  }
  files_.push_back(file);
  return true;
}

void PngExport::EndDoc() {
  if (page_) EndPage();
  started_ = false;
}

void PngExport::AbortDoc() {
  page_.reset();
  std::error_code ec;
  for (const std::string& f : files_) std::filesystem::remove(f, ec);
  files_.clear();
  started_ = false;
}

void PngExport::Destroy() {
  page_.reset();
}

}  // namespace xp
