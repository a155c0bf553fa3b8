// kwreport: runs a report definition file as a user runs it, through the library's public API.
//
//   kwreport export REPORT [--type PDF] [--out FILE]
//   kwreport print REPORT [--printer NAME] [--copies N] [--from N] [--to N] [--out FILE]
//   kwreport preview REPORT
//   kwreport printers
//   common options: --data DIR, --table ALIAS=FILE (repeatable), --ini FILE, --quiet, and the
//   host overrides --filter EXPR, --sort KEYS, --var NAME=VALUE (repeatable) of --section N
//
// Exit status 0 only when the run wrote what was asked; 1 when it failed (the engine's error
// text is on stderr); 2 for a command line that cannot be used. Every dialog the engine shows is
// answered by its default, with its caption and text written to stderr.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "core/kwIniFileSpec.h"
#include "engine/PtrDevice.h"
#include "platform/export/ExportTypes.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Text.h"
#include "report/KwReport.h"
#include "ui/KwLibrary.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: kwreport export REPORT [--type PDF|PNG|TXT] [--out FILE] [--resolution PPI]\n"
    "                              [options]\n"
    "       kwreport print REPORT [--printer NAME] [--copies N] [--from N] [--to N]\n"
    "                             [--out FILE] [options]\n"
    "       kwreport preview REPORT [options]\n"
    "       kwreport printers\n"
    "options: --data DIR  --table ALIAS=FILE  --ini FILE  --quiet\n"
    "         --filter EXPR  --sort KEYS  --var NAME=VALUE  --section N\n";

struct Options {
  std::string command, report;
  std::string type = "PDF", out, printer, data, ini;
  std::vector<std::pair<std::string, std::string>> tables, vars;
  std::optional<std::string> filter, sort;
  int copies = 0, from = 0, to = 0, section = 0, resolution = 0;
  bool quiet = false;
};

int Fail(const std::string& text) {
  std::cerr << "kwreport: " << text << "\n";
  return 1;
}

int Usage(const std::string& why) {
  std::cerr << "kwreport: " << why << "\n" << kUsage;
  return 2;
}

bool ParseCount(const std::string& text, int& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno || end == text.c_str() || *end || v < 1 || v > 32000) return false;
  out = static_cast<int>(v);
  return true;
}

// Answers "" or what is wrong with the command line.
std::string Parse(int argc, char** argv, Options& o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return "no command";
  o.command = args[0];
  if (o.command != "export" && o.command != "print" && o.command != "preview" &&
      o.command != "printers")
    return "unknown command \"" + o.command + "\"";
  size_t i = 1;
  if (o.command != "printers") {
    if (args.size() < 2 || args[1].rfind("--", 0) == 0) return "no report file";
    o.report = args[1];
    i = 2;
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (i + 1 >= args.size()) return "option " + a + " needs a value";
    const std::string& v = args[++i];
    const bool print = o.command == "print", exporting = o.command == "export";
    if (a == "--data") {
      o.data = v;
    } else if (a == "--ini") {
      o.ini = v;
    } else if (a == "--table") {
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
        return "--table takes ALIAS=FILE, not \"" + v + "\"";
      o.tables.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--var") {
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return "--var takes NAME=VALUE, not \"" + v + "\"";
      o.vars.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--filter") {
      o.filter = v;
    } else if (a == "--sort") {
      o.sort = v;
    } else if (a == "--section") {
      if (!ParseCount(v, o.section)) return "--section takes a section number, not \"" + v + "\"";
    } else if (a == "--out" && (print || exporting)) {
      o.out = v;
    } else if (a == "--type" && exporting) {
      o.type = v;
    } else if (a == "--resolution" && exporting) {
      if (!ParseCount(v, o.resolution) || o.resolution > 1200)
        return "--resolution takes pixels per inch from 1 to 1200, not \"" + v + "\"";
    } else if (a == "--printer" && print) {
      o.printer = v;
    } else if ((a == "--copies" || a == "--from" || a == "--to") && print) {
      int& n = a == "--copies" ? o.copies : a == "--from" ? o.from : o.to;
      if (!ParseCount(v, n)) return a + " takes a number from 1 to 32000, not \"" + v + "\"";
    } else {
      return "unknown option " + a + " for " + o.command;
    }
  }
  if (o.from && o.to && o.from > o.to) return "--from is after --to";
  if (o.resolution && rt::Upper(o.type) != "PNG") return "--resolution goes with --type PNG";
  if (o.command == "printers" && !o.report.empty()) return "printers takes no report";
  return "";
}

// Found before the run: a file that cannot be written is said before any page is rendered.
std::string CannotWrite(const std::string& file) {
  std::error_code ec;
  const bool existed = fs::exists(file, ec);
  if (existed && fs::is_directory(file, ec)) return "is a folder";
  std::ofstream probe(file, std::ios::binary | std::ios::app);
  if (!probe) return std::strerror(errno ? errno : EACCES);
  probe.close();
  if (!existed) fs::remove(file, ec);
  return "";
}

// The print and export boxes of the run, with the page counter copied to a terminal's stderr.
class ProgressWindow final : public kw::RunWindow {
 public:
  explicit ProgressWindow(std::unique_ptr<kw::RunWindow> inner) : inner_(std::move(inner)) {}
  ~ProgressWindow() override {
    if (shown_) std::fputs("\r            \r", stderr);
  }
  void ForceStable() override { inner_->ForceStable(); }
  bool Quit() override { return inner_->Quit(); }
  bool RequestEnd(bool force) override { return inner_->RequestEnd(force); }
  void Show() override { inner_->Show(); }
  void SetPageNo(int32_t page) override {
    if (page > 0) {
      std::fprintf(stderr, "\rpage %d", page);
      std::fflush(stderr);
      shown_ = true;
    }
    inner_->SetPageNo(page);
  }
  void SetRange(int32_t pages) override { inner_->SetRange(pages); }
  void Hide() override { inner_->Hide(); }
  void EndDialog(int result) override { inner_->EndDialog(result); }
  void PaintNewPage() override { inner_->PaintNewPage(); }
  void CalcFormSize() override { inner_->CalcFormSize(); }
  void Repaint() override { inner_->Repaint(); }
  void ForcePaint() override { inner_->ForcePaint(); }
  void RepaintPageArea() override { inner_->RepaintPageArea(); }
  int16_t Zoom() const override { return inner_->Zoom(); }
  void EndPreview() override { inner_->EndPreview(); }
  void SetBusyPointer(bool busy) override { inner_->SetBusyPointer(busy); }
  uintptr_t Handle() const override { return inner_->Handle(); }
  std::optional<gui::WindowPlacement> Placement() const override { return inner_->Placement(); }

 private:
  std::unique_ptr<kw::RunWindow> inner_;
  bool shown_ = false;
};

void ShowProgress() {
  auto previous = std::make_shared<kw::PtrDevice::RunWindowFactory>();
  *previous = kw::PtrDevice::SetRunWindowFactory(
      [previous](kw::PtrDevice& device,
                 const kw::PtrDevice::RunWindowRequest& request) -> std::unique_ptr<kw::RunWindow> {
        std::unique_ptr<kw::RunWindow> inner = *previous ? (*previous)(device, request) : nullptr;
        if (!inner) inner = kw::PtrDevice::BuiltInRunWindow(device, request);
        if (!inner || request.kind == kw::PtrDevice::RunWindowKind::Preview) return inner;
        return std::make_unique<ProgressWindow>(std::move(inner));
      });
}

int Printers() {
  kw::PtrDevice device(nullptr, nullptr);
  const std::string current = device.PrinterName();
  for (const kw::PrinterRow& row : device.GetPrinters()) {
    std::cout << (row.name == current ? "* " : "  ") << row.name;
    if (!row.port.empty()) std::cout << " (" << row.port << ")";
    std::cout << "\n";
  }
  return 0;
}

// A number when the whole text reads as one, else the text.
rt::Value VariableValue(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (!text.empty() && end && !*end) return rt::Value(v);
  return rt::Value(text);
}

// The host's overrides, through the report's forwarders to the section; "" or what failed.
std::string ApplyOverrides(kw::KwReport& r, const Options& o) {
  const rt::Value section = o.section ? rt::Value(int32_t{o.section}) : rt::Value();
  const bool any = o.filter || o.sort || !o.vars.empty();
  if (any && !r.GetSection(section))
    return "the report has no section " + std::to_string(o.section);
  if (o.filter && !r.SetFilterExpression(*o.filter, section))
    return "the filter cannot be set: " + *o.filter;
  if (o.sort && !r.SetSortOrder(*o.sort, rt::Value(), section))
    return "the sort order cannot be set: " + *o.sort;
  for (const auto& [name, value] : o.vars)
    if (!r.SetVariableValue(name, VariableValue(value), section))
      return "the report has no variable " + name;
  return "";
}

size_t ModalCount() {
  return gui::Desktop::Current().Records().size();
}

int RunReport(const Options& o) {
  std::error_code ec;
  const std::string report = fs::absolute(o.report, ec).string();
  std::string data = o.data.empty() ? fs::path(report).parent_path().string() : o.data;
  if (!data.empty() && data.back() != '/') data += '/';
  rt::ObjectRef exporter;
  if (o.command == "export" && !(exporter = xp::CreateExportFromType(o.type))) {
    std::string known;
    for (const xp::ExportType& t : xp::ExportTypes())
      known += (known.empty() ? "" : ", ") + t.symbol;
    return Fail("unknown export type \"" + o.type + "\" (known: " + known + ")");
  }

  rt::Value overrides;
  if (!o.tables.empty()) {
    rt::Array rows = rt::Array::New();
    for (const auto& [alias, file] : o.tables) {
      rows.Add(rt::Value(rt::Array::Of({rt::Value(alias), rt::Value(file)})));
    }
    overrides = rt::Value(rows);
  }

  // The engine waits for a report file that cannot be opened, as for one another program holds;
  // a file that is not there at all is said at once, in the engine's words.
  if (!fs::exists(report, ec) && !fs::exists(rdd::ResolveFileName(report), ec))
    return Fail(kw::kwLangString(4058) + ": " + kw::kwLangString(4054) + report + " [" +
                std::strerror(ENOENT) + "]");

  const size_t before = ModalCount();
  std::shared_ptr<kw::KwReport> r =
      kw::KwReport::Create(nullptr, rt::Value(report), rt::Value(data), overrides);
  if (!r->IsValid()) {
    if (ModalCount() == before) return Fail("cannot read the report " + o.report);
    return 1;
  }
  auto* device = dynamic_cast<kw::PtrDevice*>(r->PrinterDevice());
  if (!device) return Fail("the report has no output device");

  if (o.command == "preview") {
    if (!rt::ClassRegistry::Global().Find(kw::PtrDevice::kDefaultPreviewClass))
      return Fail("the preview window is not part of this build; use export or print");
    if (!gui::Desktop::Current().GetBackend())
      return Fail("the preview window needs an X display (DISPLAY)");
  }

  std::string out = o.out;
  if (o.command == "export" && out.empty())
    out = fs::path(o.report).stem().string() + "." + rt::Lower(o.type);
  if (!out.empty()) {
    out = fs::absolute(out, ec).string();
    if (const std::string why = CannotWrite(out); !why.empty())
      return Fail("cannot write " + out + ": " + why);
  }
  if (o.command == "print") {
    if (!o.printer.empty() && !device->SetPrinterByName(o.printer))
      return Fail(kw::kwLangString(4107) + " (" + o.printer + ")");
    if (o.copies) device->SetCopies(o.copies);
    if (o.from || o.to) {
      device->SetPageNums(true);
      device->SetFromPage(o.from ? o.from : 1);
      device->SetToPage(o.to ? o.to : 0);
    }
  }
  if (const std::string why = ApplyOverrides(*r, o); !why.empty()) return Fail(why);
  if (!r->Connect2Source()) return 1;

  if (o.command == "preview") {
    r->PrintPreview();
    r->Close();
    return 0;
  }
  if (o.command == "print")
    r->Print(rt::Value(), out.empty() ? rt::Value() : rt::Value(out));
  else if (o.resolution) {
    // The resolution is the export object's own setting: hand the report the object itself,
    // which then carries the file name too.
    rt::IVarPut(rt::Value(exporter), rt::Symbol("Resolution"), rt::Value(int32_t{o.resolution}));
    rt::IVarPut(rt::Value(exporter), rt::Symbol("FileName"), rt::Value(out));
    r->PrintExport(rt::Value(), rt::Value(), rt::Value(exporter), rt::Value(out));
  } else {
    r->PrintExport(rt::Value(), rt::Value(), rt::Value(o.type), rt::Value(out));
  }

  const kw::PtrDevice::RunRecord run = device->LastRun();
  r->Close();
  if (run.kind != o.command || !run.completed) {
    if (!run.error.empty()) return 1;  // the engine said why
    return Fail(run.kind.empty() ? "the run did not start"
                                 : "the run stopped after " + std::to_string(run.pages) + " pages");
  }
  if (!o.quiet) {
    std::cout << (run.toFile ? "wrote " : "printed on ") << run.output << " (" << run.pages
              << (run.pages == 1 ? " page)" : " pages)") << "\n";
  }
  // Pages written around an error (an expression that did not compile, a table that was not
  // found for one part) are not what was asked.
  if (kw::ErrorsReported() != 0) return Fail("the engine reported errors (above) during the run");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const std::string why = Parse(argc, argv, o); !why.empty()) return Usage(why);
  if (!o.ini.empty()) {
    std::error_code ec;
    if (!fs::is_regular_file(o.ini, ec)) return Fail("cannot read the settings file " + o.ini);
    kw::kwIniFileSpec::SetEngineFile(fs::absolute(o.ini).string());
  }
  // Only a preview opens the screen. No one sits at the other runs: each dialog gets its default
  // answer, said on stderr.
  if (o.command != "preview") setenv("KW_HEADLESS", "1", 1);
  gui::Desktop::Current().SetPolicy(gui::ModalPolicy::AnswerCancel);
  try {
    if (!kw::StartKwLibrary()) return Fail("the library could not start");
    if (!o.quiet && isatty(STDERR_FILENO)) ShowProgress();
    return o.command == "printers" ? Printers() : RunReport(o);
  } catch (const rt::BreakException&) {
    return Fail("the run was broken off by an error");
  } catch (const std::exception& e) {
    return Fail(std::string("failed: ") + e.what());
  }
}
