// The PNG export type: one PNG image per exported page, the whole paper at the resolution the
// user sets. The pages of "report.png" are written as "report-1.png", "report-2.png", ... : each
// under a temporary name first, renamed into place only when the whole document succeeded, after
// which pages of the same name beyond the new count (of a longer earlier export) are removed. A
// failed or abandoned document leaves none of its images behind and the earlier set untouched.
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
  // The images of the last document that ended whole.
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
  void RemoveStalePages(int count);
  // Removes the pages still under their temporary names.
  void RemovePending();

  struct Pending {
    std::string temp, file;
  };

  int resolution_ = 150;
  ExportDocument doc_;
  bool started_ = false;
  std::unique_ptr<gdi::ImageDC> page_;
  std::vector<std::string> files_;
  std::vector<Pending> pending_;
  std::string error_;
};

}  // namespace xp
