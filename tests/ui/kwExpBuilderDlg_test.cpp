/*
 * Runs the expression builder against a made-up section and checks how it validates text, what its
 * lists show and insert, and how it opens the field browser. Each test registers its scripted
 * steps first, since constructing the dialog runs it until a step closes it. The steps run one per
 * idle call, so what one step triggers can be looked at in the next. Message boxes are answered by
 * a responder of their own that notes caption and text in boxes_. The last test checks the type
 * mask alone, without a dialog.
 */
#include "ui/kwExpBuilderDlg.h"

#include "UiTestEnv.h"
#include "core/LanguageLibrary.h"
#include "data/FunctionTable.h"
#include "platform/gui/TextBox.h"
#include "platform/runtime/MacroCompiler.h"
#include "ui/kwFldBrowseDlg.h"

namespace kwtest {
namespace {

// A section of two tables whose compiler is the runtime's macro compiler.
class FakeSection : public kw::ExpBuilderSection {
 public:
  std::vector<std::string> TableNames() const override { return {"Orders", "Cust"}; }
  // Two names are near misses for the table Cust: Customers.ID starts with the same letters, and
  // cust.LOWER differs only in case.
  std::vector<kw::ExpBuilderField> Fields() const override {
    return {{"Cust.NAME", "NAME", ""},
            {"Cust.CITY", "CITY", ""},
            {"Orders.TOTAL", "TOTAL", ""},
            {"Customers.ID", "ID", ""},
            {"cust.LOWER", "LOWER", ""}};
  }
  std::vector<kw::ExpBuilderField> FieldsOf(const std::string& table) const override {
    std::vector<kw::ExpBuilderField> out;
    // The dot is part of the prefix, so "Cust." does not match "Customers.ID". rfind with position
    // 0 looks only at the start of the name.
    for (auto& f : Fields())
      if (f.absName.rfind(table + ".", 0) == 0) out.push_back(f);
    return out;
  }
  std::vector<std::string> VariableNames() const override { return variables; }
  rt::Value ExpBlk(const std::string& text) override {
    compiled.push_back(text);
    // Blank text and text that does not compile both give an empty value, so the dialog cannot
    // tell them apart by this result. That is why "" and "1 +" lead to the same message 4044 in
    // the tests.
    if (text.find_first_not_of(' ') == std::string::npos) return {};
    rt::BlockRef block;
    std::string error;
    if (!rt::MacroCompileNoRaise(text, block, error)) return {};
    return rt::Value(block);
  }
  // Only Cust has a type, and it stays empty until a test fills in tableType with the file and the
  // driver.
  rt::Value TableType(const std::string& name) const override {
    return name == "Cust" ? tableType : rt::Value();
  }
  std::vector<std::string> variables{"nTotal", "cLast"};
  std::vector<std::string> compiled;
  rt::Value tableType;
};

using Step = std::function<void(gui::ModalDriver&)>;

class ExpBuilderTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Run before each test because the builder offers the entries of FunctionList, which one test
    // requires not to be empty.
    kw::_InitKwFunctionArray();
  }
  // Answers every message box with `answer` and records its text.
  void AnswerBoxes(int answer) {
    // Stays registered for the whole dialog, unlike a Script, and answers as many boxes as appear.
    // The answer is the id of the button to click.
    desktop_->AddResponder("TextBox", [this, answer](gui::ModalDriver& d) {
      boxes_.push_back(d.Modal().Caption() + "|" +
                       dynamic_cast<gui::MessageBoxWindow&>(d.Modal()).Text());
      return d.Click(answer);
    });
  }
  static kw::kwExpBuilderDlg& Builder(gui::ModalDriver& d) {
    return dynamic_cast<kw::kwExpBuilderDlg&>(d.Modal());
  }
  // Builds the string that AnswerBoxes records, caption text 4043, a bar and the message, so
  // expected and recorded boxes can be compared directly.
  static std::string Box(int text) { return kw::kwLangString(4043) + "|" + kw::kwLangString(text); }
  // The type message is put together from several language texts, which are joined here in the
  // given order with nothing between them.
  static std::string TypeBox(std::initializer_list<int> parts) {
    std::string s = kw::kwLangString(4043) + "|";
    for (int p : parts) s += kw::kwLangString(p);
    return s;
  }
  FakeSection section_;
  std::vector<std::string> boxes_;
};

TEST_F(ExpBuilderTest, OkChecksTheTextAsTheOptionsSay) {
  struct Case {
    const char* text;
    bool validate;
    bool allowEmpty;
    // The accepted types as bits: 1 logical, 2 number, 4 date, 8 string, with 0 for no
    // restriction. A logical true works as mask 1.
    rt::Value mask;
    bool allowInvalid;
    int boxAnswer;
    int result;  // -1: the dialog stayed open (then cancelled)
    std::string box;
  };
  // Mask 10 is 2 + 8: it takes the number from "1 + 1" and the string 'abc' but refuses a date,
  // and the message then names two types with text 4157 between them. Mask 48 holds none of the
  // four type bits, so even "1" is refused and the message names no type. With allowInvalid the
  // box is a question: Yes goes back to the dialog, No accepts the faulty text.
  const Case kCases[] = {
      {"1 +", false, false, rt::Value(int32_t{1}), false, gui::IDOK, 1, ""},
      {"   ", true, true, rt::Value(int32_t{1}), false, gui::IDOK, 1, ""},
      {"", true, false, rt::Value(int32_t{0}), false, gui::IDOK, -1, Box(4044)},
      {"1 +", true, false, rt::Value(int32_t{0}), false, gui::IDOK, -1, Box(4044)},
      {"1 +", true, false, rt::Value(int32_t{0}), true, gui::IDNO, 1, Box(4046)},
      {"1 +", true, false, rt::Value(int32_t{0}), true, gui::IDYES, -1, Box(4046)},
      {"1 + 1", true, false, rt::Value(true), false, gui::IDOK, -1, TypeBox({4156, 4045, 4158})},
      {"1 = 1", true, false, rt::Value(true), false, gui::IDOK, 1, ""},
      {"1 + 1", true, false, rt::Value(int32_t{10}), false, gui::IDOK, 1, ""},
      {"'abc'", true, false, rt::Value(int32_t{10}), false, gui::IDOK, 1, ""},
      {"0d20240131", true, false, rt::Value(int32_t{10}), false, gui::IDOK, -1,
       TypeBox({4156, 4151, 4157, 4160, 4158})},
      {"1", true, false, rt::Value(int32_t{48}), false, gui::IDOK, -1, TypeBox({4156, 4158})},
      {"{1, 2}", true, false, rt::Value(int32_t{0}), false, gui::IDOK, 1, ""},
  };
  for (const Case& c : kCases) {
    desktop_->ClearResponders();
    boxes_.clear();
    AnswerBoxes(c.boxAnswer);
    bool stayed = false;
    // The second step is reached only if OK did not close the dialog, so it both records that fact
    // and ends the dialog with Cancel.
    Script("KWEXPBUILDERDIALOG", {[&](gui::ModalDriver& d) {
                                    d.SetText(kw::kExpEdit, c.text);
                                    d.Click(kw::kExpOk);
                                  },
                                  [&](gui::ModalDriver& d) {
                                    stayed = true;
                                    d.Click(kw::kExpCancel);
                                  }});
    kw::ExpBuilderOptions o;
    o.validate = c.validate;
    o.allowEmpty = c.allowEmpty;
    o.typeMask = c.mask;
    o.allowInvalid = c.allowInvalid;
    kw::kwExpBuilderDlg dlg(nullptr, "Filter", section_, o);
    const std::string label =
        std::string("'") + c.text + "' mask " + std::to_string(dlg.nTypeMask());
    EXPECT_EQ(stayed, c.result == -1) << label;
    // A dialog that stayed open was then cancelled, so the -1 of the table stands for a result of
    // 0.
    EXPECT_EQ(dlg.GetResult(), c.result == -1 ? 0 : c.result) << label;
    const std::vector<std::string> expectedBoxes =
        c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box};
    EXPECT_EQ(boxes_, expectedBoxes) << label;
    // The three blanks typed in that case must come back as an empty expression.
    if (c.allowEmpty) {
      EXPECT_EQ(dlg.Expression(), "");
    }
  }
}

TEST_F(ExpBuilderTest, TestTellsTheOutcomeAndKeepsTheDialogOpen) {
  struct Case {
    const char* text;
    std::int32_t mask;
    std::string box;
  };
  // The same text passes or fails by the mask alone: 1 + 1 is a number, so mask 1 gives the type
  // message and mask 2 the success text 4048.
  const Case kCases[] = {
      {"", 0, Box(4044)},
      {"1 + 1", 1, TypeBox({4156, 4045, 4158})},
      {"1 + 1", 2, Box(4048)},
  };
  for (const Case& c : kCases) {
    desktop_->ClearResponders();
    boxes_.clear();
    AnswerBoxes(gui::IDOK);
    Script("KWEXPBUILDERDIALOG", {[&](gui::ModalDriver& d) {
                                    d.SetText(kw::kExpEdit, c.text);
                                    d.Click(kw::kExpTest);
                                  },
                                  [](gui::ModalDriver& d) { d.Click(kw::kExpCancel); }});
    kw::ExpBuilderOptions o;
    o.typeMask = rt::Value(c.mask);
    kw::kwExpBuilderDlg dlg(nullptr, "", section_, o);
    // Exactly one box must have appeared, and the second step has to close the dialog because Test
    // leaves it open.
    EXPECT_EQ(boxes_, std::vector<std::string>{c.box}) << c.text;
    EXPECT_EQ(dlg.GetResult(), 0);
    EXPECT_EQ(dlg.Caption(), kw::kwLangString(4043));
  }
  // Info boxes do not beep.
  for (const auto& r : desktop_->Records())
    if (r.kind == "messagebox") {
      EXPECT_FALSE(r.beep);
    }
}

TEST_F(ExpBuilderTest, WithoutValidationTestIsDisabled) {
  // Starts as true, so the test also fails if the script never runs.
  bool testEnabled = true;
  Script("KWEXPBUILDERDIALOG", {[&](gui::ModalDriver& d) {
           testEnabled = Builder(d).oCCTestButton->IsEnabled();
           d.Click(kw::kExpCancel);
         }});
  kw::ExpBuilderOptions o;
  o.validate = false;
  kw::kwExpBuilderDlg dlg(nullptr, "Title", section_, o);
  EXPECT_FALSE(testEnabled);
  EXPECT_EQ(dlg.Caption(), kw::kwLangString(4043) + " - Title");
}

TEST_F(ExpBuilderTest, ChoosingATableListsOnlyItsFields) {
  std::vector<std::vector<std::string>> seen;
  // Copies the rows at once, because the list is refilled by the next choice and is gone when the
  // dialog closes.
  auto fields = [&](gui::ModalDriver& d) {
    std::vector<std::string> out;
    auto* list = Builder(d).oDCFieldListBox;
    for (int i = 0; i < list->ItemCount(); ++i) out.push_back(list->ItemText(i));
    seen.push_back(out);
  };
  // Looks the table up by its text, so the test does not depend on where the combo box places the
  // entry for all tables.
  auto choose = [](gui::ModalDriver& d, const std::string& table) {
    auto* combo = Builder(d).oDCTableListBox;
    for (int i = 0; i < combo->ItemCount(); ++i)
      if (combo->ItemText(i) == table) d.Select(kw::kExpTableCombo, i);
  };
  const std::string all = kw::kwLangString(4042);
  Script("KWEXPBUILDERDIALOG", {[&](gui::ModalDriver& d) {
                                  fields(d);
                                  choose(d, "Cust");
                                },
                                [&](gui::ModalDriver& d) {
                                  fields(d);
                                  choose(d, all);
                                },
                                [&](gui::ModalDriver& d) {
                                  fields(d);
                                  d.Click(kw::kExpCancel);
                                }});
  kw::kwExpBuilderDlg dlg(nullptr, "", section_, {});
  // Asserted before seen is indexed; a missing step would otherwise be read past the end of the
  // vector.
  ASSERT_EQ(seen.size(), 3u);
  const std::vector<std::string> everything = {"Cust.NAME", "Cust.CITY", "Orders.TOTAL",
                                               "Customers.ID", "cust.LOWER"};
  EXPECT_EQ(seen[0], everything);
  // Customers.ID and cust.LOWER must both be left out: the table name has to match as a whole and
  // in the same case.
  EXPECT_EQ(seen[1], (std::vector<std::string>{"Cust.NAME", "Cust.CITY"}));
  EXPECT_EQ(seen[2], everything);
}

TEST_F(ExpBuilderTest, ListsAndButtonsInsertAtTheCaret) {
  // The next step double-clicks row 0 of the function list, which needs at least one function.
  ASSERT_FALSE(kw::FunctionList().empty());
  std::string function;
  Script("KWEXPBUILDERDIALOG",
         {[&](gui::ModalDriver& d) {
            // The name is read from the list itself, so the expected text holds whatever function
            // comes first.
            function = Builder(d).oDCFunctionListBox->ItemText(0);
            d.DoubleClickRow(kw::kExpFunctionList, 0);
          },
          [](gui::ModalDriver& d) {
            for (int id = kw::kExpFirstOperator; id < kw::kExpEdit; ++id) d.Click(id);
          },
          [](gui::ModalDriver& d) { d.DoubleClickRow(kw::kExpVariableList, 1); },
          [](gui::ModalDriver& d) { d.DoubleClickRow(kw::kExpFieldList, 2); },
          [](gui::ModalDriver& d) { d.Click(kw::kExpCancel); }});
  kw::ExpBuilderOptions o;
  // The caret starts behind the given text, so the first insertion follows "x + " and each later
  // one follows the insertion before it.
  o.expression = "x + ";
  o.validate = false;
  kw::kwExpBuilderDlg dlg(nullptr, "", section_, o);
  EXPECT_EQ(dlg.Expression(),
            "x + " + function + "=<>+-*/().and..or..not." + "cLast" + "Orders.TOTAL");
}

TEST_F(ExpBuilderTest, ListsTurnedOffOrEmptyAreDisabled) {
  section_.variables.clear();
  struct Case {
    bool functions;
    bool variables;
    bool functionsEnabled;
    int functionRows;
  };
  // The first case leaves variables on, but the section has none; the second turns them off.
  // Either way the list must be disabled. A row count of -1 stands for the full size of
  // FunctionList.
  for (const Case& c : {Case{false, true, false, 0}, Case{true, false, true, -1}}) {
    desktop_->ClearResponders();
    // variablesEnabled starts as the opposite of what is expected, so a script that did not run
    // cannot pass unnoticed.
    bool functionsEnabled = false, variablesEnabled = true;
    int functionRows = 0;
    Script("KWEXPBUILDERDIALOG", {[&](gui::ModalDriver& d) {
             functionsEnabled = Builder(d).oDCFunctionListBox->IsEnabled();
             functionRows = Builder(d).oDCFunctionListBox->ItemCount();
             variablesEnabled = Builder(d).oDCVariableListBox->IsEnabled();
             d.Click(kw::kExpCancel);
           }});
    kw::ExpBuilderOptions o;
    o.functions = c.functions;
    o.variables = c.variables;
    kw::kwExpBuilderDlg dlg(nullptr, "", section_, o);
    EXPECT_EQ(functionsEnabled, c.functionsEnabled);
    const int expectedRows =
        c.functionRows >= 0 ? c.functionRows : static_cast<int>(kw::FunctionList().size());
    EXPECT_EQ(functionRows, expectedRows);
    EXPECT_FALSE(variablesEnabled);  // turned off, or the section has none
  }
}

TEST_F(ExpBuilderTest, EditTakesAtMost512Characters) {
  Script("KWEXPBUILDERDIALOG", {[](gui::ModalDriver& d) {
           // The edit must cut 600 characters down to 512; validation is off, so the meaningless
           // text gets through OK.
           d.SetText(kw::kExpEdit, std::string(600, 'a'));
           d.Click(kw::kExpOk);
         }});
  kw::ExpBuilderOptions o;
  o.validate = false;
  kw::kwExpBuilderDlg dlg(nullptr, "", section_, o);
  EXPECT_EQ(dlg.Expression().size(), 512u);
}

TEST_F(ExpBuilderTest, BrowseShowsTheSelectedFieldsValues) {
  // WriteTable closes the table again, so the browser opens it afresh from the path and driver
  // given in tableType.
  WriteTable(Path("cust.dbf"), {{"NAME", 'C', 8, 0}}, {{rt::Value("Ann")}, {rt::Value("Bob")}});
  section_.tableType = rt::Value(rt::Array::Of({Path("cust.dbf"), "DBFCDX"}));
  std::vector<std::string> browsed;
  std::string caption;
  // The browser opens from inside the builder, so its script has to be registered before the
  // builder is constructed.
  Script("KWFLDBROWSEDIALOG", {[&](gui::ModalDriver& d) {
           auto& b = dynamic_cast<kw::kwFldBrowseDlg&>(d.Modal());
           caption = b.Caption();
           for (int i = 0; i < b.oDCTheListBox1->ItemCount(); ++i)
             browsed.push_back(b.oDCTheListBox1->ItemText(i));
           d.Click(kw::kFldBrowseClose);
         }});
  int browsers = 0;
  Script("KWEXPBUILDERDIALOG", {[](gui::ModalDriver& d) { d.Click(kw::kExpBrowse); },
                                [&](gui::ModalDriver& d) {
                                  // Nothing was selected: no browser opened.
                                  browsers = static_cast<int>(desktop_->Records().size());
                                  d.Select(kw::kExpFieldList, 0);
                                  d.Click(kw::kExpBrowse);
                                },
                                [](gui::ModalDriver& d) { d.Click(kw::kExpCancel); }});
  kw::kwExpBuilderDlg dlg(nullptr, "", section_, {});
  EXPECT_EQ(browsers, 1);  // the builder's own record only
  EXPECT_EQ(caption, "Cust.NAME");
  // The field is 8 characters wide, so both names come back padded with five blanks, just as the
  // table stores them.
  EXPECT_EQ(browsed, (std::vector<std::string>{"Ann     ", "Bob     "}));
  EXPECT_EQ(dlg.GetPointer().SystemNumber(), gui::POINTER_ARROW);
}

TEST(ExpTypeTest, MaskBitsAcceptTheirTypes) {
  struct Case {
    rt::Value value;
    std::uint32_t mask;
    bool accepted;
  };
  // Mask 0 accepts even an empty value, while 15, with the four type bits set, still refuses empty
  // values and arrays. The masks 14, 13 and 7 each leave out one bit, that of the value tested,
  // which shows that each type is matched by its own bit: 15 - 2 = 13 refuses the number 2.5.
  const Case kCases[] = {
      {rt::Value(), 0, true},
      {rt::Value(), 15, false},
      {rt::Value(true), 1, true},
      {rt::Value(true), 14, false},
      {rt::Value(int32_t{3}), 2, true},
      {rt::Value(2.5), 2, true},
      {rt::Value(2.5), 13, false},
      {rt::Value(rt::Date()), 4, true},
      {rt::Value("x"), 8, true},
      {rt::Value("x"), 7, false},
      {rt::Value(rt::Array::New()), 15, false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(kw::ExpTypeAccepted(c.value, c.mask), c.accepted)
        << c.value.ValType() << " mask " << c.mask;
}

}  // namespace
}  // namespace kwtest
