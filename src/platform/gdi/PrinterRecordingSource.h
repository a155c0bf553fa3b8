#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/PrinterCatalogue.h"

namespace gdi {

// A printer source with printers set by hand that keeps every job it is handed, for tests of
// print runs on machines without printers. A printer listed without capabilities behaves as
// one that vanished after it was listed.
class PrinterRecordingSource final : public PrinterSource {
 public:
  struct Job {
    std::string printer;
    std::string title;
    DevMode settings;
    std::string pdf;  // the file's bytes as they were at submission
  };

  // Lists `info`; with `caps` it can print, without it has vanished.
  void AddPrinter(const PrinterInfo& info, std::optional<PrinterCapabilities> caps);
  void SetDefault(std::string name) { default_ = std::move(name); }
  // Makes the next submissions fail with `message` ("" = succeed again).
  void FailSubmissions(std::string message) { failWith_ = std::move(message); }
  const std::vector<Job>& jobs() const { return jobs_; }

  std::vector<PrinterInfo> List() override { return printers_; }
  std::string DefaultName() override { return default_; }
  std::optional<PrinterCapabilities> Capabilities(const std::string& name) override;
  gdi::Status Submit(const std::string& name, const std::string& pdfPath, const std::string& title,
                     const DevMode& dm) override;

 private:
  std::vector<PrinterInfo> printers_;
  std::map<std::string, PrinterCapabilities> caps_;
  std::string default_;
  std::string failWith_;
  std::vector<Job> jobs_;
};

}  // namespace gdi
