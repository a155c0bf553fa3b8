// The export library on its own: its types, the type choice, the PDF export object driven
// through its receiver, and the module's version and entry point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/export/ExportLibrary.h"
#include "platform/export/ExportTypeDlg.h"
#include "platform/export/ExportTypes.h"
#include "platform/export/PdfExport.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Message.h"
#include "platform/runtime/Object.h"

namespace {

// Runs a shell command and returns its standard output. The result is empty if the pipe cannot be
// opened, and the exit status is dropped, so callers must judge by the text.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A PDF path of this process's own (test processes run side by side), erased at scope end.
struct TempPdf {
  explicit TempPdf(const char* name) {
    // The counter keeps paths apart within one process even when two tests pass the same name: the
    // first object gets 1, the next 2.
    static int counter = 0;
    path =
        (std::filesystem::temp_directory_path() / ("kw_xp_" + std::to_string(getpid()) + "_" +
                                                   std::to_string(++counter) + "_" + name + ".pdf"))
            .string();
  }
  // Runs as well when a failed assertion leaves the test early. Removing a file that is not there
  // does no harm.
  ~TempPdf() { std::remove(path.c_str()); }
  std::string path;
};

TEST(ExportTypes, TypesAreMadeByName) {
  EXPECT_TRUE(xp::CreateExportFromType("pdf"));
  // An unknown type gives an empty pointer, not some default export.
  EXPECT_FALSE(xp::CreateExportFromType("XLS"));
}

struct ChoiceCase {
  const char* name;
  // Plays the user while the dialog is open and tells whether its steps could be carried out.
  std::function<bool(gui::ModalDriver&)> user;
  int result;
};

TEST(ExportTypes, TheDialogChoosesTheType) {
  const ChoiceCase kCases[] = {
      {"ok",
       [](gui::ModalDriver& d) { return d.Select(xp::kExportTypeList, 0) && d.Click(gui::IDOK); },
       1},
      {"cancel", [](gui::ModalDriver& d) { return d.Click(gui::IDCANCEL); }, 0},
      {"close",
       [](gui::ModalDriver& d) {
         d.SystemClose();
         return true;
       },
       0},
  };
  for (const ChoiceCase& c : kCases) {
    // A fresh desktop for each case, so its records hold only the one dialog that the case opens.
    gui::ScopedDesktop desktop;
    // Must be in place before the dialog is shown, because that call returns only once the dialog
    // has been answered.
    desktop->AddResponder("kwExportTypeDlg", c.user);
    xp::ExportTypeChoice choice = xp::ShowExportTypeDlg(nullptr);
    EXPECT_EQ(choice.result, c.result) << c.name;
    // The cast gives an empty pointer unless a PDF export was made, so this one check covers both
    // a choice and its absence.
    EXPECT_EQ(bool(std::dynamic_pointer_cast<xp::PdfExport>(choice.exportObject)), c.result == 1)
        << c.name;
    ASSERT_EQ(desktop->Records().size(), 1u) << c.name;
    EXPECT_EQ(desktop->Records()[0].className, "kwExportTypeDlg");
  }
  // This chooser answers in place of the dialog. The list's size is the first index outside it:
  // with three types the valid answers are 0 to 2, and 3 must count as no choice.
  auto previous = xp::SetExportTypeChooser(
      [](gui::Window*, const std::vector<xp::ExportType>& types) { return int(types.size()); });
  EXPECT_EQ(xp::ShowExportTypeDlg(nullptr).result, 0) << "an index out of the list is no choice";
  // The earlier chooser is put back so that later tests do not get this one.
  xp::SetExportTypeChooser(std::move(previous));
}

TEST(PdfExport, WritesThePagesItReceives) {
  const TempPdf file("pages");
  const std::string& path = file.path;
  std::remove(path.c_str());
  xp::PdfExport pdf;
  xp::ExportDocument doc;
  doc.docName = "Sales";
  // The refusal must not spoil the object: the same one starts normally once it has a file name.
  EXPECT_FALSE(pdf.StartDoc(doc)) << "no file name";
  pdf.SetFileName(path);
  ASSERT_TRUE(pdf.StartDoc(doc));
  auto measure = gdi::CreateInfoDC(96, 1000, 1000);
  // By GDI's rule a negative height asks for the height of the characters, not of the whole cell.
  gdi::HFONT font = gdi::CreateFont(-14, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::ANSI_CHARSET, 0, 0,
                                    0, 0, "Liberation Sans");
  for (const char* text : {"First page", "Second page"}) {
    pdf.StartPage();
    xp::ExportReceiver& r = pdf.Receiver();
    r.SetFont(font);
    EXPECT_TRUE(r.ExtTextOut(*measure, 10, 10, text));
    r.MoveTo(0, 40);
    r.LineTo(200, 40);
    EXPECT_TRUE(r.Rectangle(0, 50, 100, 90, false));
    // Three points of two 32-bit integers each, handed over as raw bytes. The count passed to
    // Polygon is that of points, not of integers.
    const int32_t pts[6] = {0, 100, 50, 150, 0, 150};
    EXPECT_TRUE(r.Polygon(3, reinterpret_cast<const uint8_t*>(pts)));
    EXPECT_TRUE(pdf.EndPage());
  }
  pdf.EndDoc();
  // The font was set on the receiver, so it is deleted only after the document has ended.
  gdi::DeleteObject(font);
  EXPECT_EQ(pdf.LastError(), "");
  // An outside tool reads the file. If it fails or is not installed, the output is empty and the
  // assertion on the page count stops the test.
  const std::string info = Capture("pdfinfo '" + path + "' 2>/dev/null");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // The label "Pages:" has six characters, so the number is read from just behind it; stoi skips
  // the blanks between.
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2);
  // PDF sizes are in points, 72 to the inch: 8.5 inches give 612 and 11 inches give 792.
  EXPECT_NE(info.find("612 x 792"), std::string::npos) << "Letter paper: " << info;
  const std::string text = Capture("pdftotext '" + path + "' - 2>/dev/null");
  EXPECT_NE(text.find("First page"), std::string::npos);
  EXPECT_NE(text.find("Second page"), std::string::npos);
  std::remove(path.c_str());
}

TEST(PdfExport, AbortLeavesNoFileAndCallsOutsideAPageFail) {
  const TempPdf file("abort");
  const std::string& path = file.path;
  // A leftover from an earlier process with the same id would otherwise fail the check that no
  // file exists.
  std::remove(path.c_str());
  xp::PdfExport pdf;
  pdf.SetFileName(path);
  ASSERT_TRUE(pdf.StartDoc({}));
  auto measure = gdi::CreateInfoDC(96, 100, 100);
  EXPECT_FALSE(pdf.Receiver().ExtTextOut(*measure, 0, 0, "x")) << "before StartPage";
  pdf.StartPage();
  pdf.AbortDoc();
  // The open page went with the aborted document, so there is none left to end.
  EXPECT_FALSE(pdf.EndPage());
  EXPECT_FALSE(std::filesystem::exists(path));
}

struct VersionCase {
  xp::LibraryVersion version;
  bool accepted;
};

TEST(ExportLibrary, AcceptsItsOwnVersionOnly) {
  const VersionCase kCases[] = {
      {{2, 37, 0, 0}, true},  {{2, 37, 0, 9}, true},  {{2, 37, 1, 0}, false},
      {{2, 38, 0, 0}, false}, {{3, 37, 0, 0}, false}, {{2, 36, 0, 0}, false},
  };
  for (const VersionCase& c : kCases)
    EXPECT_EQ(xp::VersionAccepted(c.version), c.accepted)
        << c.version.major << "." << c.version.minor << "." << c.version.build;
}

TEST(ExportLibrary, LinkedModuleIsFoundAndRegistersItsClasses) {
  xp::LibraryModule m = xp::LinkedLibrary();
  ASSERT_TRUE(m.found);
  ASSERT_TRUE(m.version);
  EXPECT_TRUE(xp::VersionAccepted(*m.version));
  ASSERT_TRUE(m.entry);
  // The entry point runs before the lookup, because this call is what must make the class known by
  // name.
  m.entry();
  EXPECT_NE(rt::ClassRegistry::Global().Find("kwExportObject"), nullptr);
  uint16_t v[4] = {};
  kwexport_version(v);
  EXPECT_EQ(v[0], 2);
  EXPECT_EQ(v[1], 37);
  // A library that cannot be opened is reported by the found flag, so callers check that before
  // using the version or the entry.
  EXPECT_FALSE(xp::OpenSharedLibrary("/nonexistent/kwexport.so").found);
}

}  // namespace
