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
// text is on stderr); 2 for a command line that cannot be used; 128 + the signal's number when
// SIGINT, SIGTERM or SIGHUP ended it (its unfinished files removed). Every dialog the engine
// shows is answered by its default, with "kwreport: CAPTION: TEXT" written to stderr.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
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
#include <thread>
#include <vector>

#include "core/ErrorReporting.h"
#include "core/LanguageLibrary.h"
#include "core/kwIniFileSpec.h"
#include "engine/PtrDevice.h"
#include "platform/export/ExportTypes.h"
#include "platform/export/PngExport.h"
#include "platform/gui/Desktop.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/PrivateFiles.h"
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
    "       kwreport --help | --version\n"
    "options: --data DIR  --table ALIAS=FILE  --ini FILE  --quiet\n"
    "         --filter EXPR  --sort KEYS  --var NAME=VALUE  --section N\n"
    "Options may come anywhere after the command, as --name VALUE or --name=VALUE.\n"
    "Exit status: 0 done, 1 the run failed, 2 a command line that cannot be used,\n"
    "129/130/143 ended by SIGHUP/SIGINT/SIGTERM.\n";

#ifndef KW_VERSION
#define KW_VERSION "1.0"
#endif

struct Options {
  std::string command, report;
  std::string type = "PDF", out, printer, data, ini;
  std::vector<std::pair<std::string, std::string>> tables, vars;
  std::optional<std::string> filter, sort;
  int copies = 0, from = 0, to = 0, section = 0, resolution = 0;
  bool quiet = false, help = false, version = false;
};

int Fail(const std::string& text) {
  std::cerr << "kwreport: " << text << "\n";
  return 1;
}

int Usage(const std::string& why) {
  std::cerr << "kwreport: " << why << "\n" << kUsage;
  return 2;
}

// The bounds a number option takes; the messages name them.
struct Bound {
  int low, high;
};
constexpr Bound kPageBound{1, 31999};  // the device takes pages up to 31999
constexpr Bound kCopiesBound{1, 999};  // what a print job makes
constexpr Bound kResolutionBound{xp::PngExport::kMinResolution, xp::PngExport::kMaxResolution};

// "" or why text is no whole number within the bound.
std::string ParseCount(const std::string& option, const std::string& text, Bound bound, int& out,
                       const char* what = "a number") {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno || end == text.c_str() || *end || v < bound.low || v > bound.high)
    return option + " takes " + what + " from " + std::to_string(bound.low) + " to " +
           std::to_string(bound.high) + ", not \"" + text + "\"";
  out = static_cast<int>(v);
  return "";
}

// What each option is: whether it takes a value, and the commands it goes with ("" all that run
// a report).
struct OptionInfo {
  const char* name;
  bool value;
  const char* commands;
};
constexpr OptionInfo kOptions[] = {
    {"--quiet", false, ""},
    {"--data", true, ""},
    {"--ini", true, ""},
    {"--table", true, ""},
    {"--var", true, ""},
    {"--filter", true, ""},
    {"--sort", true, ""},
    {"--section", true, ""},
    {"--out", true, "export print"},
    {"--type", true, "export"},
    {"--resolution", true, "export"},
    {"--printer", true, "print"},
    {"--copies", true, "print"},
    {"--from", true, "print"},
    {"--to", true, "print"},
};

const OptionInfo* FindOption(const std::string& name) {
  for (const OptionInfo& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

bool GoesWith(const OptionInfo& info, const std::string& command) {
  const std::string list = info.commands;
  if (list.empty()) return command != "printers";
  return (" " + list + " ").find(" " + command + " ") != std::string::npos;
}

// Takes one option's value into o; "" or what is wrong with it.
std::string TakeOption(const std::string& a, const std::string& v, Options& o) {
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
    return ParseCount(a, v, kPageBound, o.section, "a section number");
  } else if (a == "--out") {
    o.out = v;
  } else if (a == "--type") {
    o.type = v;
  } else if (a == "--resolution") {
    return ParseCount(a, v, kResolutionBound, o.resolution, "pixels per inch");
  } else if (a == "--printer") {
    o.printer = v;
  } else if (a == "--copies") {
    return ParseCount(a, v, kCopiesBound, o.copies);
  } else if (a == "--from" || a == "--to") {
    return ParseCount(a, v, kPageBound, a == "--from" ? o.from : o.to, "a page number");
  }
  return "";
}

// Answers "" or what is wrong with the command line.
std::string Parse(int argc, char** argv, Options& o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help and version answer whatever else the line holds.
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") o.help = true;
    if (a == "--version") o.version = true;
  }
  if (o.help || o.version) return "";
  // Options may come before or after the command and the report; the first two plain words are
  // the command and the report, "--" ends the options.
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> given;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      words.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const OptionInfo* info = FindOption(name);
    if (!info) return "unknown option " + name;
    if (!info->value) {
      if (eq != std::string::npos) return "option " + name + " takes no value";
      given.emplace_back(name, "");
    } else if (eq != std::string::npos) {
      given.emplace_back(name, a.substr(eq + 1));
    } else {
      if (i + 1 >= args.size()) return "option " + name + " needs a value";
      given.emplace_back(name, args[++i]);
    }
  }
  if (words.empty()) return "no command";
  o.command = words[0];
  if (o.command != "export" && o.command != "print" && o.command != "preview" &&
      o.command != "printers")
    return "unknown command \"" + o.command + "\"";
  size_t used = 1;
  if (o.command != "printers") {
    if (words.size() < 2) return "no report file";
    o.report = words[1];
    used = 2;
  }
  if (words.size() > used)
    return o.command == "printers" ? "printers takes no report"
                                   : "unexpected argument \"" + words[used] + "\"";
  for (const auto& [name, value] : given) {
    if (name == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (!GoesWith(*FindOption(name), o.command))
      return "unknown option " + name + " for " + o.command;
    if (const std::string why = TakeOption(name, value, o); !why.empty()) return why;
  }
  if (o.from && o.to && o.from > o.to) return "--from is after --to";
  if (o.resolution && rt::Upper(o.type) != "PNG") return "--resolution goes with --type PNG";
  return "";
}

// Found before the run: a file that cannot be written is said before any page is rendered. The
// file is neither created nor opened here (a FIFO would block, a link would be followed): the
// output is written beside it and renamed over it, so a regular file, a link to one, or no file
// in a folder the user may write is what can be replaced.
std::string CannotWrite(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) {
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0) return "is a link to a missing file";
    if (S_ISDIR(target.st_mode)) return "is a folder";
    if (!S_ISREG(target.st_mode)) return "is not a regular file";
    if (::access(file.c_str(), W_OK) != 0) return std::strerror(errno);
  }
  const fs::path parent = fs::path(file).parent_path();
  const std::string folder = parent.empty() ? "." : parent.string();
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

// A PNG export writes its pages beside the name: the first page's file stands for them all.
std::string CannotWriteExport(const std::string& out, const rt::ObjectRef& exporter) {
  if (auto* png = dynamic_cast<xp::PngExport*>(exporter.get())) {
    png->SetFileName(out);
    const std::string first = png->PageFile(1);
    const std::string why = CannotWrite(first);
    return why.empty() ? "" : first + " " + why;
  }
  return CannotWrite(out);
}

// The line of a dialog the engine showed, answered by its default: "CAPTION: TEXT" on one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  std::string out;
  for (char c : text)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Every dialog the engine shows is answered by its default (Cancel, else No, else Abort, else
// OK) and said on stderr as "kwreport: CAPTION: TEXT".
void SayDialogs() {
  gui::Desktop::Current().SetPolicyNote(
      [](const gui::ModalRecord* record, const std::string& caption, const char*) {
        std::string line = OneLine(caption);
        const std::string body = record ? OneLine(record->text) : std::string();
        if (!body.empty()) line += (line.empty() ? "" : ": ") + body;
        std::cerr << "kwreport: " << line << "\n";
      });
}

// SIGINT, SIGTERM and SIGHUP are taken by a thread of their own (blocked everywhere else, so
// no handler runs in the middle of the engine): it removes the files the run has not finished
// (side files of the output, spooled copies, temporary tables) and ends the process with 128 +
// the signal's number, as a shell reports it.
void RemoveFilesOnSignal() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    rt::RemoveTrackedTempFiles(true);
    std::_Exit(128 + sig);
  }).detach();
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
    const std::string why =
        o.command == "export" ? CannotWriteExport(out, exporter) : CannotWrite(out);
    if (!why.empty()) return Fail("cannot write " + out + ": " + why);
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
  // Pages written around an error (an expression that did not compile, a section the damaged
  // file lost) are not what was asked: the run fails, and nothing says the output was written.
  // A warning (a damaged table whose remaining records were all printed) stays on stderr and
  // leaves the run a success.
  if (kw::ErrorsReported() != kw::WarningsReported())
    return Fail("the engine reported errors (above) during the run");
  if (!o.quiet) {
    // A file is named in full, wherever it came from (the PDF printer's default file too).
    const std::string output =
        run.toFile && !run.output.empty() ? fs::absolute(run.output, ec).string() : run.output;
    std::cout << (run.toFile ? "wrote " : "printed on ") << output << " (" << run.pages
              << (run.pages == 1 ? " page)" : " pages)") << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RemoveFilesOnSignal();
  Options o;
  if (const std::string why = Parse(argc, argv, o); !why.empty()) return Usage(why);
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  if (o.version) {
    std::cout << "kwreport " KW_VERSION "\n";
    return 0;
  }
  if (!o.ini.empty()) {
    std::error_code ec;
    if (!fs::is_regular_file(o.ini, ec)) return Fail("cannot read the settings file " + o.ini);
    kw::kwIniFileSpec::SetEngineFile(fs::absolute(o.ini).string());
  }
  // Only a preview opens the screen. No one sits at the other runs: each dialog gets its default
  // answer, said on stderr.
  if (o.command != "preview") setenv("KW_HEADLESS", "1", 1);
  gui::Desktop::Current().SetPolicy(gui::ModalPolicy::AnswerCancel);
  SayDialogs();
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
