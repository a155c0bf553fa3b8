/*
 * Opens message boxes on a ScopedDesktop and checks the button number that Show returns. A
 * responder, found by a name or a caption, answers through a ModalDriver; where none is added, the
 * desktop's ModalPolicy decides. The boxes are noted in Records, which several tests read
 * afterwards.
 */
#include <gtest/gtest.h>

#include "platform/gui/Desktop.h"
#include "platform/gui/TextBox.h"

namespace gui {
namespace {

TEST(TextBoxTest, EachButtonAnswersItsNumber) {
  struct Case {
    std::uint32_t type;
    int click;
  };
  const Case kCases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_ABORTRETRYIGNORE, IDRETRY},
      {MB_ABORTRETRYIGNORE, IDIGNORE},
      {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_ICONQUESTION, IDNO},
  };
  for (const Case& c : kCases) {
    ScopedDesktop d;
    // The key is "TextBox" although the caption is "Report", so one responder can serve message
    // boxes whatever their title.
    d->AddResponder("TextBox", [&](ModalDriver& drv) { return drv.Click(c.click); });
    EXPECT_EQ(TextBox(nullptr, "Report", "Question?", c.type).Show(), c.click) << c.type;
    ASSERT_EQ(d->Records().size(), 1u);
    EXPECT_EQ(d->Records()[0].kind, "messagebox");
    EXPECT_EQ(d->Records()[0].type, c.type);
    EXPECT_EQ(d->Records()[0].answer, c.click);
  }
}

TEST(TextBoxTest, KeyboardAnswers) {
  struct Case {
    std::uint32_t type;
    int key;
    int expected;  // 0: the box stays, the responder then ends it with OK
  };
  const Case kCases[] = {
      {MB_OK, VK_ESCAPE, IDOK},     {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_YESNO, VK_RETURN, IDYES}, {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
      {MB_YESNO, VK_ESCAPE, 0},
  };
  for (const Case& c : kCases) {
    ScopedDesktop d;
    int calls = 0;
    d->AddResponder("TextBox", [&](ModalDriver& drv) {
      // The responder is asked again while the box is open. The first call presses the key; a
      // later one ends the box with -1, which is no button's number, so -1 as the answer shows
      // that the key did not close it.
      if (calls++ == 0)
        drv.PressKey(c.key);
      else
        drv.End(-1);
      return true;
    });
    const int answer = TextBox(nullptr, "t", "x", c.type).Show();
    EXPECT_EQ(answer, c.expected == 0 ? -1 : c.expected) << c.type << " key " << c.key;
  }
}

TEST(TextBoxTest, CommandLinePolicyAnswersCancelOrNoAndNeverBlocks) {
  struct Case {
    std::uint32_t type;
    int expected;
  };
  // Where there is a Cancel button it is the answer, otherwise No, Abort or the lone OK.
  const Case kCases[] = {
      {MB_OK, IDOK},    {MB_OKCANCEL, IDCANCEL},        {MB_YESNOCANCEL, IDCANCEL},
      {MB_YESNO, IDNO}, {MB_ABORTRETRYIGNORE, IDABORT}, {MB_RETRYCANCEL, IDCANCEL},
  };
  for (const Case& c : kCases) {
    ScopedDesktop d(ModalPolicy::AnswerCancel);
    ::testing::internal::CaptureStderr();
    const int answer = TextBox(nullptr, "Report", "Overwrite the file?", c.type).Show();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.expected) << c.type;
    // The question still reaches stderr, so a command line user can see what was answered.
    EXPECT_NE(err.find("Overwrite the file?"), std::string::npos);
    ASSERT_EQ(d->Records().size(), 1u);
    EXPECT_TRUE(d->Records()[0].byPolicy);
  }
}

TEST(TextBoxTest, UnansweredBoxFailsFastInTests) {
  // With no responder added, this policy throws instead of waiting, so a forgotten answer cannot
  // hang the test run.
  ScopedDesktop d(ModalPolicy::FailFast);
  EXPECT_THROW(TextBox(nullptr, "Report", "Really?", MB_YESNO).Show(), ModalError);
}

TEST(TextBoxTest, RecordsOwnerAndTheBeepBeforeTheBox) {
  ScopedDesktop d;
  Window active;
  active.Show();
  d->AddResponder("*", [](ModalDriver& drv) { return drv.Click(IDOK); });
  d->Beep();
  // The beep is noted on the next box only: the first record has it, the second does not.
  TextBox(nullptr, "Report", "Error text", MB_OK | MB_ICONEXCLAMATION).Show();
  TextBox(&active, "Report", "Info", MB_OK).Show();
  ASSERT_EQ(d->Records().size(), 2u);
  EXPECT_EQ(d->Records()[0].owner, active.GetHandle()) << "no owner: the active window";
  EXPECT_TRUE(d->Records()[0].beep);
  EXPECT_EQ(d->Records()[0].text, "Error text");
  // 48 is MB_ICONEXCLAMATION (0x30) combined with MB_OK (0).
  EXPECT_EQ(d->Records()[0].type, 48u);
  EXPECT_FALSE(d->Records()[1].beep);
  EXPECT_TRUE(active.IsEnabled());
}

TEST(TextBoxTest, ResponderFoundByCaption) {
  ScopedDesktop d;
  d->AddResponder("Driver question", [](ModalDriver& drv) { return drv.Click(IDYES); });
  d->AddResponder("Other", [](ModalDriver& drv) { return drv.Click(IDNO); });
  // Had the responder for "Other" been taken, the answer would be IDNO.
  EXPECT_EQ(TextBox(nullptr, "Driver question", "Try another driver?", MB_YESNO).Show(), IDYES);
}

}  // namespace
}  // namespace gui
