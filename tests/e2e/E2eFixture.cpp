/*
 * Starts the library once per process, gives each test a fresh folder, and turns printed PDFs and
 * recorded dialogs into text that tests can compare. Tables and report files are written into the
 * test's folder, and Open loads a report from there and keeps it in `reports_` until TearDown
 * closes it. Output is read back in steps: pdftotext yields words with their boxes, which are
 * sorted and joined into lines, and these are then picked by page or by content. The dialog
 * functions all read the records of the current desktop.
 */
#include "E2eFixture.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>

#include "core/ReportFile.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/PrinterCatalogue.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Environment.h"
#include "ui/KwLibrary.h"

namespace kw::e2e {

namespace {

// Returns what the command writes to standard output. The exit status is not looked at, so a
// command that fails or cannot start is seen by callers as empty or partial text.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
  }
  return out;
}

// Inside single quotes the shell takes every character literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quoted(const std::string& path) {
  std::string q = "'";
  for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string XmlText(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  // The ampersand entity comes last, so "&amp;lt;" ends as the text "&lt;" and not as "<".
  // Searching on from at + 1 keeps a character just put in from being read again as the start of
  // an entity.
  for (const auto& [from, to] : entities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
      s.replace(at, std::string(from).size(), to);
  return s;
}

// Null when the report's printer device is of another class or absent.
PtrDevice* DeviceOf(KwReport& report) {
  return dynamic_cast<PtrDevice*>(report.PrinterDevice());
}

}  // namespace

std::vector<PdfWord> PdfWords(const std::string& pdf) {
  const std::string xml = Run("pdftotext -bbox -enc Latin1 " + Quoted(pdf) + " - 2>/dev/null");
  static const std::regex word(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  int page = 0;
  size_t at = 0;
  // Walks the page and word tags in the order they appear, so each word gets the number of the
  // last page tag before it. The walk ends with the last word, and pages without words only raise
  // the count.
  while (at < xml.size()) {
    const size_t nextPage = xml.find("<page ", at);
    const size_t nextWord = xml.find("<word ", at);
    if (nextWord == std::string::npos) break;
    if (nextPage != std::string::npos && nextPage < nextWord) {
      ++page;
      at = nextPage + 1;
      continue;
    }
    const size_t end = xml.find("</word>", nextWord);
    if (end == std::string::npos) break;
    std::smatch m;
    // The 7 is the length of "</word>". Each word is cut out and matched alone, and one that does
    // not fit the pattern is left out.
    const std::string one = xml.substr(nextWord, end + 7 - nextWord);
    if (std::regex_match(one, m, word))
      words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                       XmlText(m[5])});
    at = end;
  }
  return words;
}

std::vector<PdfLine> PdfLines(const std::string& pdf) {
  std::vector<PdfWord> words = PdfWords(pdf);
  std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
    if (a.page != b.page) return a.page < b.page;
    if (std::abs(a.y - b.y) > 2) return a.y < b.y;
    return a.x < b.x;
  });
  std::vector<PdfLine> lines;
  for (const PdfWord& w : words) {
    // A word is measured against the first word of the line, whose position the line keeps. With a
    // first top at 100, a word at 101.5 joins the line and one at 103 starts a new one.
    if (lines.empty() || lines.back().page != w.page || std::abs(lines.back().y - w.y) > 2) {
      lines.push_back({w.page, w.x, w.y, w.text});
    } else {
      lines.back().text += " " + w.text;
    }
  }
  return lines;
}

// Empty for a page that has no text or does not exist. Each call runs pdftotext again.
std::vector<std::string> PdfPageLines(const std::string& pdf, int page) {
  std::vector<std::string> out;
  for (const PdfLine& l : PdfLines(pdf))
    if (l.page == page) out.push_back(l.text);
  return out;
}

// Unlike the words, this also counts pages that hold no text.
int PdfPages(const std::string& pdf) {
  const std::string info = Run("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
  std::smatch m;
  static const std::regex pages(R"(Pages:\s+(\d+))");
  return std::regex_search(info, m, pages) ? std::stoi(m[1]) : 0;
}

// The pointer leads into the caller's vector, so it must not outlive it. The match is by
// substring: "C01" also fits "C01-1", and the first line wins.
const PdfLine* FindLine(const std::vector<PdfLine>& lines, const std::string& part) {
  for (const PdfLine& l : lines)
    if (l.text.find(part) != std::string::npos) return &l;
  return nullptr;
}

// The process number keeps test programs running at the same time apart.
const fs::path& LibraryFolder() {
  static const fs::path folder = fs::temp_directory_path() / ("kw_e2e_" + std::to_string(getpid()));
  return folder;
}

void E2eTest::SetUpTestSuite() {
  static bool started = false;
  if (started) return;
  // Set before the work is done, so later suites do not repeat the start even if it failed.
  started = true;
  // The library reads KWWIN.INI and finds its language module in the host program's folder.
  const fs::path& folder = LibraryFolder();
  fs::create_directories(folder);
  fs::create_symlink(KW_LANG_MODULE, folder / "libKW2ENG32.so");
  std::ofstream(folder / "KWWIN.INI") << "[Environment]\nTempPath=" << folder.string() << "\n";
  rt::SetWorkDir(folder.string());
  ASSERT_TRUE(StartKwLibrary());
  // One folder per process, removed when the process ends.
  std::atexit([] {
    // The path was built before this handler was registered, so it is destroyed only after the
    // handler has run. The error code keeps a failed removal from throwing during exit.
    std::error_code ec;
    fs::remove_all(LibraryFolder(), ec);
  });
}

void E2eTest::SetUp() {
  dir_ = LibraryFolder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Clears what an earlier test of the same name, perhaps in another suite, may have left.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  previousDir_ = fs::current_path();
  fs::current_path(dir_);
}

void E2eTest::TearDown() {
  // Reports are closed first, then any tables still open, and the test's folder is left before it
  // is removed.
  for (auto& r : reports_) r->Close();
  reports_.clear();
  rdd::WorkAreas::Global().CloseAll();
  fs::current_path(previousDir_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void E2eTest::WriteTable(const std::string& name, const std::vector<rdd::FieldDef>& fields,
                         const std::vector<std::vector<rt::Value>>& rows,
                         const std::string& driver) {
  const std::string file = Path(name);
  ASSERT_TRUE(rdd::DbCreate(file, fields, driver)) << file;
  // The table is filled in a work area of its own, and the area selected before is selected again
  // at the end.
  const int previous = rdd::Select();
  ASSERT_TRUE(rdd::DbUseArea(true, driver, file, "E2EFIXTURE", false, false)) << file;
  for (const auto& row : rows) {
    ASSERT_TRUE(rdd::DbAppend());
    // Field numbers start at 1, while the row's values are counted from 0.
    for (size_t i = 0; i < row.size(); ++i) rdd::FieldPut(static_cast<int>(i) + 1, row[i]);
  }
  rdd::DbCloseArea();
  rdd::DbSelectArea(previous);
}

std::string E2eTest::WriteReport(const std::string& name, const kwwriter::ReportSpec& spec) {
  const std::string file = Path(name);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned.
  std::ofstream(file, std::ios::binary) << kwwriter::ReportWriter::Build(spec, odbc_key2());
  return file;
}

std::shared_ptr<KwReport> E2eTest::Open(const std::string& rpt, const rt::Value& overrides) {
  auto report =
      KwReport::Create(nullptr, rt::Value(rpt), rt::Value(dir_.string() + "/"), overrides);
  // Kept even when the report turns out invalid; callers check IsValid themselves.
  reports_.push_back(report);
  if (PtrDevice* device = DeviceOf(*report))
    device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
  return report;
}

std::string E2eTest::PrintPdf(KwReport& report, const std::string& pdf) {
  const std::string file = Path(pdf);
  // The result is not checked here. If nothing was written, PdfPages gives 0 for the returned
  // path.
  report.Print(rt::Value("e2e"), rt::Value(file));
  return file;
}

std::string E2eTest::ExportPdf(KwReport& report, const std::string& pdf) {
  const std::string file = Path(pdf);
  report.PrintExport(rt::Value(), rt::Value(), rt::Value("PDF"), rt::Value(file));
  return file;
}

std::vector<gui::ModalRecord> E2eTest::Dialogs() const {
  std::vector<gui::ModalRecord> out;
  for (const gui::ModalRecord& r : gui::Desktop::Current().Records())
    if (r.className.find("PrintMsg") == std::string::npos &&
        r.className.find("Export") == std::string::npos)
      out.push_back(r);
  return out;
}

std::string E2eTest::DialogTexts() const {
  std::string out;
  for (const gui::ModalRecord& r : Dialogs()) out += r.caption + ": " + r.text + "\n";
  return out;
}

// Message boxes of every sort count here, whether or not they report an error.
std::vector<gui::ModalRecord> E2eTest::ErrorDialogs() const {
  std::vector<gui::ModalRecord> out;
  for (const gui::ModalRecord& r : gui::Desktop::Current().Records())
    if (r.kind == "messagebox" || r.className == "kwErrorDlg") out.push_back(r);
  return out;
}

std::string E2eTest::ErrorTexts() const {
  std::string out;
  for (const gui::ModalRecord& r : ErrorDialogs()) out += r.caption + ": " + r.text + "\n";
  return out;
}

// Looks at areas 1 to 1000 only.
int E2eTest::OpenWorkAreas() {
  int open = 0;
  for (int n = 1; n <= 1000; ++n)
    if (rdd::WorkAreas::Global().Get(n)) ++open;
  return open;
}

}  // namespace kw::e2e
