/*
 * Drives the page number dialog without a screen and checks the result and the page it hands back.
 * Script registers the user's steps first; constructing the dialog then runs it to its end, so
 * GetResult and PAGENO can be read right after. A step registered after the constructor would come
 * too late.
 */
#include "ui/KwGoPageDlg.h"

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"

namespace kwtest {
namespace {

class GoPageTest : public UiTest {};

TEST_F(GoPageTest, EntryBecomesAPageWithinTheRange) {
  struct Case {
    const char* typed;
    int result;
    int page;
  };
  // Empty text on OK gives result 0, like a cancel. Other texts are brought into 1 to 9999: "0",
  // "-5" and "abc" end at 1, while "12ab" and "2.5" keep their leading digits, 12 and 2.
  const Case kCases[] = {
      {"", 0, 0},        {"0", 1, 1},     {"-5", 1, 1},       {"abc", 1, 1},
      {"9999", 1, 9999}, {"12ab", 1, 12}, {"99999", 1, 9999},  // the fifth character is refused
      {"2.5", 1, 2},     {" 7", 1, 7},
  };
  for (const Case& c : kCases) {
    // The previous case's responder has used up its only step and would fail the test if it
    // answered this dialog too.
    desktop_->ClearResponders();
    Script("KWGOPAGEDIALOG", {[&](gui::ModalDriver& d) {
             d.SetText(kw::kGoPageEdit, c.typed);
             d.Click(kw::kGoPageOk);
           }});
    kw::KwGoPageDlg dlg(nullptr, "Preview");
    EXPECT_EQ(dlg.GetResult(), c.result) << '"' << c.typed << '"';
    EXPECT_EQ(dlg.PAGENO, c.page) << '"' << c.typed << '"';
  }
}

TEST_F(GoPageTest, CancelLeavesThePageUnchosen) {
  Script("KWGOPAGEDIALOG", {[](gui::ModalDriver& d) {
           d.SetText(kw::kGoPageEdit, "12");
           d.Click(kw::kGoPageCancel);
         }});
  kw::KwGoPageDlg dlg(nullptr, "Preview");
  EXPECT_EQ(dlg.GetResult(), 0);
  EXPECT_EQ(dlg.PAGENO, 0);
}

TEST_F(GoPageTest, TextsLayoutAndHelpAreTheDialogsOwn) {
  Script("KWGOPAGEDIALOG", {[](gui::ModalDriver& d) {
           auto& w = dynamic_cast<kw::KwGoPageDlg&>(d.Modal());
           EXPECT_EQ(w.Caption(), "My report");
           EXPECT_EQ(w.Control<gui::FixedText>(kw::kGoPageText)->Caption(), kw::kwLangString(4098));
           EXPECT_EQ(w.Control<gui::PushButton>(kw::kGoPageOk)->Caption(), kw::kwLangString(4005));
           EXPECT_EQ(w.Control<gui::PushButton>(kw::kGoPageCancel)->Caption(),
                     kw::kwLangString(4002));
           EXPECT_TRUE(w.Control<gui::PushButton>(kw::kGoPageOk)->IsDefault());
           EXPECT_EQ(w.Label().helpContext, "Print Preview");
           EXPECT_EQ(w.HelpFile(), "kw2.hlp");
           // 196 x 62 dialog units at the 8-point dialog font.
           const gui::Rect r = w.DluToPixels(gui::Rect::FromXYWH(0, 0, 196, 62));
           EXPECT_EQ(w.ClientRect().Width(), r.Width());
           d.PressKey(gui::VK_ESCAPE);
         }});
  kw::KwGoPageDlg dlg(nullptr, "My report");
  EXPECT_EQ(dlg.GetResult(), 0);
  // Backs up the caption check in the script, which would also pass if both sides were empty.
  EXPECT_FALSE(kw::kwLangString(4098).empty());
}

}  // namespace
}  // namespace kwtest
