#include "platform/gdi/PrintJob.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/Environment.h"
#include "platform/runtime/PrivateFiles.h"

namespace gdi {

namespace {

// A name for a spooled copy in the user's private temporary folder, unique within the process
// and across processes; "" when there is no private folder. No other user can plant a link at
// the name or read the document before it is sent.
std::string SpoolPath() {
  static std::atomic<unsigned> counter{0};
  const std::string folder = rt::PrivateFolder(rt::SystemTempDir(), "Kw2");
  if (folder.empty()) return {};
  // Tracked, so a print ended by a signal while the queue waits leaves no copy; the pid in the
  // name lets a later run's start-up sweep remove the copy of a process that was killed.
  const std::string name =
      folder + "kwprint-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pdf";
  rt::TrackTempFile(name);
  return name;
}

}  // namespace

PrintResult<std::unique_ptr<PdfDC>> PrintJob::CreatePrinterDC(const PrinterCatalogue& catalogue,
                                                              const std::string& printer,
                                                              const DevMode& settings,
                                                              const std::string& printFile) {
  using R = PrintResult<std::unique_ptr<PdfDC>>;
  auto info = catalogue.Find(printer);
  if (!info) return R::Fail("printer \"" + printer + "\" is not installed");
  auto caps = catalogue.Capabilities(info->name);
  if (!caps) return R::Fail(caps.error());

  PdfSetup setup;
  setup.page = ResolvePageSize(settings, caps->papers);
  setup.dpi = caps->dpi;
  setup.pdf.title = "";
  const int copies = settings.Has(DM_COPIES) ? std::clamp<int>(settings.copies, 1, 999) : 1;
  const bool collate = settings.Has(DM_COLLATE) && settings.collate == DMCOLLATE_TRUE;
  if (info->isPdf) {
    setup.path = printFile.empty() ? "PRINT.PRN" : printFile;
    setup.copies = copies;
    setup.collate = collate;
  } else {
    // The queue makes the copies; the spooled file holds one.
    setup.path = SpoolPath();
    if (setup.path.empty())
      return R::Fail("no private temporary folder for the print spool file in " +
                     rt::SystemTempDir() + ": " + std::strerror(errno));
    setup.removeAfterDeliver = true;
    PrinterSource* source = catalogue.source();
    const std::string name = info->name;
    const DevMode dm = settings;
    setup.deliver = [source, name, dm](const std::string& pdf,
                                       const std::string& title) -> gdi::Status {
      if (!source) return gdi::Status::Fail("printer \"" + name + "\" is not available");
      return source->Submit(name, pdf, title, dm);
    };
  }
  return R(std::make_unique<PdfDC>(setup));
}

void PrintJob::ResetDC(PdfDC& dc, const DevMode& settings,
                       const PrinterCapabilities& capabilities) {
  dc.SetPageSize(ResolvePageSize(settings, capabilities.papers));
}

}  // namespace gdi
