// The PNG export type: one PNG image per exported page, the whole paper at the resolution the
// user sets. The pages of "report.png" are written as "report-1.png", "report-2.png", ... ; an
// abandoned document leaves none of its images behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/export/DrawingExport.h"
#include "platform/gdi/ImageDC.h"

namespace xp {

class PngExport final : public DrawingExport {
  RT_DECLARE_CLASS()

 public:
  // Resolutions accepted, in pixels per inch; others are brought into this range.
  static constexpr int kMinResolution = 24;
  static constexpr int kMaxResolution = 1200;
  // Registers the class "kwPngExport" (by-name access to Resolution as well).
  static void RegisterClass();

  PngExport() = default;
  ~PngExport() override;

  std::string Pattern() const override { return "*.png"; }
  std::string PatternName() const override { return "PNG (*.png)"; }

  // Pixels per inch of the images (default 150).
  int Resolution() const { return resolution_; }
  void SetResolution(int ppi);
  // The file of page n (from 1) for the current FileName.
  std::string PageFile(int page) const;
  // The images written so far in this document.
  const std::vector<std::string>& Files() const { return files_; }

  bool StartDoc(const ExportDocument& doc) override;
  void StartPage() override;
  bool EndPage() override;
  void ResetDC(const ExportDocument& doc) override { doc_ = doc; }
  void EndDoc() override;
  void AbortDoc() override;
  bool HasDestroy() const override { return true; }
  void Destroy() override;
  std::string LastError() const override { return error_; }

 private:
  gdi::DC* PageDC() override { return page_.get(); }

  int resolution_ = 150;
  ExportDocument doc_;
  bool started_ = false;
  std::unique_ptr<gdi::ImageDC> page_;
  std::vector<std::string> files_;
  std::string error_;
};

}  // namespace xp
