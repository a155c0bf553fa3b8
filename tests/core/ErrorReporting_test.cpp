/*
 * Checks how error texts are composed, when the error dialog appears, which styles the message
 * boxes use and how far an error travels through nested guarded regions. The fixture's headless
 * desktop answers each dialog and records it, so the tests compare those records after the call
 * returns. Library state such as the current activity and the suppression flag is set first and
 * steers what the next dialog does.
 */
#include "core/ErrorReporting.h"

#include <gtest/gtest.h>

#include "CoreTestEnv.h"
#include "core/KwEval.h"
#include "core/LanguageLibrary.h"
#include "platform/gui/TextBox.h"

namespace kwtest {
namespace {

class ErrorDialogTest : public CoreEnv {};

TEST_F(ErrorDialogTest, ComposesTheMessageFromActivityAndError) {
  struct Case {
    int32_t state;
    const char* description;  // nullptr: no error object
    const char* subCodeText;
    const char* expected;
  };
  // The state picks the activity phrase, and 0 and -1 share the general one. The description wins
  // over subCodeText, which is used only when the description is empty; with neither, or with no
  // error object, the unknown-error sentence appears.
  const Case cases[] = {
      {4126, nullptr, "", "An unknown error occurred while reading the report"},
      {4126, "", "", "An unknown error occurred while reading the report"},
      {4127, "Boom", "ignored", "An error occurred while reading a section: \r\rBoom"},
      {4127, "", "Argument error", "An error occurred while reading a section: \r\rArgument error"},
      {0, "x", "", "An error occurred while running the report: \r\rx"},
      {-1, "x", "", "An error occurred while running the report: \r\rx"},
  };
  for (const Case& c : cases) {
    kw::SetKwertoState(c.state);
    rt::ErrorRef e;
    // A null description leaves e empty, which tests the call without an error object; an empty
    // string still makes one.
    if (c.description) {
      e = kw::NewErrorObject();
      e->description = c.description;
      e->subCodeText = c.subCodeText;
    }
    kw::ErrorDialogTexts t = kw::ComposeErrorDialog(e, true);
    EXPECT_EQ(t.message, c.expected) << c.state;
    EXPECT_EQ(t.caption, "Report Error");
    EXPECT_EQ(t.buttonText, "OK");
    EXPECT_EQ(t.checkText, "Do not show further error messages");
  }
}

TEST_F(ErrorDialogTest, TickedBoxSuppressesCheckedDialogsOnly) {
  // Makes the fixture's responder tick the suppress box before it closes the dialog.
  tickSuppress_ = true;
  kw::SetKwertoState(4106);
  kw::kwErrorDlg first(kw::NewErrorObject(4022, "kwNoSuchSource"), true);
  EXPECT_TRUE(first.WasShown());
  ASSERT_EQ(errorDialogs_.size(), 1u);
  EXPECT_TRUE(errorDialogs_[0].checkVisible);
  EXPECT_EQ(errorDialogs_[0].caption, "Report Error");
  EXPECT_EQ(errorDialogs_[0].message,
            "An error occurred while connecting to the data: \r\r"
            "Cannot create the data source of class kwNoSuchSource");
  EXPECT_TRUE(kw::KwertoErrorSuppression());

  // The constructor itself shows the dialog or holds it back, so WasShown can be asked straight
  // away and the count of recorded dialogs stays at 1.
  kw::kwErrorDlg second(kw::NewErrorObject(), true);
  EXPECT_FALSE(second.WasShown());
  EXPECT_EQ(errorDialogs_.size(), 1u);

  // With false as the second argument the dialog ignores the suppression set above and hides its
  // box, so the user is not offered it.
  kw::kwErrorDlg unchecked(kw::NewErrorObject(), false);
  EXPECT_TRUE(unchecked.WasShown());
  ASSERT_EQ(errorDialogs_.size(), 2u);
  EXPECT_FALSE(errorDialogs_[1].checkVisible);
}

TEST_F(ErrorDialogTest, ClosingWithoutTheBoxLeavesSuppressionOff) {
  // tickSuppress_ is still false here, so the responder only clicks the close button.
  kw::ShowErrorDialog(kw::NewErrorObject(), true);
  EXPECT_EQ(errorDialogs_.size(), 1u);
  EXPECT_FALSE(kw::KwertoErrorSuppression());
}

TEST_F(ErrorDialogTest, MessageBoxesUseTheirTypes) {
  struct Case {
    int (*show)(gui::Window*, const std::string&, const std::string&);
    uint32_t type;
    bool beep;
  };
  const Case cases[] = {
      {kw::ErrorMsg, gui::MB_OK | gui::MB_ICONEXCLAMATION, true},
      {kw::InfoMsg, gui::MB_OK, false},
      {kw::YesNoCancel, gui::MB_YESNOCANCEL | gui::MB_ICONQUESTION, false},
  };
  // A yes/no box has no OK button, so the first click fails there and the second one presses Yes,
  // which is why YesNo below must answer true.
  desktop_->AddResponder(
      "TextBox", [](gui::ModalDriver& d) { return d.Click(gui::IDOK) || d.Click(gui::IDYES); });
  for (const Case& c : cases) {
    // Each case reads record 0, so the records of the case before have to go first.
    desktop_->ClearRecords();
    c.show(nullptr, "Caption", "Text");
    ASSERT_EQ(desktop_->Records().size(), 1u);
    EXPECT_EQ(desktop_->Records()[0].type, c.type);
    EXPECT_EQ(desktop_->Records()[0].beep, c.beep);
    EXPECT_EQ(desktop_->Records()[0].caption, "Caption");
  }
  desktop_->ClearRecords();
  EXPECT_TRUE(kw::YesNo(nullptr, "Q", "Really?"));
  EXPECT_EQ(desktop_->Records()[0].type, gui::MB_YESNO | gui::MB_ICONQUESTION);
}

TEST_F(ErrorDialogTest, WithoutLanguageLibraryTextsAreEmpty) {
  kw::SetKwRunLangDLL("MISSING.DLL");
  kw::ErrorDialogTexts t = kw::ComposeErrorDialog(kw::NewErrorObject(4033, "kwX"), true);
  // Only the fixed separator and the error's own argument are left, since both come from outside
  // the language library.
  EXPECT_EQ(t.message, ": \r\rkwX");
  EXPECT_EQ(t.caption, "");
}

// Guarded regions: an error in an inner region reaches only the inner one.
TEST_F(ErrorDialogTest, NestedRegionsCatchTheirOwnErrors) {
  rt::BlockRef failing =
      rt::MakeBlock([](rt::Args) { return rt::RaiseError(rt::MakeError(rt::EG_ZERODIV, "/")); });
  rt::BlockRef outer = rt::MakeBlock([&](rt::Args) {
    // The inner region turns the division error into NIL, so the outer block runs on and returns
    // its own text. Had the error passed through, the outer call would have answered NIL instead.
    rt::Value inner = kw::ExecuteCodeBlock(rt::Value(failing));
    return rt::Value(inner.IsNil() ? "inner failed, outer went on" : "inner did not fail");
  });
  EXPECT_EQ(kw::ExecuteCodeBlock(rt::Value(outer)).AsString(), "inner failed, outer went on");
  // The failed evaluation must also give back its nesting level, or later evaluations would start
  // too deep.
  EXPECT_EQ(rt::EvalDepth(), 0);
  EXPECT_TRUE(errorDialogs_.empty());
}

}  // namespace
}  // namespace kwtest
