/*
 * Keeps printers and submitted jobs in memory: AddPrinter fills a list and a capability map, and
 * Submit checks that map before reading the PDF into a new job.
 */
#include "platform/gdi/PrinterRecordingSource.h"

#include <fstream>
#include <iterator>

namespace gdi {

void PrinterRecordingSource::AddPrinter(const PrinterInfo& info,
                                        std::optional<PrinterCapabilities> caps) {
  printers_.push_back(info);
  // Adding a name again without capabilities leaves its earlier entry in place, so it can still
  // print.
  if (caps) caps_[info.name] = *caps;
}

std::optional<PrinterCapabilities> PrinterRecordingSource::Capabilities(const std::string& name) {
  auto it = caps_.find(name);
  if (it == caps_.end()) return std::nullopt;
  return it->second;
}

gdi::Status PrinterRecordingSource::Submit(const std::string& name, const std::string& pdfPath,
                                           const std::string& title, const DevMode& dm) {
  if (!caps_.count(name)) return gdi::Status::Fail("printer \"" + name + "\" is not available");
  if (!failWith_.empty()) return gdi::Status::Fail(failWith_);
  std::ifstream in(pdfPath, std::ios::binary);
  if (!in) return gdi::Status::Fail("cannot read the spooled file " + pdfPath);
  // The bytes are copied here because the spooled file may be removed after delivery.
  Job job{name, title, dm, std::string(std::istreambuf_iterator<char>(in), {})};
  jobs_.push_back(std::move(job));
  return gdi::Status::Ok();
}

}  // namespace gdi
