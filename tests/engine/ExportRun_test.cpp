// The export run: pages of a known owner replayed into export objects (the PDF type of the
// export library and a recording one), the order of the export calls, stops, the page range of
// the alternative page loop, the choice of the export object and the library check.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "RunFixture.h"
#include "platform/export/ExportLibrary.h"
#include "platform/export/ExportObject.h"
#include "platform/export/ExportTypes.h"
#include "platform/gui/Desktop.h"

namespace kw {
namespace {

using test::FakeOwner;
using test::RunDevice;
using test::WindowFactoryScope;
using test::WindowLog;

// An export object that logs the document calls and what its pages receive.
class RecordingExport final : public xp::ExportObject, private xp::ExportReceiver {
 public:
  // Document calls and page calls share this one log, so a test can check how the two interleave.
  std::vector<std::string> log;
  std::string prompted;  // what GetFileName answers
  // Counts StartPage calls, so it follows the exported pages and not the owner's page numbers.
  int page = 0;
  // The default 0 stops nothing, because `page` is at least 1 once a page has been started.
  int stopReplayOnPage = 0;  // TextEnd answers false on this page
  bool startDocAnswer = true;

  std::string Pattern() const override { return "*.rec"; }
  std::string PatternName() const override { return "Recording"; }
  std::string GetFileName(gui::Window*) override {
    log.push_back("GetFileName");
    return prompted;
  }
  bool StartDoc(const xp::ExportDocument& doc) override {
    log.push_back("StartDoc " + std::to_string(doc.hPixelsPerInch));
    return startDocAnswer;
  }
  void StartPage() override {
    ++page;
    log.push_back("StartPage");
  }
  // The object is its own receiver; this is why the replayed texts land in the same log between
  // StartPage and EndPage.
  xp::ExportReceiver& Receiver() override { return *this; }
  bool EndPage() override {
    log.push_back("EndPage");
    return true;
  }
  void ResetDC(const xp::ExportDocument& doc) override {
    // The orientation is worked out from the paper size: wider than long counts as landscape.
    log.push_back(doc.paperWidthInches > doc.paperLengthInches ? "ResetDC landscape" : "ResetDC");
  }
  void EndDoc() override { log.push_back("EndDoc"); }
  void AbortDoc() override { log.push_back("AbortDoc"); }
  // Answering true lets the run call Destroy, which the tests expect as the last entry after
  // success and stops alike.
  bool HasDestroy() const override { return true; }
  void Destroy() override { log.push_back("Destroy"); }

  // The bare texts, for tests that care about what was drawn and not about the calls around it.
  std::vector<std::string> texts;

 private:
  // These overrides are private here but are still reached through the ExportReceiver reference
  // that Receiver() hands out.
  void SetAlignment(uint32_t a) override { log.push_back("SetAlignment " + std::to_string(a)); }
  void TextStart(int32_t l, int32_t t, int32_t w, int32_t h) override {
    log.push_back("TextStart " + std::to_string(l) + " " + std::to_string(t) + " " +
                  std::to_string(w) + " " + std::to_string(h));
  }
  bool ExtTextOut(gdi::DC&, int32_t, int32_t, const std::string& text) override {
    texts.push_back(text);
    log.push_back("ExtTextOut " + text);
    return true;
  }
  bool TextEnd(gdi::DC&) override {
    log.push_back("TextEnd");
    // A false answer here stops the replay of this page, which the replayStopsOnePage case relies
    // on.
    return page != stopReplayOnPage;
  }
};

// Counts whole entries only, so an entry with arguments must be given in full, as in "ResetDC
// landscape".
size_t Count(const std::vector<std::string>& log, const std::string& what) {
  return static_cast<size_t>(std::count(log.begin(), log.end(), what));
}

// Shared setup for runs whose windows are logged instead of shown. `scope` refers to `windows`, so
// `windows` has to be declared first and is destroyed after it.
struct ExportRunTest : ::testing::Test {
  gui::ScopedDesktop desktop{gui::ModalPolicy::AnswerCancel};
  WindowLog windows;
  WindowFactoryScope scope{windows};
};

TEST_F(ExportRunTest, ExportsEveryPageIntoAPdfFile) {
  FakeOwner owner(3);
  RunDevice rd(&owner, "export3");
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::Symbol("PDF")), rd.pdf, "Export", ""));
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_EQ(test::PdfPages(rd.pdf), 3);
  const std::string text = test::Capture("pdftotext '" + rd.pdf + "' - 2>/dev/null");
  for (const char* page : {"Page 1", "Page 2", "Page 3"})
    EXPECT_NE(text.find(page), std::string::npos) << page;
  // At the same place as printed: (10, 20) inside the 1-inch margins.
  const auto [x, y] = test::WordPosition(rd.pdf, "Page");
  // The margin is 72 points and a unit is 72/96 of a point, so x = 72 + 10 * 0.75 = 79.5 and y =
  // 72 + 20 * 0.75 = 87. The tolerances leave room for how the text tool measures a word.
  EXPECT_NEAR(x, 79.5, 2.0);
  EXPECT_NEAR(y, 87.0, 4.0);
  EXPECT_FALSE(rd.device->InExport());
  EXPECT_TRUE(rd.device->oExport.IsNullObject()) << "the run lets go of its export object";
  // Neither a recording nor a device context may outlive a finished run.
  EXPECT_EQ(rd.device->MetaHandle(), nullptr);
  EXPECT_EQ(rd.device->DeviceContext(), nullptr);
}

// The run itself answers true although nothing could be written. The failure shows only as one
// message box that names the file, and the owner still gets its single end call.
TEST_F(ExportRunTest, AFileThatCannotBeWrittenIsReported) {
  FakeOwner owner(2);
  RunDevice rd(&owner, "xunwritable");
  ASSERT_TRUE(
      rd.device->PrintExport(rt::Value(rt::Symbol("PDF")), "/nonexistent-folder/out.pdf", "", ""));
  EXPECT_EQ(owner.ends, 1);
  ASSERT_EQ(desktop->Records().size(), 1u);
  EXPECT_EQ(desktop->Records()[0].kind, "messagebox");
  EXPECT_NE(desktop->Records()[0].text.find("out.pdf"), std::string::npos)
      << desktop->Records()[0].text;
}

TEST_F(ExportRunTest, TheExportObjectGetsDocumentPagesAndAlignedTexts) {
  FakeOwner owner(2);
  RunDevice rd(&owner, "order");
  auto ex = std::make_shared<RecordingExport>();
  // A name set on the object beforehand wins over the one passed to PrintExport, and the device
  // takes it over as its print file.
  ex->SetFileName("out.rec");
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::ObjectRef(ex)), "ignored.rec", "", ""));
  // The full contract for two pages: each page's calls lie between its StartPage and EndPage, the
  // alignment comes before the text start it belongs to, and Destroy follows EndDoc.
  const std::vector<std::string> expected = {
      "StartDoc " + std::to_string(rd.device->LogPixelsPerInchX()),
      "StartPage",
      "SetAlignment 1",
      "TextStart 10 20 200 24",
      "ExtTextOut Page 1",
      "TextEnd",
      "EndPage",
      "StartPage",
      "SetAlignment 1",
      "TextStart 10 20 200 24",
      "ExtTextOut Page 2",
      "TextEnd",
      "EndPage",
      "EndDoc",
      "Destroy"};
  EXPECT_EQ(ex->log, expected);
  EXPECT_EQ(ex->FileName(), "out.rec") << "an object with a file keeps it";
  EXPECT_EQ(rd.device->PrintFile(), "out.rec");
}

TEST_F(ExportRunTest, ComposedPagesNeverReachTheExport) {
  FakeOwner owner(4);
  RunDevice rd(&owner, "blind");
  auto ex = std::make_shared<RecordingExport>();
  ex->SetFileName("x.rec");
  // Runs inside the owner's page body, so the device is cleared while page 3 is being composed.
  owner.onBody = [](PtrDevice& d, int32_t page) {
    // Going back in the middle of the run makes the owner compose earlier pages again.
    if (page == 3) d.ClearDC();
  };
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::ObjectRef(ex)), "", "", ""));
  // Texts of pages composed again begin with "Blind"; searching from position 0 tests the prefix
  // alone, so the word elsewhere in a text would not count.
  for (const std::string& t : ex->texts) EXPECT_EQ(t.rfind("Blind", 0), std::string::npos) << t;
}

TEST_F(ExportRunTest, APaperChangeInAPageKeepsItsRecording) {
  FakeOwner owner(3);
  RunDevice rd(&owner, "xreset");
  auto ex = std::make_shared<RecordingExport>();
  ex->SetFileName("x.rec");
  // The paper is turned while page 2 is open, after its text was drawn. A reset that dropped the
  // recording would lose "Page 2" from the texts.
  owner.onBody = [](PtrDevice& d, int32_t page) {
    if (page != 2) return;
    d.SetLandscape(true);
    EXPECT_TRUE(d.ResetDC());
  };
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::ObjectRef(ex)), "", "", ""));
  EXPECT_EQ(Count(ex->log, "ResetDC landscape"), 1u);
  EXPECT_EQ(ex->texts, (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}))
      << "what page 2 drew before the change is kept";
  // The paper change must not split page 2 in two or drop it, so three pages are still ended.
  EXPECT_EQ(Count(ex->log, "EndPage"), 3u);
}

TEST_F(ExportRunTest, PreBodyPageComesFirst) {
  // The pre-body page is the owner's page 1, its three body pages are pages 2 to 4.
  FakeOwner owner(4);
  // The cover needs both this offer by the owner and the last argument of PrintExport below, which
  // the other tests leave out.
  owner.offers.insert(OwnerCallback::PrintPreBody);
  RunDevice rd(&owner, "prebody");
  auto ex = std::make_shared<RecordingExport>();
  ex->SetFileName("x.rec");
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::ObjectRef(ex)), "", "", "", true));
  EXPECT_EQ(Count(ex->log, "StartPage"), 4u);
  EXPECT_EQ(Count(ex->log, "EndPage"), 4u);
  ASSERT_FALSE(ex->texts.empty());
  EXPECT_EQ(ex->texts.front(), "Cover");
}

// `arrange` prepares the stop before the run starts, `endPages` is the number of pages completed
// before it, and `ending` is a log entry that must occur exactly once.
struct StopCase {
  const char* name;
  std::function<void(FakeOwner&, RecordingExport&)> arrange;
  size_t endPages;
  const char* ending;
};

class ExportStopTest : public ExportRunTest, public ::testing::WithParamInterface<StopCase> {};

// A page that was begun but not completed gets no EndPage. Whatever the cause of the stop, Destroy
// comes last, the owner is ended once and PrintExport still answers true.
TEST_P(ExportStopTest, StopsDiscardThePageUnderWay) {
  const StopCase& c = GetParam();
  FakeOwner owner(4);
  RunDevice rd(&owner, std::string("xstop_") + c.name);
  auto ex = std::make_shared<RecordingExport>();
  ex->SetFileName("x.rec");
  c.arrange(owner, *ex);
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::ObjectRef(ex)), "", "", ""));
  EXPECT_EQ(Count(ex->log, "EndPage"), c.endPages);
  EXPECT_EQ(Count(ex->log, c.ending), 1u);
  EXPECT_EQ(ex->log.back(), "Destroy");
  EXPECT_EQ(owner.ends, 1);
}

// The expected counts follow from where each stop falls: one on page N leaves N - 1 ended pages.
// Page 2 gives 1, page 3 gives 2, and a refused document gives 0.
const StopCase kStops[] = {
    {"bodyAborts",
     [](FakeOwner& o, RecordingExport&) {
       // Answers are keyed by callback and page number, so page 1 runs as usual and the abort
       // comes from the body of page 2.
       o.answers[{OwnerCallback::PrintPageBody, 2}] = kPageAbort;
     },
     1, "AbortDoc"},
    {"errorInFooter",
     [](FakeOwner& o, RecordingExport&) {
       o.errors.insert({OwnerCallback::PrintPageHeader, 3});
     },
     2, "AbortDoc"},
    // A lost page stops the export: the document would lack it.
    {"replayStopsOnePage", [](FakeOwner&, RecordingExport& e) { e.stopReplayOnPage = 2; }, 1,
     "AbortDoc"},
    // A document that could not be started gets no pages.
    {"startDocRefused", [](FakeOwner&, RecordingExport& e) { e.startDocAnswer = false; }, 0,
     "AbortDoc"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ExportStopTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRunTest, CancelInTheMiddleOfAPageAbortsTheDocument) {
  FakeOwner owner(5);
  WindowLog windows2;
  // Installed over the fixture's scope, so this test's window reports a quit as soon as two bodies
  // have been drawn. Page 2 has then been started but not ended, hence two StartPage entries and
  // one EndPage. The lambdas hold `owner` by reference, so it must outlive the run.
  WindowFactoryScope cancelling(windows2, {}, [&owner](test::LogWindow& w, const auto&) {
    w.quit = [&owner] { return owner.bodies.size() >= 2; };
  });
  RunDevice rd(&owner, "xcancel");
  auto ex = std::make_shared<RecordingExport>();
  ex->SetFileName("x.rec");
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::ObjectRef(ex)), "", "", ""));
  EXPECT_EQ(Count(ex->log, "StartPage"), 2u);
  EXPECT_EQ(Count(ex->log, "EndPage"), 1u) << "the cancelled page is not ended";
  EXPECT_EQ(Count(ex->log, "AbortDoc"), 1u);
  EXPECT_EQ(ex->log.back(), "Destroy");
}

TEST_F(ExportRunTest, CountsThePagesAndTellsTheBox) {
  FakeOwner owner(3);
  RunDevice rd(&owner, "xcount");
  rd.device->SetSupport1ofN(true);
  auto ex = std::make_shared<RecordingExport>();
  ex->SetFileName("x.rec");
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::ObjectRef(ex)), "", "", ""));
  // The total is already 3 on the first page, so the pages have to be counted before any of them
  // is exported.
  EXPECT_EQ(owner.totalsSeen, (std::vector<int32_t>{3, 3, 3}));
  // The last window made is the one belonging to this run; it must have been told the same total.
  const auto& log = windows.logs.back();
  EXPECT_NE(std::find(log.begin(), log.end(), "range 3"), log.end());
}

TEST_F(ExportRunTest, FileNameIsAskedForWhenTheObjectHasNone) {
  FakeOwner owner(1);
  RunDevice rd(&owner, "xprompt");
  auto ex = std::make_shared<RecordingExport>();
  rt::Value object{rt::ObjectRef(ex)};
  // `prompted` is still empty, which counts as no file chosen. The run gives up before StartDoc
  // and before any window is requested, so the log holds the question alone.
  EXPECT_FALSE(rd.device->PrintExport(object, "", "", ""));
  EXPECT_EQ(ex->log, (std::vector<std::string>{"GetFileName"}));
  EXPECT_EQ(rd.device->ExportObject(), ex.get()) << "the chosen object stays";
  EXPECT_TRUE(windows.requests.empty());
  ex->prompted = "chosen.rec";
  EXPECT_TRUE(rd.device->PrintExport(object, "", "", ""));
  EXPECT_EQ(ex->FileName(), "chosen.rec");
}

// Two refusals that must come before any window is requested: a preview already under way, and a
// type name that is not known.
TEST_F(ExportRunTest, RefusedWhileAnotherRunIsUnderWay) {
  FakeOwner owner(1);
  RunDevice rd(&owner, "xrefused");
  rd.device->SetInPreview(true);
  EXPECT_FALSE(rd.device->PrintExport(rt::Value(rt::Symbol("PDF")), rd.pdf, "", ""));
  rd.device->SetInPreview(false);
  EXPECT_FALSE(rd.device->PrintExport(rt::Value(rt::Symbol("NOSUCHTYPE")), rd.pdf, "", ""));
  EXPECT_TRUE(windows.requests.empty());
}

TEST_F(ExportRunTest, RangeLoopExportsOnlyTheRange) {
  FakeOwner owner(6);
  RunDevice rd(&owner, "xrange");
  PtrDevice& d = *rd.device;
  auto ex = std::make_shared<RecordingExport>();
  // The loop is called directly here, so the test sets the object, the range, the export flag and
  // the page counters that PrintExport would otherwise prepare.
  d.oExport = rt::Value(rt::ObjectRef(ex));
  d.SetPageNums(true);
  d.SetFromPage(2);
  d.SetToPage(4);
  d.SetInExport(true);
  d.SetNextPageNumber(1);
  d.SetLastPageNumber(kUnknownLastPage);
  EXPECT_TRUE(d.kwCollectExportPage());
  // The loop starts from page 1, but bodies are drawn for pages 2 to 4 only; page 1 is passed over
  // and nothing after page 4 is asked for.
  EXPECT_EQ(owner.bodies, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(Count(ex->log, "EndPage"), 3u);
  EXPECT_EQ(d.DeviceContext(), nullptr);
  EXPECT_NE(d.MetaHandle(), nullptr) << "the recording left by the last page is kept";
  // Called by hand, since no PrintExport is there to close the run.
  d.QuitExport();
}

// An owner with one real page that answers "body done" for each later page, so a range starting at
// page 3 finds nothing to draw.
class EndlessOwner : public FakeOwner {
 public:
  EndlessOwner() : FakeOwner(1) {}
  int32_t PrintSetPage(PtrDevice& d, int32_t page) override {
    return page > 1 ? kPageBodyDone : FakeOwner::PrintSetPage(d, page);
  }
};

TEST_F(ExportRunTest, RangeBeyondTheReportIsReported) {
  EndlessOwner owner;
  RunDevice rd(&owner, "xbeyond");
  PtrDevice& d = *rd.device;
  auto ex = std::make_shared<RecordingExport>();
  d.oExport = rt::Value(rt::ObjectRef(ex));
  d.SetPageNums(true);
  // The range starts two pages past the report's only page. The loop must answer false, drop its
  // recording and tell the user, rather than go on looking for page 3.
  d.SetFromPage(3);
  d.SetInExport(true);
  d.SetNextPageNumber(1);
  d.SetLastPageNumber(kUnknownLastPage);
  EXPECT_FALSE(d.kwCollectExportPage());
  EXPECT_EQ(d.MetaHandle(), nullptr) << "the page being recorded is discarded";
  ASSERT_FALSE(desktop->Records().empty());
  EXPECT_EQ(desktop->Records().back().caption, "Kwerto");
  d.QuitExport();
}

TEST_F(ExportRunTest, ExportFromThePreviewContinuesTheOwnersRun) {
  FakeOwner owner(3);
  WindowLog previewWindows;
  // Acts as the user in the preview as soon as its window is made: moves to page 2, collects it,
  // then ends the preview run so that the export follows.
  WindowFactoryScope preview(previewWindows, [](PtrDevice& d, test::LogWindow&) {
    d.SetNextPageNumber(2);
    d.CollectPreviewPage();
    d.EndPreviewRun(false, true);
  });
  RunDevice rd(&owner, "xpreview");
  // Picks the first type offered without showing a dialog. The earlier chooser is kept and put
  // back after the run, as the setting is shared by all tests.
  auto previous = xp::SetExportTypeChooser([](gui::Window*, const auto&) { return 0; });
  auto pdfPath = rd.pdf;
  // The chosen PDF object asks for its file through the save dialog; answer it.
  desktop->AddResponder("*", [](gui::ModalDriver&) { return false; });
  ASSERT_TRUE(rd.device->PrintPreview({}));
  xp::SetExportTypeChooser(std::move(previous));
  // One start and one end over preview and export together: the export takes up the run the
  // preview began and does not open a second one.
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_FALSE(rd.device->InPreview());
  EXPECT_FALSE(rd.device->InExport());
}

// Uses no fixture because the real box is wanted here. It runs once to the end and once with the
// box closed on page 2.
TEST(ExportBox, StartsTheExportFromItsTimerAndItsCloseStopsIt) {
  for (bool close : {false, true}) {
    gui::ScopedDesktop desktop;
    // A null factory makes the device build its own window instead of a logging one.
    auto previous = PtrDevice::SetRunWindowFactory(nullptr);
    FakeOwner owner(3);
    RunDevice rd(&owner, close ? "xboxclose" : "xbox");
    owner.onBody = [&](PtrDevice& d, int32_t page) {
      // Closes the box while page 2 is being drawn. Deliver hands the message over at once, unlike
      // the queued close in the next test.
      if (!close || page != 2 || !d.PrintWindow()) return;
      gui::Window* box = gui::Desktop::Current().FromHandle(d.PrintWindow()->Handle());
      ASSERT_NE(box, nullptr);
      gui::Message m{box->GetHandle(), gui::WM_SYSCOMMAND, gui::SC_CLOSE, 0};
      box->Deliver(m);
    };
    ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::Symbol("PDF")), rd.pdf, "Export", ""));
    // Put back before the asserts below, as a failing one leaves the test early and would keep the
    // null factory for later tests.
    PtrDevice::SetRunWindowFactory(std::move(previous));
    ASSERT_EQ(desktop->Records().size(), 1u);
    EXPECT_EQ(desktop->Records()[0].className, "kwExportDlg");
    EXPECT_EQ(desktop->Records()[0].caption, "Export");
    EXPECT_EQ(owner.ends, 1);
    if (close) {
      // Page 2 was under way when the close came, so its body is on record, but page 3 is never
      // begun.
      EXPECT_EQ(owner.bodies, (std::vector<int32_t>{1, 2}));
      EXPECT_FALSE(std::filesystem::exists(rd.pdf)) << "the export was aborted";
    } else {
      EXPECT_EQ(test::PdfPages(rd.pdf), 3);
    }
  }
}

// A Cancel that reaches the box as a queued message, as a user's click does, stops the export a
// few pages later: the box lets its messages through on a short time budget.
TEST(ExportBox, AQueuedCloseStopsTheExportSoon) {
  gui::ScopedDesktop desktop;
  auto previous = PtrDevice::SetRunWindowFactory(nullptr);
  // Far more pages than the upper limit checked below, so a close that goes unseen cannot pass for
  // an early stop.
  FakeOwner owner(200);
  RunDevice rd(&owner, "xboxqueued");
  owner.onBody = [&](PtrDevice& d, int32_t page) {
    if (page == 2 && d.PrintWindow()) {
      // Only queues the message, so nothing happens until the box lets its messages through
      // between pages.
      ASSERT_TRUE(gui::Desktop::Current().PostMessage(d.PrintWindow()->Handle(), gui::WM_SYSCOMMAND,
                                                      gui::SC_CLOSE, 0));
    }
    // Makes each page take at least 5 ms, so the box's time budget runs out after a few pages. The
    // ten pages allowed after page 2 amount to at least 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  ASSERT_TRUE(rd.device->PrintExport(rt::Value(rt::Symbol("PDF")), rd.pdf, "Export", ""));
  PtrDevice::SetRunWindowFactory(std::move(previous));
  EXPECT_GE(owner.bodies.size(), 2u);
  EXPECT_LE(owner.bodies.size(), 12u) << "the close is seen within a few pages";
  EXPECT_FALSE(std::filesystem::exists(rd.pdf)) << "the export was aborted";
}

struct LibraryCase {
  const char* name;
  xp::LibraryModule module;
  bool accepted;
};

class ExportLibraryTest : public ::testing::TestWithParam<LibraryCase> {};

// Each case is checked twice. An accepted library stays loaded, so its entry point runs once for
// both checks; a refused one is examined again each time and gives two message boxes.
TEST_P(ExportLibraryTest, VersionAndEntryPointDecide) {
  const LibraryCase& c = GetParam();
  gui::ScopedDesktop desktop(gui::ModalPolicy::AnswerCancel);
  int entries = 0;
  xp::LibraryModule module = c.module;
  // Replaces the entry point by a counter only where the case has one, so that noEntryPoint still
  // lacks it.
  if (module.entry) module.entry = [&entries] { ++entries; };
  // The loaded state outlives a single test, so it is cleared first; otherwise the finder below
  // might not be asked at all.
  kwAxitExportLibrary();
  // The finder holds the local `module` by reference, so the previous finder must be back before
  // this test returns.
  auto previous = xp::SetLibraryFinder([&module] { return module; });
  EXPECT_EQ(kwCheckExportDLL(), c.accepted);
  EXPECT_EQ(kwCheckExportDLL(), c.accepted);
  EXPECT_EQ(entries, c.accepted ? 1 : 0) << "the entry point runs once while loaded";
  EXPECT_EQ(desktop->Records().size(), c.accepted ? 0u : 2u);
  if (c.accepted) {
    kwAxitExportLibrary();
    EXPECT_TRUE(kwCheckExportDLL());
    EXPECT_EQ(entries, 2) << "after freeing, the next check loads it again";
  }
  xp::SetLibraryFinder(std::move(previous));
  // Frees the stand-alone test module so that no later check finds it still loaded.
  kwAxitExportLibrary();
}

xp::LibraryModule Module(bool found, std::optional<xp::LibraryVersion> v, bool entry) {
  xp::LibraryModule m;
  m.found = found;
  m.path = "/opt/kw/kwexport.so";
  m.version = v;
  // An empty function is enough, as only its presence is checked and the test puts its own counter
  // in its place.
  if (entry) m.entry = [] {};
  return m;
}

const LibraryCase kLibraries[] = {
    {"accepted", Module(true, xp::LibraryVersion{2, 37, 0, 9}, true), true},
    {"notFound", Module(false, std::nullopt, true), false},
    {"minorBuild", Module(true, xp::LibraryVersion{2, 37, 1, 0}, true), false},
    {"newer", Module(true, xp::LibraryVersion{2, 38, 0, 0}, true), false},
    {"noVersion", Module(true, std::nullopt, true), false},
    {"noEntryPoint", Module(true, xp::LibraryVersion{2, 37, 0, 0}, false), false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ExportLibraryTest, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
