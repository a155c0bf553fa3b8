/*
 * Tests report sections from creation and reading through band layout, expression compiling,
 * variables and data sources to title and summary sections. `SectionBlock` produces the bytes of a
 * section, children included, and the fixture's `Read` feeds them to `ImportCfg` through a
 * temporary file. The fixture also supplies the report the sections share and a desktop that
 * answers error dialogs and keeps their texts. Sections enter an object registry when created, so
 * each one has to be destroyed: the fixture does this for those in the report's list, and tests do
 * it for the others they make.
 */
#include "engine/kwSection.h"

#include "engine/kwSummarySection.h"
#include "engine/kwTitleSection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "core/ReportFile.h"
#include "data/AccessFunctions.h"
#include "data/LabelList.h"
#include "data/ObjectRegistry.h"
#include "data/kwRDDField.h"
#include "platform/gui/Desktop.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "report/KwReport.h"

namespace {

// Byte 1 separates the fields, with none after the last.
std::string Join(const std::vector<std::string>& fields) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? "\x01" : "") + fields[i];
  return s;
}

// Pads on the left with spaces to the fixed width the reader expects; a longer number is not cut.
std::string Num(long long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, n);
  return buf;
}

// The width of the length differs by kind of record: bands use 5 characters, while sections,
// groups and variables use 10.
std::string Record(int version, int lengthWidth, const std::vector<std::string>& fields) {
  const std::string payload = Join(fields);
  return Num(version, 2) + Num(static_cast<long long>(payload.size()), lengthWidth) + payload;
}

// A version 3 band with all eleven fields, no expressions and an object count of 0. The caller
// gives only its type and geometry, which are written as they are, even if they do not fit
// together.
std::string Band(int type, int height, int position, int top) {
  return Record(3, 5,
                {std::to_string(type), std::to_string(height), std::to_string(position),
                 std::to_string(top), "N", "cap", "N", "", "N", "", "N"}) +
         Num(0, 5);
}

// The name's length stands before it in five characters, so "kwSection" is written as four spaces,
// 9 and the name.
std::string ClassName(const std::string& name) {
  return Num(static_cast<long long>(name.size()), 5) + name;
}

// The parts of one section block, preset to a valid section without bands, groups, variables or
// children. A test changes the part it is about and then calls `Bytes`.
struct SectionBlock {
  // Tests change fields by index: 8 is the label name and 18 the trigger expression. The last
  // field is the paper bin, which a version 0 record does not pass on. The first four are the
  // margins, in another order than `aMargins` holds them.
  std::vector<std::string> fields = {
      "0.5", "0.75", "0.25", "1.5", "9",   "14", "8.5", "Y", "Standard Report (No Columns)",
      "2",   "1",    "3",    "0.1", "0.2", "Y",  "2",   "7", "8",
      "",    "",     "4"};
  int version = 1;
  // "N" means no data source. With "Y" the name of the source's class follows.
  std::string dataSource = "N";
  std::vector<std::string> bands;
  std::vector<std::pair<std::string, std::string>> groups;
  std::vector<std::vector<std::string>> variables;
  std::vector<std::pair<std::string, std::string>> children;  // class name, block bytes

  // Nothing in the bytes marks where a part begins, so the parts must come in this order. Each of
  // the four lists starts with its count in ten characters, also when it is empty.
  std::string Bytes() const {
    // The background band, type -100, stands before the list of bands and is not part of its
    // count.
    std::string s = Record(version, 10, fields) + dataSource + Band(-100, 0, 0, 0);
    s += Num(static_cast<long long>(bands.size()), 10);
    for (const auto& b : bands) s += b;
    s += Num(static_cast<long long>(groups.size()), 10);
    for (const auto& g : groups) s += Record(1, 10, {g.first, g.second});
    s += Num(static_cast<long long>(variables.size()), 10);
    for (const auto& v : variables) s += Record(1, 10, v);
    s += Num(static_cast<long long>(children.size()), 10);
    // The class name comes before the child's block because it decides which class is made to read
    // that block.
    for (const auto& c : children) s += ClassName(c.first) + c.second;
    return s;
  }
};

// Gives each test a report, a desktop of its own and the means to make or read sections. Sections
// that come from `NewSection` are not in the report's list, so `TearDown` does not reach them
// unless the test adds them.
class SectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sections are made by class name, and compiled expressions call access functions by name, so
    // these registrations must come before any test code.
    rt::RegisterRuntimeFunctions();
    kw::RegisterAccessFunctions(rt::FunctionRegistry::Global());
    kw::RegisterSectionClasses();
    previous_ = gui::Desktop::MakeCurrent(&desktop_);
    // Error dialogs are modal. This closes each one at once and keeps its text, so tests can run
    // unattended and check what the user would have been shown.
    desktop_.AddResponder("KWERRORDIALOG", [this](gui::ModalDriver& d) {
      if (auto* dlg = dynamic_cast<kw::kwErrorDlg*>(&d.Modal())) shown.push_back(dlg->Message());
      return d.Click(kw::kErrorCloseButton);
    });
    // With suppression on, the tests that count the dialogs would find none.
    kw::SetKwertoErrorSuppression(false);
  }
  void TearDown() override {
    // Runs while the test's desktop is still the current one, and also covers sections whose read
    // broke, since `Read` adds them to the list first.
    for (const auto& s : report_->aSections) s->Destroy();
    report_->aSections.clear();
    gui::Desktop::MakeCurrent(previous_);
    file_.reset();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  // Makes a section by class name, as the reader of child sections must. The parent has to be held
  // by a shared pointer, or `shared_from_this` throws. Naming a parent does not add the new
  // section to the parent's list; the tests do that themselves.
  std::shared_ptr<kw::kwSection> NewSection(int32_t flags = 0,
                                            kw::kwBaseSection* parent = nullptr) {
    const rt::Value args[] = {
        rt::Value(rt::ObjectRef(report_)), rt::Value(flags),
        parent ? rt::Value(parent->shared_from_this()) : rt::Value::NullObject()};
    auto s = std::dynamic_pointer_cast<kw::kwSection>(
        rt::ClassRegistry::Global().CreateInstance("kwSection", args));
    return s;
  }

  // A top-level section read from the block; null when the read broke (error in `broken`).
  std::shared_ptr<kw::kwSection> Read(const std::string& bytes) {
    static int counter = 0;
    // A test may read several times: each read's file goes before the next is made.
    file_.reset();
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove(path_, ec);
    path_ = std::filesystem::temp_directory_path() /
            ("kwsect_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
    std::ofstream(path_, std::ios::binary) << bytes;
    file_ = std::make_unique<kw::ReportFile>(path_.string());
    // Made before it is added to the list. A new section takes its paper settings from the
    // report's first section, if there is one, so earlier sections in a test affect this one.
    auto s = NewSection();
    // Added before the read, so that the parent stands ahead of its children in the report's list
    // and a broken section is still destroyed at the end.
    report_->aSections.push_back(s);
    kw::SectionReadArgs args{*file_, *report_, 1, 1, {}, {}, {}, 0};
    const bool ok = rt::Sequence([&] { return s->ImportCfg(args); },
                                 [&](const rt::Value& v) {
                                   broken = rt::AsError(v);
                                   return false;
                                 });
    // Null covers both a break and a plain false from `ImportCfg`; only a break fills `broken`.
    return ok ? s : nullptr;
  }

  std::shared_ptr<kw::KwReport> report_ = std::make_shared<kw::KwReport>();
  gui::Desktop desktop_;
  gui::Desktop* previous_ = nullptr;
  // The texts of the error dialogs, in the order in which they opened.
  std::vector<std::string> shown;
  std::filesystem::path path_;
  std::unique_ptr<kw::ReportFile> file_;
  // Keeps the error of the last broken read, so a test that reads several times resets it before
  // each one.
  rt::ErrorRef broken;
};

TEST_F(SectionTest, NewSectionBandsAndDefaults) {
  struct Case {
    int32_t flags;
    std::vector<int32_t> types;
  };
  // The flags are bits: 1 gives bands -1 and 1001, 2 gives band 500 and 4 gives band 1002. With 7
  // all four come in ascending order of type.
  const Case kCases[] = {
      {0, {}}, {1, {-1, 1001}}, {2, {500}}, {4, {1002}}, {7, {-1, 500, 1001, 1002}},
  };
  for (const Case& c : kCases) {
    auto s = NewSection(c.flags);
    ASSERT_TRUE(s);
    std::vector<int32_t> types;
    for (const auto& b : s->aBands) types.push_back(b->nBandType);
    EXPECT_EQ(types, c.types) << c.flags;
    EXPECT_EQ(s->lHdrFtrBands, (c.flags & 1) != 0) << c.flags;
    // Any flag brings a background band, which is held apart from `aBands`; with 0 there is none.
    EXPECT_EQ(s->oBkgndBand != nullptr, c.flags > 0) << c.flags;
    for (const auto& b : s->aBands)
      EXPECT_EQ(b->nCanvasHeight, b->nBandType == 1002 ? 0 : 48) << c.flags;
    EXPECT_EQ(s->aMargins, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(s->cColLabelName, kw::STANDARD_REPORT());
    EXPECT_EQ(s->nColsPerRec, 1);
    EXPECT_TRUE(s->Ok2Print());
    EXPECT_GT(s->nId, 0u);
    // The registry gives back the very same section, which is how compiled expressions can refer
    // to it by number.
    EXPECT_EQ(kw::RegisteredObject(s->nId).AsObject(), s);
    s->Destroy();
  }
}

TEST_F(SectionTest, SecondSectionCopiesThePaperOfTheFirst) {
  auto first = NewSection();
  first->aMargins = {0.5, 0.25, 0.75, 0.1};
  first->nPaperLength = 14;
  first->lLandscape = true;
  // Must happen before the second section is made, because the settings are copied while a section
  // is being created.
  report_->aSections.push_back(first);
  auto second = NewSection();
  EXPECT_EQ(second->aMargins, first->aMargins);
  EXPECT_EQ(second->nPaperLength, 14);
  EXPECT_TRUE(second->lLandscape);
  auto child = NewSection(0, second.get());
  EXPECT_EQ(child->oParSection, second.get());
  EXPECT_EQ(child->ParentSection(), second.get());
  // `first` is in the report's list and goes in `TearDown`; these two are not.
  second->Destroy();
  child->Destroy();
}

TEST_F(SectionTest, ReadsTheSectionBlock) {
  SectionBlock block;
  // Each top follows from the band above: 0 + 30 + 18 = 48, 48 + 20 + 18 = 86 and 86 + 10 + 18 =
  // 114. The last position, 1000, does not fit this pattern, so it shows that reading keeps the
  // stored value and does not work it out anew.
  block.bands = {Band(-1, 30, 47, 0), Band(0, 20, 85, 48), Band(500, 10, 113, 86),
                 Band(1001, 5, 1000, 114)};
  block.groups = {{"G1", "1"}, {"G2", ""}};
  block.variables = {
      {"nA", "RESET_AT_REPORT", "1", "1", ""}, {"", "x", "2", "", ""}, {"nC", "x", "3", "", ""}};
  auto s = Read(block.Bytes());
  ASSERT_TRUE(s) << (broken ? broken->Description() : "");
  // The record holds 0.5, 0.75, 0.25, 1.5, so the values within each pair change places on the way
  // into the array.
  EXPECT_EQ(s->aMargins, (std::array<double, 4>{0.75, 0.5, 1.5, 0.25}));
  EXPECT_EQ(s->nPaperSize, 9);
  EXPECT_EQ(s->nPaperLength, 14);
  EXPECT_EQ(s->nPaperWidth, 8.5);
  EXPECT_TRUE(s->lLandscape);
  EXPECT_EQ(s->cColLabelName, kw::STANDARD_REPORT());
  EXPECT_EQ(s->nColCount, 2u);
  EXPECT_EQ(s->nColHeight, 1);
  EXPECT_EQ(s->nColWidth, 3);
  EXPECT_TRUE(s->lColPrintAcross);
  EXPECT_EQ(s->nColsPerRec, 2);
  EXPECT_EQ(s->nPixels2Top, 7);
  EXPECT_EQ(s->nPixels2Left, 8);
  EXPECT_EQ(s->nPaperBin, 4);
  EXPECT_EQ(s->oDataSource, nullptr);
  EXPECT_EQ(s->nDSId, 0u);
  ASSERT_TRUE(s->oBkgndBand);
  ASSERT_EQ(s->aBands.size(), 4u);
  // `Read` makes the section with flags 0, so this can only come from the bands that were read.
  EXPECT_TRUE(s->lHdrFtrBands);
  // Each band's stored rows lie below the caption bars above it (18 per band), which the
  // scaling leaves alone; with scale 1 they are kept as stored.
  EXPECT_EQ(s->aBands[1]->nCanvasTop, 48);
  EXPECT_EQ(s->aBands[3]->nPosition, 1000);
  ASSERT_EQ(s->aGroups.size(), 2u);
  EXPECT_EQ(s->aGroups[0]->cName, "G1");
  EXPECT_EQ(s->aGroups[1]->cExp, "");
  // The nameless variable is dropped; the others are numbered by their places in the list.
  ASSERT_EQ(s->aVars.size(), 2u);
  EXPECT_EQ(s->aVars[1]->cName, "nC");
  ASSERT_EQ(s->Variables().size(), 2u);
  EXPECT_EQ(s->Variables()[1], s->aVars[1]);
  // The number in the expression counts from 1 over the variables that were kept. nC is third in
  // the record but second here, so its number is 2.
  EXPECT_EQ(s->aVars[1]->MacroExpression(), "kwVarValue(" + std::to_string(s->nId) + ",2)");

  report_->nVPixelsPerInch = 96;
  // Stacks the bands anew from their heights and sizes the background band from the paper, so it
  // needs the report's pixels per inch set first.
  s->CalcBandPosition();
  EXPECT_EQ(s->GetForegroundBandFromType(500), s->aBands[2].get());
  EXPECT_EQ(s->GetForegroundBandFromType(-100), nullptr);  // the background is held apart
  EXPECT_EQ(s->GetForegroundBandFromType(1002), nullptr);
  // (14 - 0.75 - 1.5) inches at 96 ppi.
  EXPECT_EQ(s->oBkgndBand->nCanvasHeight, 1128);
  EXPECT_EQ(s->oBkgndBand->nCanvasBottom, 1127);
  // The position lies 18 rows, one caption bar, below the bottom row: 1127 + 18 = 1145.
  EXPECT_EQ(s->oBkgndBand->nPosition, 1145);
}

TEST_F(SectionTest, VersionZeroKeepsThePaperBinAndLabelNamesAreMapped) {
  struct Case {
    int version;
    const char* label;
    std::string expected;
    int32_t bin;
  };
  auto first = NewSection();
  // Sections read later start with this bin. A version 0 record leaves it at 3, while version 1
  // puts the stored 4 in its place.
  first->nPaperBin = 3;
  report_->aSections.push_back(first);
  // The two built-in format names are stored in English and turned into the texts of the current
  // language; any other label name stays as stored.
  const Case kCases[] = {
      {0, "Standard Report (No Columns)", kw::STANDARD_REPORT(), 3},
      {1, "User Defined Format", kw::USERDEFINED_REPORT(), 4},
      {1, "Avery 5160", "Avery 5160", 4},
  };
  for (const Case& c : kCases) {
    SectionBlock block;
    block.version = c.version;
    block.fields[8] = c.label;
    auto s = Read(block.Bytes());
    ASSERT_TRUE(s) << c.label;
    EXPECT_EQ(s->cColLabelName, c.expected) << c.label;
    EXPECT_EQ(s->nPaperBin, c.bin) << c.label;
  }
}

TEST_F(SectionTest, StacksBandsWithCaptionBars) {
  auto s = NewSection();
  auto a = std::make_shared<kw::kwBand>(s.get(), -1, "", 100);
  auto b = std::make_shared<kw::kwBand>(s.get(), 500, "", 50);
  // A deliberately wrong top. The object at row 210 lies 10 rows into the band and must keep that
  // distance when the band moves.
  b->nCanvasTop = 200;
  auto o = kw::CreateKwDrawObject(kw::kObjRectangle, {4, 210}, {5, 5});
  b->AddDrawObject(o);
  s->aBands = {a, b};
  // A section made with flags 0 has no background band, so the test supplies one.
  s->oBkgndBand = std::make_shared<kw::kwBand>(s.get(), -100, "", 0);
  s->CalcBandPosition();
  EXPECT_EQ(a->nCanvasTop, 0);
  EXPECT_EQ(a->nCanvasBottom, 99);
  EXPECT_EQ(a->nPosition, 117);
  // Band `a` fills rows 0 to 99 and its caption bar rows 100 to 117, so `b` starts at 118. It
  // moves up by 200 - 118 = 82 rows, which takes its object from 210 to 128.
  EXPECT_EQ(b->nCanvasTop, 118);
  EXPECT_EQ(b->nCanvasBottom, 167);
  EXPECT_EQ(b->nPosition, 185);
  EXPECT_EQ(o->Origin(), (gui::Point{4, 128}));  // moved with its band
  // White space is measured from the bottom row, which is only right once the bands have been
  // stacked.
  b->PrintInit();
  EXPECT_EQ(b->nWhiteSpace, 167 - o->AbsTop());
  s->Destroy();
}

TEST_F(SectionTest, ChildSectionsAreReadIntoBothLists) {
  SectionBlock child;
  child.fields[18] = "1";  // trigger
  SectionBlock parent;
  parent.children = {{"kwSection", child.Bytes()}};
  auto s = Read(parent.Bytes());
  ASSERT_TRUE(s) << (broken ? broken->Description() : "");
  ASSERT_EQ(s->aSections.size(), 1u);
  EXPECT_EQ(s->aSections[0]->ParentSection(), s.get());
  // The report's list is flat: the parent comes first and its child after it, while the parent's
  // own list holds the child alone.
  ASSERT_EQ(report_->aSections.size(), 2u);
  EXPECT_EQ(report_->aSections[1], s->aSections[0]);
  EXPECT_EQ(report_->nSection, 2u);
}

TEST_F(SectionTest, UnknownClassesAndDamageBreakTheRead) {
  SectionBlock badChild;
  // The child's block itself is valid, so only the unknown class name can break this read.
  badChild.children = {{"NoSuchSection", SectionBlock().Bytes()}};
  SectionBlock badSource;
  badSource.dataSource = "Y" + ClassName("NoSuchSource");
  const std::string good = SectionBlock().Bytes();
  struct Case {
    std::string bytes;
    std::string description;  // "" : any error
  };
  // An unknown class is reported by a language text followed by its name. Of the two cuts, the
  // first damages the final count of children and the second ends inside the section's first
  // record, after 18 bytes of payload.
  const Case kCases[] = {
      {badChild.Bytes(), kw::kwLangString(4033) + "NoSuchSection"},
      {badSource.Bytes(), kw::kwLangString(4022) + "NoSuchSource"},
      {good.substr(0, good.size() - 3), ""},
      {good.substr(0, 30), ""},
  };
  for (const Case& c : kCases) {
    broken.reset();
    EXPECT_FALSE(Read(c.bytes));
    ASSERT_TRUE(broken);
    if (!c.description.empty()) {
      EXPECT_EQ(broken->description, c.description);
    }
  }
}

TEST_F(SectionTest, NestingIsBounded) {
  std::string bytes = SectionBlock().Bytes();
  // Each round wraps the bytes so far in one more section, which gives `kMaxSectionDepth` + 3
  // levels. The read must end in an error and not go on recursing as deep as the input asks.
  for (int i = 0; i < kw::kMaxSectionDepth + 2; ++i) {
    SectionBlock outer;
    outer.children = {{"kwSection", bytes}};
    bytes = outer.Bytes();
  }
  EXPECT_FALSE(Read(bytes));
  EXPECT_TRUE(broken);
}

TEST_F(SectionTest, ExpBlkRewritesCompilesAndTries) {
  auto s = NewSection();
  auto child = NewSection(0, s.get());
  // A parent sees the variables of sections in its list, so without this line nInner would be
  // unknown to `s`.
  s->aSections.push_back(child);
  auto total = std::make_shared<kw::kwVariable>();
  total->cName = "nTotal";
  // The value is set directly because `ExpBlk` tries each block once, and that trial works with
  // the current values of the variables.
  total->uValue = rt::Value(41);
  s->AddVariable(total);
  auto inner = std::make_shared<kw::kwVariable>();
  inner->cName = "nInner";
  inner->uValue = rt::Value("in");
  child->AddVariable(inner);
  struct Case {
    kw::kwBaseSection* section;
    const char* text;
    rt::Value expected;  // NIL: no block
  };
  // Names match in any case, but a name inside a string literal stays text. Faulty syntax, an
  // unknown name, a failure on trial and blank text all answer NIL.
  const Case kCases[] = {
      {s.get(), "nTotal + 1", rt::Value(42)},
      {s.get(), "NTOTAL*2", rt::Value(82)},
      {s.get(), "'nTotal'", rt::Value("nTotal")},
      {s.get(), "nInner + 'x'", rt::Value("inx")},  // a child's variable is visible
      {child.get(), "nInner", rt::Value("in")},
      {child.get(), "nTotal", rt::Value()},  // the parent's is not
      {s.get(), "1 +", rt::Value()},
      {s.get(), "nTotal + 'x'", rt::Value()},  // fails on trial
      {s.get(), "   ", rt::Value()},
      {s.get(), "", rt::Value()},
  };
  for (const Case& c : kCases) {
    // Taken before the call, to show that `ExpBlk` restores the evaluation depth and the error
    // block even when compiling or the trial run fails.
    const int depth = rt::EvalDepth();
    const rt::BlockRef errorBlock = rt::ErrorBlock();
    rt::Value block = c.section->ExpBlk(c.text);
    EXPECT_EQ(rt::EvalDepth(), depth) << c.text;
    EXPECT_EQ(rt::ErrorBlock(), errorBlock) << c.text;
    if (c.expected.IsNil()) {
      EXPECT_TRUE(block.IsNil()) << c.text;
      continue;
    }
    ASSERT_TRUE(block.IsBlock()) << c.text;
    EXPECT_TRUE(kw::ExecuteCodeBlock(block).ExactlyEquals(c.expected)) << c.text;
  }
  // `ExpBlk` reports failure only by its NIL answer and opens no dialog.
  EXPECT_TRUE(shown.empty());
  child->Destroy();
  s->Destroy();
}

TEST_F(SectionTest, BadExpressionsAreShownAndReplaced) {
  auto s = NewSection(2);
  auto child = NewSection(0, s.get());
  s->aSections.push_back(child);
  // This compiles and runs, but its value is a number where a logical is needed, so it is still
  // reported.
  s->cPrintWhen = "42";
  s->aBands[0]->cPrintWhen = "1 +";
  s->aBands[0]->cEjectWhen = ".T.";
  auto g = std::make_shared<kw::kwGroup>();
  // An empty group expression counts as bad too. It accounts for the second dialog and is replaced
  // by a block that answers true.
  g->cExp = "";
  s->aGroups.push_back(g);
  child->cTriggerExp = "nope(";
  // Answers true in spite of the bad expressions: each is reported and replaced, so that the
  // report can still run.
  EXPECT_TRUE(s->InitExpressions());
  // Band print-when, group, the child's trigger (children compile before the section's own
  // print-when) and the section's print-when: four dialogs, each with its text.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NE(shown[0].find("1 +"), std::string::npos);
  EXPECT_NE(shown[2].find("nope("), std::string::npos);
  EXPECT_NE(shown[3].find("42"), std::string::npos);
  // A bad print condition leaves no block, and a band without one prints.
  EXPECT_TRUE(s->aBands[0]->bPrintWhenBlk.IsNil());
  EXPECT_TRUE(s->aBands[0]->OK2Print());
  EXPECT_TRUE(s->aBands[0]->EjectAfter());
  EXPECT_TRUE(kw::ExecuteCodeBlock(g->bBlk).AsLogical());
  EXPECT_TRUE(s->Ok2Print());
  EXPECT_TRUE(child->bTriggerBlk.IsNil());
  child->Destroy();
  s->Destroy();
}

TEST_F(SectionTest, GroupRecordAndPrintInit) {
  SectionBlock block;
  // Types 0 and 1000 are the header and footer of group 1, as `GroupHeaderType(1)` and
  // `GroupFooterType(1)` give them.
  block.bands = {Band(0, 10, 27, 0), Band(1000, 10, 55, 28)};
  block.groups = {{"ByOne", "1 + 1"}};
  auto s = Read(block.Bytes());
  ASSERT_TRUE(s);
  kw::kwGroup& g = *s->aGroups[0];
  // Compiles the group's expression. `PrintInit` below evaluates the resulting block, so this has
  // to come first.
  EXPECT_TRUE(g.InitExpressions(*s));
  g.oHeader = s->GetForegroundBandFromType(kw::GroupHeaderType(1));
  g.oFooter = s->GetForegroundBandFromType(kw::GroupFooterType(1));
  ASSERT_TRUE(g.oHeader && g.oFooter);
  // The footer and the member count start out with values `PrintInit` must change, so that a
  // missing reset would show.
  g.oFooter->lPrintPending = true;
  g.nMembers = 5;
  EXPECT_TRUE(g.PrintInit());
  // The group starts with the present value of its expression, 1 + 1 = 2.
  EXPECT_TRUE(g.xValue.ExactlyEquals(rt::Value(2)));
  EXPECT_EQ(g.nMembers, 0);
  EXPECT_TRUE(g.oHeader->lPrintPending);
  EXPECT_FALSE(g.oFooter->lPrintPending);
  // The host can read the member count by name as well and gets the same value.
  EXPECT_EQ(rt::IVarGet(rt::Value(s->aGroups[0]), rt::Symbol("NMEMBERS")).AsLong(), 0);
}

TEST_F(SectionTest, DestroyUnregisters) {
  auto s = NewSection(7);
  auto child = NewSection(0, s.get());
  s->aSections.push_back(child);
  // The numbers are saved first to look them up afterwards. Only the parent is destroyed, so the
  // child's number shows that `Destroy` reaches the sections below it.
  const uint32_t id = s->nId, childId = child->nId;
  EXPECT_TRUE(s->Destroy());
  EXPECT_TRUE(kw::RegisteredObject(id).IsNil());
  EXPECT_TRUE(kw::RegisteredObject(childId).IsNil());
  EXPECT_TRUE(s->aBands.empty());
  EXPECT_FALSE(s->oBkgndBand);
  EXPECT_TRUE(s->aSections.empty());
  EXPECT_TRUE(s->Destroy());  // a second time changes nothing
}

// A data source that offers the host's settings by name and logs what it is asked.
class FakeSource : public rt::Object, public kw::SectionDataSource {
 public:
  static const rt::ClassInfo& Info() {
    // The class is defined once, on the first call, and the same entry is answered from then on.
    static const rt::ClassInfo& info =
        rt::DefineClass<FakeSource>("kwTestSource", [](rt::ClassInfo& c) {
          auto self = [](rt::Object& o) -> FakeSource& { return static_cast<FakeSource&>(o); };
          // Only these two settings and `SetIndex` are offered by name. Sort order and seek
          // expression are left out on purpose, so that tests can see what the section answers
          // when its source lacks them.
          c.Access("FilterExpression", [=](rt::Object& o) { return rt::Value(self(o).filter); })
              .Assign("FilterExpression",
                      [=](rt::Object& o, const rt::Value& v) { self(o).filter = v.AsString(); })
              .Access("StartRecord", [=](rt::Object&) { return rt::Value(7); })
              .Method("SetIndex", [=](rt::Object& o, rt::Args a) {
                // One entry per call, ended by a semicolon, for example "SetIndex a.cdx,TAG;".
                // Together with the entry from `Close` this shows the order of calls.
                self(o).log += "SetIndex " + a[0].AsString() + "," + a[1].AsString() + ";";
                return rt::Value(true);
              });
        });
    return info;
  }
  const rt::ClassInfo& Class() const override { return Info(); }
  bool ImportCfg(const kw::SectionReadArgs&) override { return true; }
  bool Connect2Source(gui::Window*, const std::string&, const std::string&) override {
    return true;
  }
  bool PrepareData(bool) override { return true; }
  bool InitExpressions(kw::ExpressionCompiler&, bool) override { return true; }
  bool ExecuteExpressions() override { return true; }
  bool SetTableAttributes(const std::string&, rt::Args) override { return false; }
  void Close() override { log += "Close;"; }
  rt::Array Fields() override { return fields; }
  rt::Array Tables() override { return rt::Array::New(); }

  std::string filter, log;
  rt::Array fields = rt::Array::New();
};

// Records stepped through by the page loop: any source that offers the cursor role.
class CursorSource : public rt::Object, public kw::RecordCursor {
 public:
  // What these answer plays no part in the test, which only checks whether the section finds the
  // cursor role and which object it points to.
  bool GoTop() override { return true; }
  bool SkipNext() override { return false; }
  bool SkipPrior() override { return false; }
  bool AtEnd() const override { return true; }
};

// The section keeps its casts of the data source, yet follows every change of the source.
TEST_F(SectionTest, TheDataSourcesRolesFollowTheSource) {
  auto s = NewSection();
  EXPECT_EQ(s->SourceCursor(), nullptr);
  auto first = std::make_shared<CursorSource>();
  s->oDataSource = first;
  EXPECT_EQ(s->SourceCursor(), first.get());
  EXPECT_EQ(s->StandardSource(), nullptr);
  auto other = std::make_shared<FakeSource>();
  s->oDataSource = other;
  // This source has no cursor role, so the cast kept from the first source must be dropped.
  EXPECT_EQ(s->SourceCursor(), nullptr);
  // A new source where the old one was in memory is still asked again.
  s->oDataSource = nullptr;
  // Frees the first source, so the next one may be placed at the same address. A kept cast that
  // was checked by address alone would then wrongly count as current.
  first.reset();
  auto second = std::make_shared<CursorSource>();
  s->oDataSource = second;
  EXPECT_EQ(s->SourceCursor(), second.get());
  s->oDataSource = nullptr;
  EXPECT_EQ(s->SourceCursor(), nullptr);
}

TEST_F(SectionTest, DataSourceSettingsPassOnOrAnswerDefaults) {
  auto s = NewSection();
  // Without a data source reading a setting gives an empty or zero value, and changing one answers
  // false.
  EXPECT_EQ(s->FilterExpression(), "");
  EXPECT_FALSE(s->SetFilterExpression("x"));
  EXPECT_EQ(s->StartRecord(), 0);
  EXPECT_FALSE(s->SortOrderUnique());
  EXPECT_FALSE(s->SetIndex("a.cdx", "TAG"));
  EXPECT_FALSE(s->SetSortOrder("NAME", false));

  auto source = std::make_shared<FakeSource>();
  s->SetDataSource(source);
  // Kept to check at the end that the number of a replaced source is no longer registered.
  const uint32_t first = s->nDSId;
  EXPECT_GT(first, 0u);
  EXPECT_TRUE(s->SetFilterExpression("A > 1"));
  EXPECT_EQ(s->FilterExpression(), "A > 1");
  EXPECT_EQ(s->StartRecord(), 7);
  EXPECT_TRUE(s->SetIndex("a.cdx", "TAG"));
  EXPECT_FALSE(s->SetSortOrder("NAME", false));  // the source has no such method
  EXPECT_EQ(s->SeekExpression(), "");

  // A new source closes the old one and takes a registry number of its own.
  auto other = std::make_shared<FakeSource>();
  s->SetDataSource(other);
  // The entries show that the old source is closed by the replacement itself, before the section
  // is destroyed.
  EXPECT_EQ(source->log, "SetIndex a.cdx,TAG;Close;");
  EXPECT_TRUE(kw::RegisteredObject(s->nDSId).AsObject() == other);
  s->Destroy();
  // Destroying the section closes the source it holds at that time.
  EXPECT_EQ(other->log, "Close;");
  EXPECT_TRUE(kw::RegisteredObject(first).IsNil());
}

// The host's assign: no data source is refused; a new one leaves the report to connect and
// compile again before it prints from it.
TEST_F(SectionTest, AssigningTheDataSourceByName) {
  auto s = NewSection();
  auto source = std::make_shared<FakeSource>();
  s->SetDataSource(source);
  // Set after the first source is in place, so that a later false can only come from the
  // assignments by name.
  report_->lConnected = true;
  const rt::Value self{rt::ObjectRef(s)};
  // Assigning NIL is ignored: the source stays and so does the connection.
  rt::IVarPut(self, rt::Symbol("DataSource"), rt::Value());
  EXPECT_EQ(s->oDataSource, source);
  EXPECT_TRUE(report_->lConnected);
  auto other = std::make_shared<FakeSource>();
  rt::IVarPut(self, rt::Symbol("DataSource"), rt::Value(rt::ObjectRef(other)));
  EXPECT_EQ(s->oDataSource, other);
  EXPECT_FALSE(report_->lConnected);
  s->Destroy();
}

TEST_F(SectionTest, FieldReferencesResolveOwnFieldsFirst) {
  auto parent = NewSection();
  auto child = NewSection(0, parent.get());
  parent->aSections.push_back(child);
  auto parentSource = std::make_shared<FakeSource>();
  auto childSource = std::make_shared<FakeSource>();
  // Both sources have a field named T.F. The first two numbers of a field are the ones that appear
  // in the compiled `kwFieldGet` call, so they tell which of the two was found.
  parentSource->fields.Add(
      rt::Value(rt::ObjectRef(std::make_shared<kw::kwRDDField>(1, 1, "F", "T.F"))));
  parentSource->fields.Add(
      rt::Value(rt::ObjectRef(std::make_shared<kw::kwRDDField>(1, 2, "P", "T.P"))));
  childSource->fields.Add(
      rt::Value(rt::ObjectRef(std::make_shared<kw::kwRDDField>(2, 1, "F", "T.F"))));
  parent->SetDataSource(parentSource);
  child->SetDataSource(childSource);
  // The child lists its own field and the two of its parent.
  EXPECT_EQ(child->Fields().Len(), 3u);
  struct Case {
    kw::kwBaseSection* section;
    const char* text;
    const char* blockText;
  };
  // The child finds its own T.F as 2,1 although the parent has one too, and reaches the parent's
  // T.P as 1,2. Case does not matter in the name.
  const Case kCases[] = {
      {child.get(), "t.f", "{ || kwFieldGet(2,1)  }"},
      {child.get(), "T.P", "{ || kwFieldGet(1,2)  }"},
      {parent.get(), "T.F", "{ || kwFieldGet(1,1)  }"},
  };
  for (const Case& c : kCases) {
    rt::Value block = c.section->ExpBlk(c.text);
    ASSERT_TRUE(block.IsBlock()) << c.text;
    // Compares the exact text of the block, including the two spaces before the closing brace.
    EXPECT_EQ(block.AsBlock()->Text(), c.blockText) << c.text;
  }
  // Without a data source nothing is passed on and nothing fails.
  auto bare = NewSection();
  EXPECT_TRUE(bare->Connect2Source(nullptr, "", ""));
  EXPECT_TRUE(bare->PrepareData(true));
  EXPECT_FALSE(bare->SetTableAttributes("T", {}));
  EXPECT_TRUE(bare->TableType("T").IsNil());
  bare->Destroy();
  child->Destroy();
  parent->Destroy();
}

TEST_F(SectionTest, VariablesByName) {
  auto s = NewSection();
  // The first two names are equal once blanks and case are ignored, so a search by name must
  // settle on the first of them.
  for (const char* name : {"TOTAL ", "total", "Count"}) {
    auto v = std::make_shared<kw::kwVariable>();
    v->cName = name;
    v->cIniExp = rt::Value("1");
    // An initial block that answers 1. It would put the 5 assigned below back to 1 on a reset if
    // it stayed in force.
    v->bIniBlk = rt::Value(rt::ConstBlock(rt::Value(1)));
    s->AddVariable(v);
  }
  EXPECT_EQ(s->VariableCount(), 3u);
  // Numbers count from 1; 0 and anything beyond the last variable answer an empty name.
  EXPECT_EQ(s->GetVariableName(0), "");
  EXPECT_EQ(s->GetVariableName(1), "TOTAL ");
  EXPECT_EQ(s->GetVariableName(4), "");
  struct Case {
    const char* name;
    kw::kwVariable* found;
  };
  // Blanks around a name and its case are ignored, but the whole name has to match, and an empty
  // one finds nothing.
  const Case kCases[] = {{"  total ", s->aVars[0].get()},
                         {"Total", s->aVars[0].get()},
                         {"COUNT", s->aVars[2].get()},
                         {"Tot", nullptr},
                         {"", nullptr}};
  for (const Case& c : kCases) EXPECT_EQ(s->FindVariable(c.name), c.found) << c.name;

  EXPECT_TRUE(s->SetVariableValue("total", rt::Value(5)));
  kw::kwVariable& v = *s->aVars[0];
  v.PageReset();
  v.ReportReset();
  EXPECT_TRUE(v.uValue.ExactlyEquals(rt::Value(5)));  // survives every reset
  // Setting a value also clears the initial expression, which is why the resets above leave the 5
  // alone.
  EXPECT_EQ(s->GetVarInitExpression("total"), "");
  EXPECT_FALSE(s->SetVariableValue("none", rt::Value(1)));

  // Not connected: only the text changes. A block empties the text; other values do nothing.
  EXPECT_TRUE(s->SetVarUpdateExpression("count", rt::Value("nCount + 1")));
  EXPECT_EQ(s->GetVarUpdateExpression("COUNT"), "nCount + 1");
  EXPECT_TRUE(s->aVars[2]->bUpdateBlk.IsNil());
  EXPECT_TRUE(s->SetVarInitExpression("count", rt::Value(rt::ConstBlock(rt::Value(9)))));
  EXPECT_EQ(s->GetVarInitExpression("count"), "");
  EXPECT_TRUE(s->SetVarInitExpression("count", rt::Value(3)));
  // The block from the setup is still there: while the report is not connected, neither the
  // emptied text nor the ignored number touches it.
  EXPECT_TRUE(s->aVars[2]->bIniBlk.IsBlock());
  // Once connected, a new expression is compiled straight away, so the block now answers 2 * 3 =
  // 6.
  report_->lConnected = true;
  EXPECT_TRUE(s->SetVarInitExpression("count", rt::Value("2 * 3")));
  ASSERT_TRUE(s->aVars[2]->bIniBlk.IsBlock());
  EXPECT_TRUE(kw::ExecuteCodeBlock(s->aVars[2]->bIniBlk).ExactlyEquals(rt::Value(6)));
  report_->lConnected = false;
  s->Destroy();
}

TEST_F(SectionTest, BandsAndLabels) {
  auto s = NewSection(7);
  EXPECT_EQ(s->Bands().size(), 4u);
  EXPECT_TRUE(s->HasForegroundBand(500));
  EXPECT_FALSE(s->HasForegroundBand(0));
  // In background mode the section offers its background band alone, in place of the four others.
  report_->lBkgndMode = true;
  ASSERT_EQ(s->Bands().size(), 1u);
  EXPECT_EQ(s->Bands()[0], s->oBkgndBand.get());
  report_->lBkgndMode = false;
  s->nColHeight = 1.0;
  s->nColVGap = 0.125;
  report_->nVPixelsPerInch = 96;
  // Label height and gap together: (1.0 + 0.125) inches at 96 pixels per inch is 108.
  EXPECT_EQ(s->TotalLabelHeight(), 108);
  EXPECT_FALSE(s->FixedLabelSection());
  s->cColLabelName = "Avery 5160";
  // A section whose label name is the standard report's text is not a fixed label section, so the
  // check only makes sense when the language text differs from this name.
  if (kw::STANDARD_REPORT() != "Avery 5160") {
    EXPECT_TRUE(s->FixedLabelSection());
  }
  // Without an expression builder the text comes back unchanged.
  EXPECT_EQ(s->ExpressionBuilder({}, "Title", " x > 1 "), " x > 1 ");
  s->Destroy();
}

TEST_F(SectionTest, TitleAndSummaryListTheOtherSections) {
  // Flags 5 would give an ordinary section bands -1, 1001 and 1002. The title section makes one
  // band of type 500 instead and takes only the header and footer setting from them.
  const rt::Value args[] = {rt::Value(rt::ObjectRef(report_)), rt::Value(5)};
  auto title = std::dynamic_pointer_cast<kw::kwTitleSection>(
      rt::ClassRegistry::Global().CreateInstance("kwTitleSection", args));
  ASSERT_TRUE(title);
  ASSERT_EQ(title->aBands.size(), 1u);
  EXPECT_EQ(title->aBands[0]->nBandType, 500);
  EXPECT_TRUE(title->lHdrFtrBands);
  report_->aSections.push_back(title);
  auto body = NewSection();
  report_->aSections.push_back(body);
  auto summary = std::dynamic_pointer_cast<kw::kwSummarySection>(
      rt::ClassRegistry::Global().CreateInstance("kwSummarySection", args));
  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->lHdrFtrBands);
  report_->aSections.push_back(summary);

  auto source = std::make_shared<FakeSource>();
  body->SetDataSource(source);
  // A band serves as the field here because only the number of entries is checked.
  source->fields.Add(rt::Value(rt::ObjectRef(std::make_shared<kw::kwBand>())));
  int n = 0;
  // Gives v1 to the title, v2 to the body and v3 to the summary, with the values 1, 2 and 3.
  for (kw::kwBaseSection* s :
       {static_cast<kw::kwBaseSection*>(title.get()), static_cast<kw::kwBaseSection*>(body.get()),
        static_cast<kw::kwBaseSection*>(summary.get())}) {
    auto v = std::make_shared<kw::kwVariable>();
    v->cName = "v" + std::to_string(++n);
    v->uValue = rt::Value(n);
    s->AddVariable(v);
  }
  auto names = [](const std::vector<std::shared_ptr<kw::kwVariable>>& vars) {
    std::string out;
    for (const auto& v : vars) out += v->cName + " ";
    return out;
  };
  // Title and summary each list the variables of the other sections and leave out their own.
  EXPECT_EQ(names(title->VisibleVariables()), "v2 v3 ");
  EXPECT_EQ(names(summary->VisibleVariables()), "v1 v2 ");
  // The title also sees the fields of the body's source, while the summary lists no fields at all.
  EXPECT_EQ(title->Fields().Len(), 1u);
  EXPECT_EQ(summary->Fields().Len(), 0u);
  EXPECT_EQ(summary->Tables().Len(), 0u);
  // The compiler resolves names against these lists.
  rt::Value block = summary->ExpBlk("v1 + v2");
  ASSERT_TRUE(block.IsBlock());
  EXPECT_TRUE(kw::ExecuteCodeBlock(block).ExactlyEquals(rt::Value(3)));
  // v3 belongs to the summary itself and is not in its list, so the name stays unknown and no
  // block comes back.
  EXPECT_TRUE(summary->ExpBlk("v3").IsNil());
}

}  // namespace
