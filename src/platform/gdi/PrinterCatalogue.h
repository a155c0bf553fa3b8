#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/DevMode.h"
#include "platform/gdi/Paper.h"
#include "platform/gdi/PrinterResult.h"
#include "platform/gdi/Types.h"

namespace gdi {

// One installed printer: the row of the printer list (name, driver, port).
struct PrinterInfo {
  std::string name;
  std::string driver;  // make and model
  std::string port;    // device URI; "FILE:" for the PDF printer
  bool isPdf = false;  // the built-in printer that writes PDF files
  bool operator==(const PrinterInfo&) const = default;
};

// What a printer can do: its papers and paper sources, extents and resolution.
struct PrinterCapabilities {
  std::vector<PaperInfo> papers;  // in the printer's order
  std::vector<BinInfo> bins;
  SIZE minExtent{100, 100};  // tenths of a millimetre
  SIZE maxExtent{kMaxPaperSide, kMaxPaperSide};
  int dpi = 600;
  int defaultPaper = 9;  // DMPAPER_ code of the printer's default paper
};

// Where printers come from. The catalogue asks it and adds the PDF printer; tests hand in
// their own.
class PrinterSource {
 public:
  virtual ~PrinterSource() = default;
  // The printers the source has now; empty when its server cannot be reached.
  virtual std::vector<PrinterInfo> List() = 0;
  // The source's default printer, or "" when it has none.
  virtual std::string DefaultName() = 0;
  // Papers, bins and extents of a printer; nullopt when the printer is not (or no longer)
  // there.
  virtual std::optional<PrinterCapabilities> Capabilities(const std::string& name) = 0;
  // Hands a finished PDF file to the printer's queue with the settings of `dm` (copies,
  // collation, paper, source, duplex, colour). Fails, naming the printer, when the queue
  // refuses it or is gone.
  virtual gdi::Status Submit(const std::string& name, const std::string& pdfPath,
                             const std::string& title, const DevMode& dm) = 0;
  // Why the source lists no printers when that is not the plain answer of its server (a
  // server that did not answer in time), or "".
  virtual std::string Notice() const { return {}; }
};

// The printers through CUPS (libcups), when the build has it; null otherwise. `server` ("" =
// the user's configured server) is a host name ("host" or "host:port") or a local socket
// path; a server that cannot be reached lists no printers. A server that does not answer
// within `boundMs` is given up (its Notice says so), so no query waits longer than that.
inline constexpr int kPrinterQueryBoundMs = 2000;
std::unique_ptr<PrinterSource> MakeCupsPrinterSource(const std::string& server = "",
                                                     int boundMs = kPrinterQueryBoundMs);

// The printer list the engine chooses from: the source's printers, then the built-in PDF
// printer, which is always there so that a machine without printers can still print,
// preview and export.
class PrinterCatalogue {
 public:
  static constexpr const char* kPdfPrinterName = "PDF Printer";
  static constexpr const char* kPdfPrinterDriver = "PDF";
  static constexpr const char* kPdfPrinterPort = "FILE:";

  // `source` may be null (the PDF printer alone). `defaultSetting` names the preferred default
  // printer ("" = none).
  explicit PrinterCatalogue(std::unique_ptr<PrinterSource> source, std::string defaultSetting = "");
  // The catalogue over CUPS with no default setting, made on first use.
  static PrinterCatalogue& System();

  void SetDefaultSetting(std::string name) { defaultSetting_ = std::move(name); }

  // Every printer, the PDF printer last.
  std::vector<PrinterInfo> Printers() const;
  // The setting's printer when it is listed, else the source's default when listed, else the
  // PDF printer.
  PrinterInfo DefaultPrinter() const;
  // The listed printer of that name (case ignored, blanks around it too), or nullopt.
  std::optional<PrinterInfo> Find(const std::string& name) const;

  // Capabilities; fails naming the printer when it is not there (any more).
  PrintResult<PrinterCapabilities> Capabilities(const std::string& name) const;
  // The printer's own default settings (device name, its default paper, portrait, one copy,
  // automatic source, colour, simplex, its resolution); fails naming a missing printer.
  PrintResult<DevMode> DefaultSettings(const std::string& name) const;

  // The spooler's form query: this layer has no form database, so it always answers false
  // and callers take the paper list instead.
  static bool GetForm(const std::string& printer, const std::string& form, SIZE* sizeMicrons);

  PrinterSource* source() const { return source_.get(); }

 private:
  static PrinterInfo PdfPrinter();
  static PrinterCapabilities PdfCapabilities();
  std::unique_ptr<PrinterSource> source_;
  std::string defaultSetting_;
};

}  // namespace gdi
