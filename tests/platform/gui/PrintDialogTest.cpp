/*
 * Runs the print and setup dialogs against a made-up printer source and checks what comes back in
 * PrintDlgData. The fixture wraps FakeSource in a catalogue. PrintDlg reads printers from it,
 * opens a modal dialog unless the request is settled beforehand, and writes the choices into the
 * devNames and devMode blocks. Responders registered before the call fill in the controls by id. A
 * refusal carries an error code, while a cancelled dialog is not accepted and has error 0.
 */
#include <gtest/gtest.h>

#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Edit.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/PrintDialog.h"

namespace gui {
namespace {

// Two printers, "Office" the default; "Office" has A4 and Letter, two trays.
class FakeSource : public gdi::PrinterSource {
 public:
  // The order matters: the tests pick printers by list index, and index 1 is "Plotter".
  std::vector<gdi::PrinterInfo> List() override {
    return {{"Office", "Laser 9", "ipp://office", false}, {"Plotter", "Big", "ipp://plot", false}};
  }
  std::string DefaultName() override { return "Office"; }
  std::optional<gdi::PrinterCapabilities> Capabilities(const std::string& name) override {
    // Having no capabilities for an unknown name keeps a stored name like "Gone" from looking like
    // a usable printer.
    if (name != "Office" && name != "Plotter") return std::nullopt;
    gdi::PrinterCapabilities c;
    // Id, name, width and length, with lengths in tenths of a millimetre: A4 is 2100 x 2970.
    c.papers = {{9, "A4", 2100, 2970}, {1, "Letter", 2159, 2794}};
    c.bins = {{7, "Automatic"}, {4, "Manual"}};
    c.defaultPaper = 9;
    return c;
  }
  gdi::Status Submit(const std::string&, const std::string&, const std::string&,
                     const gdi::DevMode&) override {
    // Reports success without sending anything, so no test depends on a real printer.
    return gdi::Status::Ok();
  }
};

class PrintDialogTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so no catalogue state carries over.
  gdi::PrinterCatalogue cat_{std::make_unique<FakeSource>()};
};

TEST_F(PrintDialogTest, ReturnDefaultFillsTheDefaultPrinterWithoutADialog) {
  ScopedDesktop d;  // fail-fast: any dialog would throw
  PrintDlgData data;
  data.flags = PD_RETURNDEFAULT;
  const PrintDlgOutcome r = PrintDlg(data, cat_);
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(data.devNames->device, "Office");
  EXPECT_TRUE(data.devNames->isDefault());
  EXPECT_EQ(data.devMode->deviceName, "Office");
  // Asking again with the blocks still set is refused.
  EXPECT_EQ(PrintDlg(data, cat_).error, PDERR_RETDEFFAILURE);
}

TEST_F(PrintDialogTest, StoredPrinterNamesAreCheckedBeforeTheDialog) {
  ScopedDesktop d;
  struct Case {
    const char* device;
    // DN_DEFAULTPRN claims that the stored printer is the default. "Plotter" exists but the
    // default is "Office", so the claim is refused, whereas "Gone" fails because it is not listed.
    std::uint16_t flags;
    std::uint32_t error;
  };
  const Case kCases[] = {
      {"Gone", 0, PDERR_PRINTERNOTFOUND},
      {"Plotter", gdi::DN_DEFAULTPRN, PDERR_DEFAULTDIFFERENT},
  };
  for (const Case& c : kCases) {
    PrintDlgData data;
    data.devNames = gdi::DevNames{"drv", c.device, "port", c.flags};
    // No responder is registered, so opening a dialog would throw. The error has to come from the
    // check before it.
    const PrintDlgOutcome r = PrintDlg(data, cat_);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.error, c.error) << c.device;
  }
}

TEST_F(PrintDialogTest, PrintDialogReturnsRangeCopiesAndCollationInTheSettings) {
  ScopedDesktop d;
  PrintDlgData data;
  data.flags = PD_COLLATE | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION | PD_ENABLEPRINTHOOK;
  data.fromPage = data.toPage = 1;
  bool selectionEnabled = true;
  std::vector<std::string> hookTexts;
  data.hook = [&](Message& m) -> std::intptr_t {
    // Acts on this one message only, when the controls exist and can be walked. Other messages go
    // by with 0.
    if (m.msg != WM_INITDIALOG) return 0;
    // Walk the children as a hook does, by handle.
    for (Handle h = d->GetWindow(m.hwnd, 5); h; h = d->GetWindow(h, 2)) {
      char buf[128];
      if (d->GetWindowText(h, buf, sizeof buf) > 0) hookTexts.push_back(buf);
    }
    return 0;
  };
  d->AddResponder("PrintDlg", [&](ModalDriver& drv) {
    // Looked up while the dialog is open, since its controls are gone by the time PrintDlg
    // returns.
    selectionEnabled = drv.Modal().FindChild(kSelectionRadio)->IsEnabled();
    drv.Select(kPrinterCombo, 1);
    drv.SetText(kCopiesEdit, "3");
    drv.SetText(kFromEdit, "2");
    drv.SetText(kToEdit, "5");
    return drv.Click(IDOK);
  });
  const PrintDlgOutcome r = PrintDlg(data, cat_);
  ASSERT_TRUE(r.accepted);
  EXPECT_FALSE(selectionEnabled);
  EXPECT_NE(std::find(hookTexts.begin(), hookTexts.end(), "Print range"), hookTexts.end());
  EXPECT_EQ(data.devNames->device, "Plotter");
  EXPECT_FALSE(data.devNames->isDefault());
  EXPECT_EQ(data.devMode->copies, 3);
  EXPECT_EQ(data.devMode->collate, gdi::DMCOLLATE_TRUE);
  // With PD_USEDEVMODECOPIESANDCOLLATE the count of 3 goes into the device settings, and this
  // field stays at 1 so the copies are not multiplied twice.
  EXPECT_EQ(data.copies, 1);
  EXPECT_EQ(data.flags & PD_PAGENUMS, PD_PAGENUMS) << "typing a range chose it";
  EXPECT_EQ(data.fromPage, 2);
  EXPECT_EQ(data.toPage, 5);
}

TEST_F(PrintDialogTest, BadEntriesKeepTheDialogOpen) {
  struct Case {
    const char* copies;
    const char* from;
    const char* to;
  };
  // In turn: no copies, text that is no number, a range that runs backwards from 5 to 2, and a
  // page number that is too high.
  const Case kCases[] = {{"0", "1", "1"}, {"abc", "1", "1"}, {"1", "5", "2"}, {"1", "1", "40000"}};
  for (const Case& c : kCases) {
    ScopedDesktop d;
    PrintDlgData data;
    int rounds = 0;
    d->AddResponder("PrintDlg", [&](ModalDriver& drv) {
      // A second call means that OK was refused and the dialog is still open. Cancelling then ends
      // the loop.
      if (rounds++ > 0) return drv.Click(IDCANCEL);
      drv.SetText(kCopiesEdit, c.copies);
      drv.SetText(kFromEdit, c.from);
      drv.SetText(kToEdit, c.to);
      return drv.Click(IDOK);
    });
    int complaints = 0;
    // The complaint is a modal dialog of its own, shown on top of the print dialog. Without this
    // responder it would count as unanswered and throw.
    d->AddResponder("TextBox", [&](ModalDriver& drv) {
      ++complaints;
      return drv.Click(IDOK);
    });
    const PrintDlgOutcome r = PrintDlg(data, cat_);
    EXPECT_FALSE(r.accepted) << c.copies << " " << c.from << "-" << c.to;
    EXPECT_EQ(r.error, 0u) << "cancelled, not failed";
    // Exactly one complaint per bad entry: the cancel in the second round must not check the
    // fields again.
    EXPECT_EQ(complaints, 1);
  }
}

TEST_F(PrintDialogTest, SetupDialogSetsPaperSourceAndOrientation) {
  ScopedDesktop d;
  PrintDlgData data;
  data.flags = PD_PRINTSETUP;
  d->AddResponder("PrintSetupDlg", [&](ModalDriver& drv) {
    auto* paper = dynamic_cast<ComboBox*>(drv.Modal().FindChild(kPaperCombo));
    // The list starts on the printer's default paper, id 9.
    EXPECT_EQ(paper->CurrentText(), "A4");
    // Indexes count from 0 in the order of the capabilities: paper 1 is Letter with id 1, and
    // source 1 is Manual with id 4. The settings below hold the ids, not the indexes.
    drv.Select(kPaperCombo, 1);
    drv.Select(kSourceCombo, 1);
    drv.Check(kLandscapeRadio, true);
    return drv.Click(IDOK);
  });
  ASSERT_TRUE(PrintDlg(data, cat_).accepted);
  EXPECT_EQ(data.devMode->paperSize, 1);
  EXPECT_EQ(data.devMode->paperWidth, 2159);
  EXPECT_EQ(data.devMode->defaultSource, 4);
  EXPECT_EQ(data.devMode->orientation, gdi::DMORIENT_LANDSCAPE);
  EXPECT_EQ(data.devNames->device, "Office");
}

TEST_F(PrintDialogTest, CommandLinePolicyCancelsThePrintDialog) {
  ScopedDesktop d(ModalPolicy::AnswerCancel);
  PrintDlgData data;
  ::testing::internal::CaptureStderr();
  const PrintDlgOutcome r = PrintDlg(data, cat_);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.error, 0u);
  // A cancelled dialog leaves the caller's settings block unset, so no half-made choice gets out.
  EXPECT_FALSE(data.devMode.has_value());
}

}  // namespace
}  // namespace gui
