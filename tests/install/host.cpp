// A tiny host built against the installed library: exports a report to PDF through the public
// API and answers 0 only when the device's record says every page was written and the language
// module's texts were found (beside the installed library, with no library path set).
#include <iostream>

#include "core/LanguageLibrary.h"
#include "engine/PtrDevice.h"
#include "platform/gui/Desktop.h"
#include "report/KwReport.h"
#include "ui/KwLibrary.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: host REPORT OUT.pdf\n";
    return 2;
  }
  gui::Desktop::Current().SetPolicy(gui::ModalPolicy::AnswerCancel);
  if (!kw::StartKwLibrary()) return 1;
  if (kw::kwLangString(4005).empty()) {
    std::cerr << "host: the language module's texts are missing\n";
    return 1;
  }
  auto report = kw::KwReport::Create(nullptr, rt::Value(std::string(argv[1])));
  if (!report->IsValid() || !report->Connect2Source()) return 1;
  report->PrintExport(rt::Value(), rt::Value(), rt::Value(std::string("PDF")),
                      rt::Value(std::string(argv[2])));
  auto* device = dynamic_cast<kw::PtrDevice*>(report->PrinterDevice());
  const bool done = device && device->LastRun().completed;
  std::cout << (done ? "exported " : "failed ") << (device ? device->LastRun().pages : 0)
            << " pages\n";
  report->Close();
  return done ? 0 : 1;
}
