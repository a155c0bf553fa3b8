// The export types besides PDF: PNG images of each page at the resolution set, plain text in
// reading order with form feeds between pages, and a host's own export class driven by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/export/ExportTypes.h"
#include "platform/export/HostExport.h"
#include "platform/export/PngExport.h"
#include "platform/export/TextExport.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/ImageFile.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/Object.h"

namespace {

namespace fs = std::filesystem;

class ExportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name give each test a directory of its own, even when test
    // processes run side by side.
    dir_ = fs::temp_directory_path() /
           ("kw_xpt_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run are cleared first, so a test may rely on finding the directory
    // empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    // Binary mode keeps line ends and form feeds as written. A file that cannot be opened reads as
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  fs::path dir_;
};

TEST(ExportTypeList, OffersPdfPngAndText) {
  std::vector<std::string> symbols;
  for (const xp::ExportType& t : xp::ExportTypes()) symbols.push_back(t.symbol);
  // The order counts too: the type dialog's test picks entry 0 and expects a PDF export.
  EXPECT_EQ(symbols, (std::vector<std::string>{"PDF", "PNG", "TXT"}));
  // Names match whatever their case: "png" and "Txt" find the types listed as PNG and TXT.
  EXPECT_TRUE(std::dynamic_pointer_cast<xp::PngExport>(xp::CreateExportFromType("png")));
  EXPECT_TRUE(std::dynamic_pointer_cast<xp::TextExport>(xp::CreateExportFromType("Txt")));
}

TEST_F(ExportFiles, PngPagesAtTheResolutionSet) {
  struct Case {
    int asked, used;
  };
  // A resolution out of range is not refused but moved to the nearest limit, so 5 becomes the
  // minimum and 100000 the maximum.
  for (const Case& c : {Case{192, 192}, Case{5, xp::PngExport::kMinResolution},
                        Case{100000, xp::PngExport::kMaxResolution}}) {
    xp::PngExport png;
    png.SetResolution(c.asked);
    EXPECT_EQ(png.Resolution(), c.used);
  }
  xp::PngExport png;
  png.SetResolution(192);
  png.SetFileName(file("report.png"));
  xp::ExportDocument doc;  // Letter, 1-inch margins, 96 units per inch
  ASSERT_TRUE(png.StartDoc(doc));
  gdi::HBRUSH black = gdi::CreateSolidBrush(gdi::RGB(0, 0, 0));
  for (int page = 0; page < 2; ++page) {
    png.StartPage();
    xp::ExportReceiver& r = png.Receiver();
    r.SetBrush(black);
    // One inch by half an inch at the print area's corner, on the first page only.
    if (page == 0) {
      EXPECT_TRUE(r.Rectangle(0, 0, 96, 48, false));
    }
    EXPECT_TRUE(png.EndPage());
  }
  png.EndDoc();
  gdi::DeleteObject(black);
  // The name set serves as a pattern: the page number, counted from 1, goes in before the
  // extension, so report.png itself is not among the files.
  EXPECT_EQ(png.Files(), (std::vector<std::string>{file("report-1.png"), file("report-2.png")}));
  const std::string first = Read(file("report-1.png"));
  gdi::Dib d;
  std::string error;
  ASSERT_TRUE(
      gdi::DecodePng(reinterpret_cast<const uint8_t*>(first.data()), first.size(), &d, &error))
      << error;
  EXPECT_EQ(d.width(), 1632);  // 8.5 inches at 192 per inch
  // Eleven inches at 192 pixels an inch.
  EXPECT_EQ(d.height(), 2112);
  // At 192 pixels an inch the margin is 192 pixels and one unit is 2, so the rectangle covers x
  // from 192 to 384 and y from 192 to 288. The two black probes lie just inside opposite corners.
  // The white ones lie just past the left edge (190), the bottom (290) and the right edge (390).
  struct Probe {
    int x, y;
    uint32_t color;
  };
  for (const Probe& p :
       {Probe{200, 200, 0xFF000000u}, Probe{380, 280, 0xFF000000u}, Probe{190, 200, 0xFFFFFFFFu},
        Probe{200, 290, 0xFFFFFFFFu}, Probe{390, 200, 0xFFFFFFFFu}})
    EXPECT_EQ(d.pixel(p.x, p.y), p.color) << p.x << "," << p.y;
}

TEST_F(ExportFiles, AbandonedPngDocumentLeavesNoImages) {
  xp::PngExport png;
  png.SetFileName(file("gone.png"));
  ASSERT_TRUE(png.StartDoc({}));
  png.StartPage();
  EXPECT_TRUE(png.EndPage());
  // The abort comes with one page finished and another still open, so images already completed
  // have to go as well.
  png.StartPage();
  png.AbortDoc();
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ExportFiles, TextInReadingOrderWithFormFeedsBetweenPages) {
  xp::TextExport text;
  text.SetFileName(file("report.txt"));
  ASSERT_TRUE(text.StartDoc({}));
  auto measure = gdi::CreateInfoDC(96, 1000, 1000);
  gdi::HFONT font = gdi::CreateFont(-16, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::ANSI_CHARSET, 0, 0,
                                    0, 0, "Liberation Sans");
  // The font is selected into the measuring context itself, so the width taken below and the
  // context passed to the receiver agree; SetFont is not called here.
  measure->SelectObject(font);
  struct Piece {
    // Top comes before left, in the order ExtTextOut takes them.
    int top, left;
    const char* text;
  };
  // Out of drawing order; "big" sits a little lower on the first line; "Hel" and "lo" touch.
  const std::vector<std::vector<Piece>> pages = {
      {{60, 10, "Second line"}, {10, 300, "world"}, {12, 200, "big"}, {10, 10, "Hel"}},
      {{10, 10, "Caf\xE9"}}};
  gdi::SIZE hel{};
  measure->GetTextExtentPoint32("Hel", 3, &hel);
  for (const auto& page : pages) {
    text.StartPage();
    for (const Piece& p : page)
      EXPECT_TRUE(text.Receiver().ExtTextOut(*measure, p.top, p.left, p.text));
    // Comparing addresses picks out the first page, the only one that gets the extra piece.
    if (&page == &pages[0]) {
      // Drawn last, yet it starts exactly where "Hel" ends. With no gap between them the two
      // pieces must join without a space, while "big", far to the right, gets one.
      EXPECT_TRUE(text.Receiver().ExtTextOut(*measure, 10, 10 + hel.cx, "lo"));
    }
    EXPECT_TRUE(text.EndPage());
  }
  EXPECT_FALSE(fs::exists(file("report.txt"))) << "written only when the document ends";
  text.EndDoc();
  // GDI does not let go of a font that is still selected into a context, so a stock font takes its
  // place before the deletion.
  measure->SelectObject(gdi::GetStockObject(gdi::SYSTEM_FONT));
  gdi::DeleteObject(font);
  EXPECT_EQ(text.LastError(), "");
  // Tops 10 and 12 fall into one line, sorted by their left edges 10, 200 and 300; top 60 starts
  // the next. The cp1252 byte E9 comes out as the UTF-8 pair C3 A9.
  EXPECT_EQ(Read(file("report.txt")), "Hello big world\nSecond line\n\fCaf\xC3\xA9\n");
}

// A host's export class: logs every call it gets by name.
class HostLog : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  std::vector<std::string> calls;
  std::string file;
};

// Adds a method that writes its name and arguments to the object's log and returns a fixed answer,
// true by default so that the export calls count as successful. The name is captured as a pointer,
// not copied, so it must outlive the class; the callers pass literals.
void Log(rt::ClassInfo& c, const char* name, rt::Value answer = rt::Value(true)) {
  c.Method(name, [name, answer](rt::Object& o, rt::Args args) {
    std::string line = name;
    for (const rt::Value& a : args)
      line += " " + (a.IsString()   ? a.AsString()
                     : a.IsNumber() ? std::to_string(a.AsLong())
                                    : std::string(a.IsPointer() ? "ptr" : "nil"));
    static_cast<HostLog&>(o).calls.push_back(line);
    return answer;
  });
}

// Gives the class the calls of an export and FileName as a property. There is no Destroy among
// them, which is why HasDestroy is expected to answer false.
void DescribeHost(rt::ClassInfo& c) {
  for (const char* m : {"StartDoc", "StartPage", "EndPage", "EndDoc", "AbortDoc", "MoveTo",
                        "LineTo", "ExtTextOut", "Rectangle"})
    Log(c, m);
  c.Access("FileName", [](rt::Object& o) { return rt::Value(static_cast<HostLog&>(o).file); });
  // A value that is not a string clears the name.
  c.Assign("FileName", [](rt::Object& o, const rt::Value& v) {
    static_cast<HostLog&>(o).file = v.IsString() ? v.AsString() : "";
  });
}

RT_DEFINE_CLASS(HostLog, rt::Object, "kwTestHostExport", &DescribeHost)

TEST(HostExport, AHostsOwnClassIsCreatedByNameAndDrivenByName) {
  (void)HostLog::StaticClass();
  // This name is on no type list, so the export can only be found as a registered class.
  rt::ObjectRef made = xp::CreateExportFromType("kwTestHostExport");
  ASSERT_TRUE(made);
  EXPECT_FALSE(xp::CreateExportFromType("Object")) << "a class without the export calls";
  xp::ExportObject* ex = xp::AsExportObject(made);
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(xp::AsExportObject(made), ex) << "one adapter per object";
  // The name goes into the host object through its Assign entry and comes back through its Access
  // entry.
  ex->SetFileName("out.dat");
  EXPECT_EQ(ex->FileName(), "out.dat");
  xp::ExportDocument doc;
  EXPECT_TRUE(ex->StartDoc(doc));
  ex->StartPage();
  auto measure = gdi::CreateInfoDC(96, 100, 100);
  xp::ExportReceiver& r = ex->Receiver();
  r.MoveTo(1, 2);
  EXPECT_TRUE(r.ExtTextOut(*measure, 5, 6, "text"));
  EXPECT_TRUE(r.Rectangle(0, 0, 10, 10, false));
  EXPECT_TRUE(ex->EndPage());
  ex->EndDoc();
  EXPECT_FALSE(ex->HasDestroy());
  // The file name exchange is missing here because those entries do not log. The 96 twice after
  // StartDoc matches the document's default of 96 units per inch.
  const std::vector<std::string> expected = {
      "StartDoc nil 96 96",      "StartPage", "MoveTo 1 2", "ExtTextOut ptr 5 6 text",
      "Rectangle 0 0 10 10 nil", "EndPage",   "EndDoc"};
  // Logical arguments print as nil in this log.
  EXPECT_EQ(static_cast<HostLog&>(*made).calls, expected);
}

}  // namespace
