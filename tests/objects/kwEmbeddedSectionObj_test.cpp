/*
 * Checks how a frame object hosts another report section: creating it by class name while reading,
 * placing it while printing and removing it on destruction. A logging section stands in for a real
 * one, so the tests can see which calls reach it and with what values. When read from a file, the
 * frame creates the section through the global class registry; the print and destroy tests hand
 * one over with SetSection. The report's aSections list is the shared state that reading adds to
 * and Destroy removes from.
 */
#include "objects/kwEmbeddedSectionObj.h"

#include <gtest/gtest.h>

#include "ObjectsTestSupport.h"
#include "core/CfgRecord.h"
#include "platform/runtime/Error.h"
#include "report/KwReport.h"

namespace {

using objtest::Record;
using objtest::ScratchReport;

// An embeddable section that logs what the frame asks of it.
class LogSection : public kw::ReportSection, public kw::EmbeddedSectionRole {
 public:
  // The owner is the third creation argument. Sections built directly with empty arguments keep a
  // null owner.
  explicit LogSection(rt::Args args) {
    if (args.size() > 2) owner = args[2].AsObject().get();
  }
  bool ImportCfg(const kw::SectionReadArgs& args) override {
    // Consumes the record that follows the frame's own two, so the file position must already be
    // past them.
    record = kw::ReadRecord(args.file, 5, true).payload;
    depth = args.depth;
    return true;
  }
  void CalcBandPosition() override {}
  bool InitExpressions() override { return true; }
  bool Connect2Source(gui::Window*, const std::string&, const std::string&) override {
    return true;
  }
  bool PrepareData(bool) override { return true; }
  bool ExecuteExpressions() override { return true; }
  bool Destroy() override {
    log.push_back("Destroy");
    return true;
  }
  ReportSection* ParentSection() const override { return nullptr; }
  bool PrintInit(int32_t x, int32_t y, int32_t w, int32_t h) override {
    log.push_back("PrintInit " + std::to_string(x) + "," + std::to_string(y) + "," +
                  std::to_string(w) + "," + std::to_string(h));
    return true;
  }
  int32_t PrintPageBody(bool print) override {
    log.push_back(print ? "PrintPageBody Y" : "PrintPageBody N");
    return -2;
  }

  // Plain pointer that does not keep the frame alive; it is only compared, never followed.
  rt::Object* owner = nullptr;
  std::string record;
  // Starts at -1 so that a section that was never read differs from one read at depth 0.
  int depth = -1;
  std::vector<std::string> log;
};

class EmbeddedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rt::ClassRegistry::Global().Register(
        "objTestEmbeddedSection", "", [](rt::Args a) { return std::make_shared<LogSection>(a); });
  }
  std::string Frame(const std::string& className) {
    return Record(2,
                  {"10", "20", "100", "50", "0", "0", "0",  "0",   "0",   "0",   "0", "0",  "0",
                   "0",  "0",  "0",   "0",  "0", "0", "0",  "0",   "0",   "0",   "0", "13", "",
                   "0",  "0",  "0",   "-2", "2", "2", "-2", "255", "255", "255", "N", "22", "22"}) +
           Record(1, {className});
  }
  // GoogleTest builds a new fixture for each test, so sections added by one test are not seen by
  // the next.
  std::shared_ptr<kw::KwReport> report = std::make_shared<kw::KwReport>();
};

TEST_F(EmbeddedTest, ReadingCreatesTheSectionWithTheFrameAsOwner) {
  // The class was registered in mixed case and is named here in capitals, so this also needs a
  // lookup that ignores case.
  ScratchReport r(Frame("OBJTESTEMBEDDEDSECTION") + Record(2, {"section record"}));
  auto frame = std::make_shared<kw::kwEmbeddedSectionObj>();
  kw::ObjectReadArgs args = r.Args();
  args.report = report.get();
  args.depth = 3;
  ASSERT_TRUE(frame->ImportCfg(args, 0));
  auto* section = dynamic_cast<LogSection*>(frame->Section().get());
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->owner, frame.get());
  EXPECT_EQ(section->record, "section record");
  // The section is read one level below its frame: 3 + 1.
  EXPECT_EQ(section->depth, 4);
  ASSERT_EQ(report->aSections.size(), 1u);
  EXPECT_EQ(report->aSections[0], frame->Section());
  EXPECT_EQ(frame->BoundingBox(), gui::BoundingBox(10, 20, 100, 50));
}

TEST_F(EmbeddedTest, NameThatIsNoSectionClassRaises) {
  const char* kNames[] = {"NoSuchClass", "", "KwEval"};
  for (const char* name : kNames) {
    ScratchReport r(Frame(name));
    auto frame = std::make_shared<kw::kwEmbeddedSectionObj>();
    kw::ObjectReadArgs args = r.Args();
    args.report = report.get();
    std::string raised;
    rt::Sequence([&] { frame->ImportCfg(args, 0); },
                 [&](const rt::Value& v) {
                   rt::ErrorRef e = rt::AsError(v);
                   // The added full stop separates an error with an empty description, giving ".",
                   // from no error at all, which leaves the string empty.
                   raised = e ? e->description + "." : "?";
                 });
    EXPECT_EQ(raised, std::string(name) + ".") << name;
    EXPECT_TRUE(report->aSections.empty());
  }
  // Too deep a nesting is refused the same way, before anything is created.
  ScratchReport r(Frame("objTestEmbeddedSection"));
  auto frame = std::make_shared<kw::kwEmbeddedSectionObj>();
  kw::ObjectReadArgs args = r.Args();
  args.report = report.get();
  // The class name is valid here, so the depth alone must cause the refusal.
  args.depth = kw::kMaxSectionDepth;
  bool raised = false;
  rt::Sequence([&] { frame->ImportCfg(args, 0); }, [&](const rt::Value&) { raised = true; });
  EXPECT_TRUE(raised);
  EXPECT_TRUE(report->aSections.empty());
}

TEST_F(EmbeddedTest, PrintHandsTheBoxToTheSectionButMeasuringLeavesItAlone) {
  auto frame =
      std::make_shared<kw::kwEmbeddedSectionObj>(gui::Point{10, 20}, gui::Dimension{100, 50});
  auto section = std::make_shared<LogSection>(rt::Args{});
  frame->SetSection(section, report.get());
  frame->PrintInit();
  objtest::LogDC dc;
  kw::FixedDrawDevice device(&dc, &dc, nullptr);
  auto cache = kw::CreateGDICash();
  // The answer is the box's last row without the page offset: 20 + 50 - 1 = 69. A reprint answers
  // 0 instead.
  EXPECT_EQ(frame->Print(device, 5, 7, false, 1000, false, cache.get(), {}), 69);
  EXPECT_EQ(frame->Print(device, 5, 7, true, 1000, true, cache.get(), {}), 0);
  EXPECT_TRUE(section->log.empty());
  EXPECT_EQ(frame->Print(device, 5, 7, true, 1000, false, cache.get(), {}), 69);
  // The offset moves the box but keeps its size: 10 + 5 = 15 and 20 + 7 = 27. The body's own -2
  // does not show in the frame's answer.
  EXPECT_EQ(section->log, (std::vector<std::string>{"PrintInit 15,27,100,50", "PrintPageBody Y"}));
}

TEST_F(EmbeddedTest, DestroyRemovesExactlyItsOwnSection) {
  auto a = std::make_shared<LogSection>(rt::Args{});
  auto b = std::make_shared<LogSection>(rt::Args{});
  auto c = std::make_shared<LogSection>(rt::Args{});
  // The frame's section sits between two others, so removing the wrong entry or disturbing the
  // order would show.
  report->aSections = {a, b, c};
  kw::kwEmbeddedSectionObj frame;
  frame.SetSection(b, report.get());
  EXPECT_TRUE(frame.Destroy());
  ASSERT_EQ(report->aSections.size(), 2u);
  EXPECT_EQ(report->aSections[0], a);
  EXPECT_EQ(report->aSections[1], c);
  EXPECT_EQ(b->log, (std::vector<std::string>{"Destroy"}));
  EXPECT_EQ(frame.Section(), nullptr);
  EXPECT_TRUE(frame.Destroy());  // a second time has nothing left to do
  EXPECT_EQ(b->log.size(), 1u);
}

}  // namespace
