// The report's run entry points against a recording device: what reaches the device, in which
// order, and what comes back into the sections after a dialog.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/LanguageLibrary.h"
#include "engine/kwSection.h"
#include "engine/kwTitleSection.h"
#include "report/KwReport.h"

namespace kw {
namespace {

// A device that records every property set and every call, and answers its dialogs as told.
class RecordingDevice : public OutputDevice {
  RT_DECLARE_CLASS()

 public:
  // These fixed answers keep the device valid and out of preview, so the tests depend only on the
  // properties and calls recorded below.
  bool IsValid() const override { return true; }
  bool SetNoSelection(bool) override { return true; }
  bool SetReportOwner(const rt::ObjectRef&) override { return true; }
  bool ImportCfg(const std::string&, std::istream&) override { return true; }
  bool InPreview() const override { return false; }
  bool QuitPreview(bool) override { return true; }

  // Only the registered assigns append here, repeats included. Code that writes props directly
  // leaves no trace in this list, so it shows just what was sent to the device.
  std::vector<std::string> sets;  // property names in the order they were set
  std::map<std::string, rt::Value> props;
  struct Call {
    std::string name;
    std::vector<rt::Value> args;
  };
  std::vector<Call> calls;
  bool dialogAnswer = true;
  std::map<std::string, rt::Value> dialogChanges;  // applied when a dialog is confirmed
  rt::Value exportChoice;

  // Records the call, then merges dialogChanges into props only when the dialog is confirmed. A
  // cancelled dialog leaves the properties untouched even if changes were prepared.
  rt::Value Dialog(const std::string& name) {
    calls.push_back({name, {}});
    if (dialogAnswer)
      for (const auto& [k, v] : dialogChanges) props[k] = v;
    return rt::Value(dialogAnswer);
  }
};

const char* const kProps[] = {"PaperSize",   "Landscape",        "DefaultPaperSource",
                              "TopMargin",   "LeftMargin",       "BottomMargin",
                              "RightMargin", "Support1ofN",      "PaperWidth",
                              "PaperLength", "PaperWidthInches", "PaperLengthInches"};

// Registers the properties and methods by name so that calls made through the runtime's class
// information end up in the recording. The print methods answer true whatever dialogAnswer says;
// only the dialogs obey it.
void DescribeRecording(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> RecordingDevice& { return static_cast<RecordingDevice&>(o); };
  for (const char* p : kProps) {
    // The lambdas capture this string by value, since they outlive the loop iteration that
    // registers them.
    std::string name = p;
    c.Access(name, [=](rt::Object& o) { return self(o).props[name]; });
    c.Assign(name, [=](rt::Object& o, const rt::Value& v) {
      self(o).sets.push_back(name);
      self(o).props[name] = v;
    });
  }
  c.Access("oExport", [=](rt::Object& o) { return self(o).exportChoice; });
  for (const char* m : {"Print", "PrintPreview", "PrintExport"}) {
    std::string name = m;
    c.Method(name, [=](rt::Object& o, rt::Args a) {
      self(o).calls.push_back({name, std::vector<rt::Value>(a.begin(), a.end())});
      return rt::Value(true);
    });
  }
  for (const char* m : {"ShowExportDlg", "ShowPrintDlg", "ShowSetupDlg"}) {
    std::string name = m;
    c.Method(name, [=](rt::Object& o, rt::Args) { return self(o).Dialog(name); });
  }
}

RT_DEFINE_CLASS(RecordingDevice, rt::Object, "KwRunRecordingDevice", DescribeRecording)

class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    device = std::make_shared<RecordingDevice>();
    report = std::make_shared<KwReport>();
    report->SetPrinterDevice(device);
    report->cRptFile = std::string("/reports/SALES.RPT");
  }
  // Init gave the sections a raw pointer to the report, so they are destroyed here while the
  // report is still alive.
  void TearDown() override {
    for (auto& s : report->aSections) s->Destroy();
  }
  // Appends a body section with the given paper and returns a reference that stays valid as long
  // as the section is held. The four margins differ so that a mix-up shows: the first is the top
  // and the last the right one. The paper values are set after Init, and CalcBandPosition then
  // lays out the bands from them.
  kwSection& AddBody(int32_t paperSize, bool landscape, double width, double length) {
    auto s = std::make_shared<kwSection>();
    report->aSections.push_back(s);
    s->Init(report.get(), kNewDetail, nullptr);
    s->nPaperSize = paperSize;
    s->lLandscape = landscape;
    s->nPaperWidth = width;
    s->nPaperLength = length;
    s->nPaperBin = 7;
    s->aMargins = {0.5, 0.25, 0.75, 0.125};
    s->CalcBandPosition();
    return *s;
  }
  // Gives the device the paper of `s`, as a dialog that changes nothing would leave it.
  void DeviceHolds(const kwSection& s) {
    // Writing props directly keeps these values out of sets, so they are not mistaken for
    // something the report sent.
    device->props["PaperSize"] = rt::Value(s.nPaperSize);
    device->props["Landscape"] = rt::Value(s.lLandscape);
    device->props["DefaultPaperSource"] = rt::Value(s.nPaperBin);
    device->props["PaperWidthInches"] = rt::Value(s.nPaperWidth);
    device->props["PaperLengthInches"] = rt::Value(s.nPaperLength);
  }
  // Returns the first call of that name, or null. The pointer leads into the calls vector, so
  // recording another call or clearing the list can invalidate it.
  const RecordingDevice::Call* Find(const std::string& name) const {
    for (const auto& c : device->calls)
      if (c.name == name) return &c;
    return nullptr;
  }
  std::shared_ptr<RecordingDevice> device;
  std::shared_ptr<KwReport> report;
};

TEST_F(ReportRun, PrintFillsDefaultsAndCopiesPaperInOrder) {
  AddBody(9, true, 8.27, 11.69);
  report->lSupport1OfN = true;
  report->Print();
  const std::vector<std::string> order = {"PaperSize",   "Landscape",  "DefaultPaperSource",
                                          "TopMargin",   "LeftMargin", "BottomMargin",
                                          "RightMargin", "Support1ofN"};
  EXPECT_EQ(device->sets, order);  // no width or length for a listed paper size
  EXPECT_DOUBLE_EQ(device->props["TopMargin"].AsDouble(), 0.5);
  EXPECT_DOUBLE_EQ(device->props["RightMargin"].AsDouble(), 0.125);
  EXPECT_TRUE(device->props["Support1ofN"].AsLogical());
  const auto* call = Find("Print");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->args.size(), 6u);
  EXPECT_EQ(call->args[0].AsString(), "Kwerto Report");
  EXPECT_EQ(call->args[1].AsString(), "");
  // The expected text is built from the same language string the report uses, so the test does not
  // depend on its wording.
  EXPECT_EQ(call->args[2].AsString(), kwLangString(4746) + "/reports/SALES.RPT");
  EXPECT_EQ(call->args[3].AsString(), kwLangString(4747));
  EXPECT_FALSE(call->args[4].AsLogical());
  EXPECT_FALSE(call->args[5].AsLogical());
}

TEST_F(ReportRun, CustomPaperSendsTenthsOfMillimetres) {
  struct Case {
    int32_t size;
    double width, length;
    bool sendsSize;
    int32_t tenthsWidth, tenthsLength;
  };
  // An inch is 254 tenths of a millimetre: 8.5 gives 2159 and 11 gives 2794. The second row proves
  // rounding to the nearest, as 3.001 gives 762.254 and becomes 762, while 5.002 gives 1270.508
  // and becomes 1271.
  const Case cases[] = {
      {256, 8.5, 11.0, true, 2159, 2794},
      {256, 3.001, 5.002, true, 762, 1271},
      {1, 8.5, 11.0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    device->sets.clear();
    device->props.clear();
    // Each row needs a single fresh section, so the old ones are destroyed before the list lets go
    // of them.
    for (auto& s : report->aSections) s->Destroy();
    report->aSections.clear();
    AddBody(c.size, false, c.width, c.length);
    report->PrintPreview("Job", "out.prn", "Cap", "Msg", rt::Value(true));
    // Presence is tested with count because operator[] would insert a missing property.
    ASSERT_EQ(device->props.count("PaperWidth") == 1, c.sendsSize);
    if (c.sendsSize) {
      EXPECT_EQ(device->props["PaperWidth"].AsLong(), c.tenthsWidth);
      EXPECT_EQ(device->props["PaperLength"].AsLong(), c.tenthsLength);
      EXPECT_EQ(device->sets.back(), "PaperLength");
    }
  }
  // The calls were not cleared between rows, so this is the first row's call; every row passes the
  // same arguments.
  const auto* call = Find("PrintPreview");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->args.size(), 10u);
  EXPECT_EQ(call->args[0].AsString(), "Job");
  EXPECT_TRUE(call->args[4].AsLogical());
  // An argument the caller left out reaches the device as NIL.
  EXPECT_TRUE(call->args[7].IsNil());
}

TEST_F(ReportRun, TitleSectionPaperIsTheOneCopied) {
  auto title = std::make_shared<kwTitleSection>();
  report->aSections.push_back(title);
  title->Init(report.get(), kNewDetail);
  // The title's size, bin and margins all differ from those of the body added after it, so the
  // values on the device tell which section was copied.
  title->nPaperSize = 5;
  title->nPaperBin = 2;
  title->aMargins = {2, 2, 2, 2};
  AddBody(9, true, 8.27, 11.69);
  report->Print();
  EXPECT_EQ(device->props["PaperSize"].AsLong(), 5);
  EXPECT_EQ(device->props["DefaultPaperSource"].AsLong(), 2);
  EXPECT_DOUBLE_EQ(device->props["LeftMargin"].AsDouble(), 2.0);
}

TEST_F(ReportRun, PaperDialogsCopyBackOnlyAChange) {
  // setup picks the dialog, confirm is its answer, and rotate prepares an orientation change.
  // answer is what the report must return, and rewritten tells whether the sections must take over
  // the device's paper.
  struct Case {
    const char* name;
    bool setup;
    bool confirm;
    bool rotate;
    bool answer;
    bool rewritten;
  };
  const Case cases[] = {
      {"print, no change", false, true, false, true, false},
      {"print, orientation changed", false, true, true, true, true},
      {"print, cancelled", false, false, true, false, false},
      {"setup, orientation changed", true, true, true, true, true},
      {"setup, cancelled", true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& s : report->aSections) s->Destroy();
    report->aSections.clear();
    device->sets.clear();
    device->calls.clear();
    kwSection& first = AddBody(9, false, 8.27, 11.69);
    kwSection& second = AddBody(1, false, 8.5, 11.0);
    // The device starts with the first section's paper, so a confirmed dialog without changes
    // leaves nothing to copy back.
    DeviceHolds(first);
    device->dialogAnswer = c.confirm;
    device->dialogChanges.clear();
    if (c.rotate) {
      // Turning the page also swaps its sides, from 8.27 by 11.69 to 11.69 by 8.27 inches.
      device->dialogChanges["Landscape"] = rt::Value(true);
      device->dialogChanges["PaperWidthInches"] = rt::Value(11.69);
      device->dialogChanges["PaperLengthInches"] = rt::Value(8.27);
    }
    // The heights are taken before the dialog because a changed height is the evidence that a
    // section was laid out again.
    const int32_t firstBkgnd = first.oBkgndBand->nCanvasHeight;
    const int32_t secondBkgnd = second.oBkgndBand->nCanvasHeight;
    bool answer = c.setup ? report->ShowSetupDlg() : report->ShowPrintDlg();
    // A rewritten section lays out its bands again: the background follows the new length.
    EXPECT_EQ(first.oBkgndBand->nCanvasHeight != firstBkgnd, c.rewritten);
    EXPECT_EQ(second.oBkgndBand->nCanvasHeight != secondBkgnd, c.rewritten);
    EXPECT_EQ(answer, c.answer);
    bool sentMargin = false;
    for (const auto& s : device->sets) sentMargin |= s.find("Margin") != std::string::npos;
    // The print dialog is preceded by the margins, even when it is cancelled; the setup dialog
    // sends none.
    EXPECT_EQ(sentMargin, !c.setup);
    for (const auto& s : device->sets) EXPECT_NE(s, "Support1ofN");
    for (kwSection* s : {&first, &second}) {
      EXPECT_EQ(s->lLandscape, c.rewritten);
      // A change goes to every section, not just the first: the second one moves from size 1 to
      // size 9 and from length 11.0 to 8.27. Without a change each keeps its own paper.
      EXPECT_EQ(s->nPaperSize, c.rewritten ? 9 : (s == &first ? 9 : 1));
      EXPECT_DOUBLE_EQ(s->nPaperLength, c.rewritten ? 8.27 : (s == &first ? 11.69 : 11.0));
      EXPECT_DOUBLE_EQ(s->aMargins[0], 0.5);  // margins never come back
    }
  }
}

TEST_F(ReportRun, PrintExportWithAndWithoutExportObject) {
  AddBody(9, false, 8.27, 11.69);
  report->cPrintFile = "report.out";

  // A cancelled export dialog must end the run early: the answer is NIL, no property has been set
  // and no export was started.
  device->dialogAnswer = false;
  EXPECT_TRUE(report->PrintExport().IsNil());
  EXPECT_TRUE(device->sets.empty());
  EXPECT_EQ(Find("PrintExport"), nullptr);
  ASSERT_NE(Find("ShowExportDlg"), nullptr);

  device->calls.clear();
  device->dialogAnswer = true;
  // With no export object passed in, the one the device offers as oExport after the confirmed
  // dialog becomes the first argument.
  device->exportChoice = rt::Value(std::string("chosen"));
  report->PrintExport();
  const auto* call = Find("PrintExport");
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->args.size(), 4u);
  EXPECT_EQ(call->args[0].AsString(), "chosen");
  // The report's print file is taken in the report's folder.
  EXPECT_EQ(call->args[1].AsString(), "/reports/report.out");
  EXPECT_TRUE(call->args[2].IsNil());  // the device supplies its own caption
  EXPECT_FALSE(device->sets.empty());

  device->calls.clear();
  // An export object given by the caller makes the dialog unnecessary, and an explicit file name
  // is passed on as it stands, without the report's folder.
  report->PrintExport("C", "M", rt::Value(std::string("given")), "x.out");
  EXPECT_EQ(Find("ShowExportDlg"), nullptr);
  // The lookup is repeated because clearing the calls invalidated the earlier pointer.
  call = Find("PrintExport");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->args[0].AsString(), "given");
  EXPECT_EQ(call->args[1].AsString(), "x.out");
}

}  // namespace
}  // namespace kw
