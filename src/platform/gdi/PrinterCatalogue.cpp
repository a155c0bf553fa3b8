#include "platform/gdi/PrinterCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace gdi {

namespace {

std::string Key(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(' ');
  std::string k = s.substr(a, b - a + 1);
  for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

}  // namespace

PrinterCatalogue::PrinterCatalogue(std::unique_ptr<PrinterSource> source,
                                   std::string defaultSetting)
    : source_(std::move(source)), defaultSetting_(std::move(defaultSetting)) {}

PrinterCatalogue& PrinterCatalogue::System() {
  static PrinterCatalogue catalogue = [] {
    PrinterCatalogue c(MakeCupsPrinterSource());
    // No window may be up yet (the catalogue is made while a report is opened): the reason
    // goes to the error stream, once.
    if (c.source_ && !c.source_->Notice().empty())
      std::fprintf(stderr, "kwreport: %s\n", c.source_->Notice().c_str());
    return c;
  }();
  return catalogue;
}

PrinterInfo PrinterCatalogue::PdfPrinter() {
  return PrinterInfo{kPdfPrinterName, kPdfPrinterDriver, kPdfPrinterPort, true};
}

PrinterCapabilities PrinterCatalogue::PdfCapabilities() {
  PrinterCapabilities c;
  auto papers = StandardPapers();
  c.papers.assign(papers.begin(), papers.end());
  auto bins = StandardBins();
  c.bins.assign(bins.begin(), bins.end());
  c.defaultPaper = 9;
  return c;
}

std::vector<PrinterInfo> PrinterCatalogue::Printers() const {
  std::vector<PrinterInfo> list;
  if (source_) list = source_->List();
  // A queue that happens to carry the PDF printer's name would make it unreachable; the
  // built-in printer keeps its name and the queue is listed under its own.
  std::erase_if(list, [](const PrinterInfo& p) { return Key(p.name) == Key(kPdfPrinterName); });
  list.push_back(PdfPrinter());
  return list;
}

std::optional<PrinterInfo> PrinterCatalogue::Find(const std::string& name) const {
  const std::string k = Key(name);
  // The built-in printer keeps its name whatever the queues are called: the system's list is
  // not asked for it (a round trip to the print server each time).
  if (k == Key(kPdfPrinterName)) return PdfPrinter();
  for (const PrinterInfo& p : Printers())
    if (Key(p.name) == k) return p;
  return std::nullopt;
}

PrinterInfo PrinterCatalogue::DefaultPrinter() const {
  if (!Key(defaultSetting_).empty()) {
    if (auto p = Find(defaultSetting_)) return *p;
  }
  if (source_) {
    const std::string d = source_->DefaultName();
    if (!d.empty()) {
      if (auto p = Find(d)) return *p;
    }
  }
  return PdfPrinter();
}

PrintResult<PrinterCapabilities> PrinterCatalogue::Capabilities(const std::string& name) const {
  auto p = Find(name);
  if (!p)
    return PrintResult<PrinterCapabilities>::Fail("printer \"" + name + "\" is not installed");
  if (p->isPdf) return PdfCapabilities();
  auto caps = source_ ? source_->Capabilities(p->name) : std::nullopt;
  if (!caps)
    return PrintResult<PrinterCapabilities>::Fail("printer \"" + p->name + "\" is not available");
  if (caps->papers.empty()) {
    // A queue that reports no media takes the standard list.
    auto papers = StandardPapers();
    caps->papers.assign(papers.begin(), papers.end());
  }
  if (caps->bins.empty()) caps->bins.push_back(BinInfo{DMBIN_AUTO, "Automatically Select"});
  return *caps;
}

PrintResult<DevMode> PrinterCatalogue::DefaultSettings(const std::string& name) const {
  auto caps = Capabilities(name);
  if (!caps) return PrintResult<DevMode>::Fail(caps.error());
  auto p = Find(name);
  DevMode dm;
  dm.deviceName = p->name.substr(0, DevMode::kNameSize - 1);
  dm.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
              DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_COLLATE | DM_FORMNAME;
  dm.orientation = DMORIENT_PORTRAIT;
  dm.paperSize = int16_t(caps->defaultPaper);
  for (const PaperInfo& paper : caps->papers) {
    if (paper.code == caps->defaultPaper) {
      dm.formName = paper.name.substr(0, DevMode::kNameSize);
      dm.paperWidth = int16_t(std::min(paper.width, 32767));
      dm.paperLength = int16_t(std::min(paper.length, 32767));
      break;
    }
  }
  dm.copies = 1;
  dm.defaultSource = DMBIN_AUTO;
  dm.printQuality = int16_t(caps->dpi);
  dm.yResolution = int16_t(caps->dpi);
  dm.color = DMCOLOR_COLOR;
  dm.duplex = DMDUP_SIMPLEX;
  dm.collate = DMCOLLATE_TRUE;
  return dm;
}

bool PrinterCatalogue::GetForm(const std::string&, const std::string&, SIZE*) {
  return false;
}

}  // namespace gdi
