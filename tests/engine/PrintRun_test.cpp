// The print run: pages of a known owner printed to the built-in PDF printer, the page range and
// collated copies, the page count, stops and refusals, and the printer mapping.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunFixture.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/Desktop.h"

namespace kw {
namespace {

using test::FakeOwner;
using test::RunDevice;
using test::WindowFactoryScope;
using test::WindowLog;

// Follows one plain print from start to end: the owner's callbacks, the finished document as
// outside tools read it, and what the device and its window look like afterwards.
TEST(PrintRun, PrintsEveryPageIntoAPdfDocument) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(3);
  RunDevice rd(&owner, "print3");
  ASSERT_TRUE(rd.device->IsValid());
  ASSERT_TRUE(rd.device->Print("Sales", rd.pdf, "Printing", "Please wait"));
  EXPECT_EQ(owner.bodies, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_EQ(test::PdfPages(rd.pdf), 3);
  // The dash sends the extracted text to standard output, where it is captured; the quotes keep a
  // path with blanks in one piece.
  const std::string text = test::Capture("pdftotext '" + rd.pdf + "' - 2>/dev/null");
  for (const char* page : {"Page 1", "Page 2", "Page 3"})
    EXPECT_NE(text.find(page), std::string::npos) << page;
  // The text drawn at (10, 20) lies that far inside the 1-inch margins: 72 + 7.5 and 72 + 15
  // points from the top-left corner of the paper.
  const auto [x, y] = test::WordPosition(rd.pdf, "Page");
  // At 96 units to the inch, 10 units are 10 x 72 / 96 = 7.5 points and 20 units are 15.
  EXPECT_NEAR(x, 79.5, 2.0);
  EXPECT_NEAR(y, 87.0, 4.0);
  // The run is over: no print, no context, no window.
  EXPECT_FALSE(rd.device->InPrint());
  EXPECT_EQ(rd.device->DeviceContext(), nullptr);
  EXPECT_EQ(rd.device->PrintWindow(), nullptr);
  ASSERT_EQ(windows.requests.size(), 1u);
  EXPECT_EQ(windows.requests[0].caption, "Printing");
  // Closing the box must be the last thing the run does to its window.
  EXPECT_EQ(windows.logs[0].back(), "enddialog");
}

struct RangeCase {
  const char* name;
  // Pages the owner has, which is independent of the range asked for.
  int32_t pages;
  // When false the range is not in force, and the rows leave from and to at 0.
  bool pageNums;
  // Zero leaves a side open: from 0 starts at page 1, and to 0 runs to the end of the report.
  int32_t from, to;
  bool collate;
  int32_t copies;
  bool postBody;
  // The page bodies the owner must be asked for, in order, with repeats for collated copies.
  std::vector<int32_t> printed;
  bool aborted = false;  // a range wholly beyond the end: said, and the document aborted
};

class PrintRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PrintRangeTest, PrintsThePagesOfTheRangeAndCopies) {
  const RangeCase& c = GetParam();
  // A range beyond the end is said in a message box, answered here.
  gui::ScopedDesktop desktop{gui::ModalPolicy::AnswerCancel};
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(c.pages);
  // The callback has to be offered by the owner as well as asked for in the Print call below.
  if (c.postBody) owner.offers.insert(OwnerCallback::PrintPostBody);
  RunDevice rd(&owner, std::string("range_") + c.name);
  PtrDevice& d = *rd.device;
  d.SetPageNums(c.pageNums);
  d.SetFromPage(c.from);
  d.SetToPage(c.to);
  d.SetCollateCopies(c.collate);
  d.SetCopies(c.copies);
  // The answer is true even for a range beyond the end; that outcome shows in LastRun, in the
  // missing file and in the message.
  ASSERT_TRUE(d.Print("Doc", rd.pdf, "", "", false, c.postBody));
  EXPECT_EQ(owner.bodies, c.printed);
  EXPECT_EQ(owner.ends, 1);
  // The document was ended normally (also with no page at all), unless the range lay beyond it.
  EXPECT_EQ(std::filesystem::exists(rd.pdf), !c.aborted);
  EXPECT_EQ(rd.device->LastRun().completed, !c.aborted);
  EXPECT_EQ(desktop->Records().size(), c.aborted ? 1u : 0u);
}

// Collated copies run the report again, so 2 pages x 3 copies give six bodies; without collating,
// the bodies run once whatever the number of copies. A range whose end lies below its start prints
// nothing but still ends its document normally. The post-body page counts as page 5 of a four-page
// report, so a range ending at 4 cuts it off.
const RangeCase kRanges[] = {
    {"all", 4, false, 0, 0, false, 1, false, {1, 2, 3, 4}},
    {"middle", 10, true, 3, 5, false, 1, false, {3, 4, 5}},
    {"toEnd", 10, true, 8, 0, false, 1, false, {8, 9, 10}},
    {"fromZero", 10, true, 0, 2, false, 1, false, {1, 2}},
    {"toBelowFrom", 10, true, 5, 3, false, 1, false, {}},
    {"beyondLast", 4, true, 9, 0, false, 1, false, {}, true},
    {"collated", 2, false, 0, 0, true, 3, false, {1, 2, 1, 2, 1, 2}},
    {"driverCopies", 2, false, 0, 0, false, 3, false, {1, 2}},
    {"postBodyPage", 4, false, 0, 0, false, 1, true, {1, 2, 3, 4, 5}},
    {"postBodyCutByRange", 4, true, 1, 4, false, 1, true, {1, 2, 3, 4}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PrintRangeTest, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintRun, RangeComposesTheEarlierPagesWithoutOutput) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(10);
  RunDevice rd(&owner, "blind");
  rd.device->SetPageNums(true);
  rd.device->SetFromPage(3);
  rd.device->SetToPage(5);
  ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "", ""));
  // The owner is asked for page 1 before it is sent to the start of the range. Jumping straight to
  // 3 would skip the composing that decides where page 3 begins.
  EXPECT_EQ(owner.log[1], "set 1");
  EXPECT_EQ(owner.log[2], "set 3");
  EXPECT_EQ(owner.blind, 1) << "page 2 on the way to page 3";
  // Pages 3, 4 and 5 reach the document; what was composed on the way does not.
  EXPECT_EQ(test::PdfPages(rd.pdf), 3);
}

TEST(PrintRun, CountsThePagesFirstForPageNOfM) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(3);
  RunDevice rd(&owner, "count");
  rd.device->SetSupport1ofN(true);
  ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "", ""));
  // The total is already known when page 1 is drawn, so each of the three pages can print "of 3".
  EXPECT_EQ(owner.totalsSeen, (std::vector<int32_t>{3, 3, 3}));
  // The count ran as a preview (set 1, set 32000); the pages that followed as a print.
  ASSERT_GE(owner.previewSeen.size(), 3u);
  EXPECT_TRUE(owner.previewSeen[0]);
  EXPECT_TRUE(owner.previewSeen[1]);
  EXPECT_FALSE(owner.previewSeen[2]);
  EXPECT_EQ(owner.blind, 1) << "the count runs through page 2 on its way to the last page";
  // The counting pass adds no pages to the document.
  EXPECT_EQ(test::PdfPages(rd.pdf), 3);
}

struct StopCase {
  const char* name;
  // Called after the device exists and before Print, so a case can prepare either the owner or the
  // device.
  std::function<void(FakeOwner&, PtrDevice&)> arrange;
  int starts;
  // Bodies that ran before the stop, including one that itself asked for it.
  std::vector<int32_t> printed;
};

class PrintStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(PrintStopTest, StoppedRunsLeaveNoDocumentAndEndTheOwner) {
  const StopCase& c = GetParam();
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(5);
  RunDevice rd(&owner, std::string("stop_") + c.name);
  c.arrange(owner, *rd.device);
  // A stopped run still answers true. What tells it apart is the missing file, together with an
  // owner that was ended exactly once.
  ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "", ""));
  EXPECT_EQ(owner.starts, c.starts);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_EQ(owner.bodies, c.printed);
  EXPECT_FALSE(std::filesystem::exists(rd.pdf)) << "aborted or never started";
  EXPECT_FALSE(rd.device->InPrint());
}

// The place of the stop decides which bodies have run. An abort from the body of page 2 comes
// after that body was entered, so 2 is listed; an error in the header of page 3 comes before its
// body, so 3 is not. An owner that refuses to start is still ended once.
const StopCase kStops[] = {
    {"startRefuses", [](FakeOwner& o, PtrDevice&) { o.startAnswer = 0; }, 1, {}},
    {"bodyAborts",
     [](FakeOwner& o, PtrDevice&) {
       o.answers[{OwnerCallback::PrintPageBody, 2}] = kPageAbort;
     },
     1,
     {1, 2}},
    {"footerAborts",
     [](FakeOwner& o, PtrDevice&) {
       o.answers[{OwnerCallback::PrintPageFooter, 1}] = kPageAbort;
     },
     1,
     {1}},
    {"errorInHeader",
     [](FakeOwner& o, PtrDevice&) {
       o.errors.insert({OwnerCallback::PrintPageHeader, 3});
     },
     1,
     {1, 2}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PrintStopTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// An owner with nothing after page 1 to reach: asked for a later page it answers -2.
class ShortOwner : public FakeOwner {
 public:
  ShortOwner() : FakeOwner(1) {}
  // Page 1 takes the usual path, while a later page is answered as done without composing
  // anything. That makes the start of the range itself unreachable.
  int32_t PrintSetPage(PtrDevice& d, int32_t page) override {
    return page > 1 ? kPageBodyDone : FakeOwner::PrintSetPage(d, page);
  }
};

TEST(PrintRun, ARangeThatStartsBeyondTheReportHidesTheBoxAndSaysSo) {
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  WindowLog windows;
  WindowFactoryScope scope(windows);
  ShortOwner owner;
  RunDevice rd(&owner, "beyond");
  rd.device->SetPageNums(true);
  // The report has one page, so page 3 cannot be reached and no body may run.
  rd.device->SetFromPage(3);
  ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "", ""));
  EXPECT_TRUE(owner.bodies.empty());
  EXPECT_EQ(owner.ends, 1);
  // at() throws when no print box was made, where a plain index would be undefined.
  const auto& log = windows.logs.at(0);
  // The box is hidden so that it does not stand in the way of the message.
  EXPECT_NE(std::find(log.begin(), log.end(), "hide"), log.end());
  ASSERT_FALSE(desktop->Records().empty());
  EXPECT_EQ(desktop->Records().back().caption, "Kwerto");
  EXPECT_FALSE(std::filesystem::exists(rd.pdf));
}

TEST(PrintRun, CancelInTheBoxStopsAtTheNextQuestion) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  // Declared before the scope, whose callback holds a reference to it.
  FakeOwner owner(6);
  WindowFactoryScope scope(windows, {}, [&owner](test::LogWindow& w, const auto&) {
    // Turns true once two bodies have run. The run asks between steps and does not interrupt a
    // page, so page 2 is entered, page 3 is not, and the unfinished document is dropped.
    w.quit = [&owner] { return owner.bodies.size() >= 2; };
  });
  RunDevice rd(&owner, "cancel");
  ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "", ""));
  EXPECT_EQ(owner.bodies, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(owner.ends, 1);
  EXPECT_FALSE(std::filesystem::exists(rd.pdf));
}

TEST(PrintRun, ADocumentThatCannotBeWrittenIsReported) {
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(2);
  RunDevice rd(&owner, "unwritable");
  // The folder does not exist, so opening the document fails before any page body. The owner's end
  // still runs, and the one message names the file so that the user can tell what failed.
  ASSERT_TRUE(rd.device->Print("Doc", "/nonexistent-folder/out.pdf", "", ""));
  EXPECT_EQ(owner.ends, 1);
  EXPECT_TRUE(owner.bodies.empty());
  ASSERT_EQ(desktop->Records().size(), 1u);
  EXPECT_EQ(desktop->Records()[0].kind, "messagebox");
  EXPECT_NE(desktop->Records()[0].text.find("out.pdf"), std::string::npos)
      << desktop->Records()[0].text;
}

TEST(PrintRun, RefusedWhileARunIsUnderWayOrTheDeviceIsNotValid) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(1);
  RunDevice rd(&owner, "refused");
  // Sets the state flags by hand, without a run, to show that either one alone is enough to refuse
  // a print.
  rd.device->SetInPreview(true);
  EXPECT_FALSE(rd.device->Print("Doc", rd.pdf, "", ""));
  rd.device->SetInPreview(false);
  rd.device->SetInPrint(true);
  EXPECT_FALSE(rd.device->Print("Doc", rd.pdf, "", ""));
  rd.device->SetInPrint(false);
  EXPECT_TRUE(windows.requests.empty());
  // Neither count can be negative, so a sum of 0 means that neither start nor end was called.
  EXPECT_EQ(owner.starts + owner.ends, 0);
  EXPECT_FALSE(rd.device->Quit()) << "no run: Quit asks no window";
}

TEST(PrintRun, FilePromptChoosesTheFileAndItsCancelStartsNothing) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(2);
  RunDevice rd(&owner, "prompt");
  rd.device->SetPrint2File(true);
  rd.device->SetPromptForFile(true);
  // Empty at first, which the device takes as a cancelled prompt; a path is put in before the
  // second print.
  std::string chosen;
  std::vector<std::string> patterns;
  // The prompt is shared by every PtrDevice and this one refers to local variables, so the earlier
  // prompt has to return before the test ends.
  auto previous = PtrDevice::SetFilePrompt(
      [&](gui::Window*, const std::string&, const std::string& initial,
          const std::vector<std::string>& p, const std::vector<std::string>&) {
        patterns = p;
        EXPECT_EQ(initial, "PRINT.PRN");
        return chosen;
      });
  // Cancelling is no failure: Print answers true but leaves the owner alone.
  ASSERT_TRUE(rd.device->Print("Doc", "", "", ""));
  EXPECT_EQ(owner.starts + owner.ends, 0) << "cancelled prompt: the owner is not started";
  // Guards the index below; the second pattern must let the user pick any file.
  ASSERT_EQ(patterns.size(), 2u);
  EXPECT_EQ(patterns[1], "*.*");
  chosen = rd.pdf;
  ASSERT_TRUE(rd.device->Print("Doc", "", "", ""));
  EXPECT_EQ(owner.bodies, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(test::PdfPages(rd.pdf), 2);
  PtrDevice::SetFilePrompt(std::move(previous));
}

TEST(PrintRun, PrinterMappingPutsTheOriginAtTheMargins) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(1);
  RunDevice rd(&owner, "mapping");
  PtrDevice& d = *rd.device;
  d.SetLogPixelsPerInchX(96);
  d.SetLogPixelsPerInchY(96);
  // A 600-dpi sheet whose printable area begins 100 pixels in.
  auto dc = gdi::CreateInfoDC(600, 5100, 6600, 100, 100);
  // The origin belongs one inch, or 600 pixels, inside the paper edge. Device coordinates start at
  // the printable area, 100 pixels in, so logical (0, 0) lands at 600 - 100 = 500. Then 96 logical
  // units are one more inch: 500 + 600 = 1100.
  ASSERT_TRUE(d.InitPrintDeviceContext(dc.get()));
  gdi::POINT pts[2] = {{0, 0}, {96, 96}};
  dc->LPtoDP(pts, 2);
  EXPECT_EQ(pts[0], (gdi::POINT{500, 500}));
  EXPECT_EQ(pts[1], (gdi::POINT{1100, 1100}));
  EXPECT_FALSE(d.InitPrintDeviceContext(nullptr));
}

TEST(PrintRun, PageRangePropertiesNeedTheirBlockOrAValidDevice) {
  gui::ScopedDesktop desktop;
  FakeOwner owner(1);
  RunDevice rd(&owner, "props");
  PtrDevice& d = *rd.device;
  // A value too wide is accepted and cut rather than refused: 0x12345 & 0xFFFF is 0x2345.
  EXPECT_TRUE(d.SetFromPage(0x12345));
  EXPECT_EQ(d.FromPage(), 0x2345) << "16 bits are kept";
  // Switched on and off again, so that clearing the flag is checked as well as setting it.
  EXPECT_TRUE(d.SetPageNums(true));
  EXPECT_TRUE(d.PageNums());
  EXPECT_TRUE(d.SetPageNums(false));
  EXPECT_FALSE(d.PageNums());
  EXPECT_TRUE(d.SetSelection(true));
  EXPECT_TRUE(d.Selection());
}

TEST(PrintRun, ReachableByName) {
  gui::ScopedDesktop desktop;
  WindowLog windows;
  WindowFactoryScope scope(windows);
  FakeOwner owner(2);
  // Declared before the device, which is given a plain pointer to the catalogue and must not
  // outlive it.
  test::Printers printers = test::MakePrinters();
  PtrDevice::Services s;
  s.catalogue = printers.catalogue.get();
  auto device = std::make_shared<PtrDevice>(nullptr, &owner, std::move(s));
  device->SetPrinterByName(gdi::PrinterCatalogue::kPdfPrinterName);
  // The process number keeps test processes running side by side from writing the same file.
  const std::string pdf = (std::filesystem::temp_directory_path() /
                           ("kw_runs_byname_" + std::to_string(getpid()) + ".pdf"))
                              .string();
  // From here on the device is reached through symbols, as a caller without its C++ type would do
  // it: properties are put and read by name, and Print is sent with its arguments in an array.
  const rt::Value self{rt::ObjectRef(device)};
  rt::IVarPut(self, rt::Symbol("PageNums"), rt::Value(true));
  rt::IVarPut(self, rt::Symbol("FromPage"), rt::Value(2));
  const rt::Value args[] = {rt::Value("Doc"), rt::Value(pdf), rt::Value("Printing"),
                            rt::Value("Wait")};
  EXPECT_TRUE(rt::Send(self, rt::Symbol("Print"), args).AsLogical());
  // The range starts at page 2 and has no upper end, so a two-page report prints just that page.
  // This shows that both properties set by name reached the device.
  EXPECT_EQ(owner.bodies, (std::vector<int32_t>{2}));
  EXPECT_EQ(rt::IVarGet(self, rt::Symbol("CurrentPageNumber")).AsLong(), 2);
  std::remove(pdf.c_str());
}

}  // namespace
}  // namespace kw
