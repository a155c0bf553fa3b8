/*
 * Drives the expression builder dialog through the class registry, with scripted key-ins and
 * clicks in place of a user. Run creates the object by name and then reads its RESULT and
 * EXPRESSION variables, so the dialog script must be in place before Run is called. The tests
 * cover accepted, refused and cancelled input and the case of no section.
 */
#include "ui/ExpBuilderClass.h"

#include "UiTestEnv.h"
#include "engine/kwBaseSection.h"
#include "ui/kwExpBuilderDlg.h"

namespace kwtest {
namespace {

class ExpBuilderClassTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    kw::RegisterDialogClasses();
  }
  // The builder made by name as a report section makes it; answers {RESULT, EXPRESSION}.
  std::pair<int, std::string> Run(const rt::Value& section, bool logical) {
    // The arguments are positional. "start" is the initial expression, which comes back unchanged
    // when nothing is shown, and the logical flag travels as the number 1 or 0 rather than as a
    // boolean.
    const rt::Value args[] = {rt::Value(),
                              rt::Value("Filter"),
                              section,
                              rt::Value("start"),
                              rt::Value(true),
                              rt::Value(true),
                              rt::Value(int32_t{logical ? 1 : 0}),
                              rt::Value(false),
                              rt::Value(true),
                              rt::Value(true)};
    const rt::ObjectRef made = rt::ClassRegistry::Global().CreateInstance("kwExpBuilderDlg", args);
    // -1 differs from both results the tests expect, 0 and 1, so a failed creation cannot pass for
    // a cancelled dialog.
    if (!made) return {-1, ""};
    const rt::Value self(made);
    return {rt::IVarGet(self, rt::Symbol("RESULT")).AsLong(),
            rt::IVarGet(self, rt::Symbol("EXPRESSION")).AsString()};
  }
};

TEST_F(ExpBuilderClassTest, MadeByNameRunsTheBuilderOnTheSection) {
  auto section = std::make_shared<kw::kwBaseSection>();
  struct Case {
    const char* text;
    bool logical;
    int result;
    const char* expression;
  };
  const Case kCases[] = {
      {" 1 = 1 ", true, 1, "1 = 1"},
      {"1 + 1", false, 1, "1 + 1"},
      {"1 + 1", true, 0, "1 + 1"},  // refused as not logical, then cancelled
  };
  for (const Case& c : kCases) {
    // Each case installs its own responders, since the first two end at OK and leave their cancel
    // step unused.
    desktop_->ClearResponders();
    desktop_->AddResponder("TextBox", [](gui::ModalDriver& d) { return d.Click(gui::IDOK); });
    // The second step matters only for "1 + 1" as a logical expression: OK brings up a message
    // box, the responder above dismisses it, and the dialog is still open to be cancelled. The
    // result is then 0, yet the expression is the typed text and not "start".
    Script("KWEXPBUILDERDIALOG", {[&](gui::ModalDriver& d) {
                                    d.SetText(kw::kExpEdit, c.text);
                                    d.Click(kw::kExpOk);
                                  },
                                  [](gui::ModalDriver& d) { d.Click(kw::kExpCancel); }});
    const auto [result, expression] = Run(rt::Value(rt::ObjectRef(section)), c.logical);
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(expression, c.expression) << c.text;
  }
}

TEST_F(ExpBuilderClassTest, WithoutASectionNothingIsShown) {
  const auto [result, expression] = Run(rt::Value(), true);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(expression, "start");
  // The empty record list shows that no dialog was opened at all, which the result of 0 alone
  // would not tell from a cancel.
  EXPECT_TRUE(desktop_->Records().empty());
}

}  // namespace
}  // namespace kwtest
