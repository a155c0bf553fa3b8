// The print-progress box: it starts the print run once from its timer, shows the page being
// printed, and Cancel or the system close stop the run without closing the box themselves.
#include <gtest/gtest.h>

#include <filesystem>

#include "../engine/RunFixture.h"
#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"
#include "ui/kwPrintMsgDlg.h"

namespace {

using kw::test::FakeOwner;
using kw::test::RunDevice;

// The window factory belongs to the device class and not to one device. It is swapped for the
// message box during a test and the earlier one is moved back afterwards, or later tests would get
// this box.
class PrintMsgDlgTest : public kwtest::UiTest {
 protected:
  void SetUp() override {
    kwtest::UiTest::SetUp();
    previous_ = kw::PtrDevice::SetRunWindowFactory(&kw::MakePrintMsgBox);
  }
  void TearDown() override {
    kw::PtrDevice::SetRunWindowFactory(std::move(previous_));
    kwtest::UiTest::TearDown();
  }
  kw::PtrDevice::RunWindowFactory previous_;
};

TEST_F(PrintMsgDlgTest, StartsThePrintOnceAndClosesAtItsEnd) {
  FakeOwner owner(3);
  RunDevice rd(&owner, "msgbox");
  std::vector<std::string> pageTexts;
  // Called by the run for each page while the box is open, the one time PrintWindow returns it. A
  // failed ASSERT_NE leaves this callback but not the test.
  owner.onBody = [&](kw::PtrDevice& d, int32_t) {
    auto* box = dynamic_cast<kw::kwPrintMsgDlg*>(d.PrintWindow());
    ASSERT_NE(box, nullptr);
    pageTexts.push_back(box->PageText());
    // Further show and timer messages start nothing more.
    gui::Message show{box->GetHandle(), gui::WM_SHOWWINDOW, 1, 0};
    box->Deliver(show);
    gui::Message timer{box->GetHandle(), gui::WM_TIMER, kw::kPrintMsgTimer, 0};
    box->Deliver(timer);
  };
  // Print returns when the run is over, so the counters below are final.
  ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "Printing", "Please wait"));
  EXPECT_EQ(owner.starts, 1);
  EXPECT_EQ(owner.ends, 1);
  EXPECT_EQ(owner.bodies, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(kw::test::PdfPages(rd.pdf), 3);
  ASSERT_EQ(pageTexts.size(), 3u);
  // The page number follows the language string directly; index 1 is page 2.
  EXPECT_EQ(pageTexts[1], kw::kwLangString(4099) + "2");
  EXPECT_EQ(rd.device->PrintWindow(), nullptr);
  ASSERT_FALSE(desktop_->Records().empty());
  EXPECT_EQ(desktop_->Records().back().caption, "Printing");
}

TEST_F(PrintMsgDlgTest, CancelAndSystemCloseStopTheRunAtItsNextQuestion) {
  for (bool systemClose : {false, true}) {
    FakeOwner owner(5);
    RunDevice rd(&owner, systemClose ? "msgclose" : "msgcancel");
    bool stillOpen = false;
    owner.onBody = [&](kw::PtrDevice& d, int32_t page) {
      auto* box = dynamic_cast<kw::kwPrintMsgDlg*>(d.PrintWindow());
      // Acts on page 2 of 5. The run notices the request before page 3, so the bodies are 1 and 2.
      if (!box || page != 2) return;
      if (systemClose) {
        // Windows uses the low four bits of the system command itself. SC_CLOSE with 0x3 added
        // must still count as a close.
        gui::Message m{box->GetHandle(), gui::WM_SYSCOMMAND, gui::SC_CLOSE | 0x3, 0};
        EXPECT_EQ(box->Deliver(m), 1);
      } else {
        box->CancelBtn();
      }
      stillOpen = !box->HasEnded();
    };
    // Print answers true for a stopped run as well; the missing PDF file is what shows the abort.
    ASSERT_TRUE(rd.device->Print("Doc", rd.pdf, "", ""));
    EXPECT_TRUE(stillOpen) << "the box waits for the run";
    EXPECT_EQ(owner.bodies, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(owner.ends, 1);
    EXPECT_FALSE(std::filesystem::exists(rd.pdf)) << "the document was aborted";
  }
}

TEST_F(PrintMsgDlgTest, PageLineTexts) {
  FakeOwner owner(1);
  RunDevice rd(&owner, "msgtexts");
  // The box is built directly and not shown, so no run starts and the page line can be set freely.
  kw::kwPrintMsgDlg box(nullptr, *rd.device, "Caption", "Message");
  struct Case {
    int32_t page;
    std::string text;
  };
  // -1 and -2 select fixed texts. Other values, 0 included, are appended to the page text as a
  // number.
  const Case kCases[] = {{-1, kw::kwLangString(4168)},
                         {-2, kw::kwLangString(4167)},
                         {12, kw::kwLangString(4099) + "12"},
                         {0, kw::kwLangString(4099) + "0"}};
  for (const Case& c : kCases) {
    box.SetPageNo(c.page);
    EXPECT_EQ(box.PageText(), c.text) << c.page;
  }
  EXPECT_FALSE(kw::kwLangString(4168).empty());
  EXPECT_EQ(box.Caption(), "Caption");
  EXPECT_FALSE(box.QuitAsked());
}

}  // namespace
