#pragma once

#include <memory>
#include <string>

#include "platform/gdi/DevMode.h"
#include "platform/gdi/PdfDC.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/gdi/PrinterResult.h"

namespace gdi {

// Print jobs: the printer device context of a run, made for a printer of the catalogue with
// its settings. Documents, pages and abort go through the context (StartDoc, StartPage,
// EndPage, EndDoc, AbortDoc). Every job is drawn as PDF: the PDF printer writes the file that
// StartDoc names (DocInfo::output) or `printFile`; any other printer's job goes to a spooled
// PDF file that EndDoc hands to the printer's queue, unless StartDoc names an output file
// (printing to a file).
//
// Copies: the settings' dmCopies (with DM_COPIES) are made by the device, collated when
// dmCollate is set. An engine that collates itself makes its context with one copy and runs
// the report once per copy.
class PrintJob {
 public:
  // Fails, naming the printer, when it is not installed or no longer reachable. Nothing is
  // written before StartDoc, so the context also serves as the printer's information context
  // (resolution, page size, text measuring).
  static PrintResult<std::unique_ptr<PdfDC>> CreatePrinterDC(
      const PrinterCatalogue& catalogue, const std::string& printer, const DevMode& settings,
      const std::string& printFile = "PRINT.PRN");
  // Applies changed settings (paper, orientation) to the pages started from now on.
  static void ResetDC(PdfDC& dc, const DevMode& settings, const PrinterCapabilities& capabilities);
};

}  // namespace gdi
