// Label layouts from Labels.Sys, framed by the standard and the user-defined entries.
#include "data/LabelList.h"
#include "DataTestEnv.h"
#include "core/LanguageLibrary.h"
#include "data/TableOpen.h"
#include "platform/rdd/WorkAreas.h"

namespace kwtest {
namespace {

// Checks how LoadLabelList fills two parallel arrays, one holding the entry names and one holding
// eleven layout numbers for each name. WriteLayouts builds a layout table in the test folder, the
// call under test reads it back, and Numbers turns a row of the second array into plain doubles
// for comparison. Each test selects a work area before the call and expects the same one
// afterwards, since loading must not disturb its caller. Message boxes show whether a failed load
// was also reported.
class LabelLayouts : public DataEnv {
 protected:
  // Writes Labels.Sys with one record per {name, 11 numbers}.
  void WriteLayouts(const std::vector<std::pair<std::string, std::vector<double>>>& records) {
    rt::Array structure =
        rt::Array::Of({rt::Value(rt::Array::Of({"NAME", "C", int32_t{30}, int32_t{0}}))});
    for (const char* f : {"TOPMARGIN", "LEFTMARGIN", "BOTMARGIN", "RGTMARGIN", "WIDTH", "HEIGHT",
                          "HGAP", "VGAP", "COLS", "PAPERWIDTH", "PAPERLENG"})
      structure.Add(rt::Value(rt::Array::Of({f, "N", int32_t{8}, int32_t{3}})));
    std::string file = (dir_ / "Labels.Sys").string();
    // ASSERT_TRUE returns from this helper only, so a failure here is recorded but the calling
    // test carries on.
    ASSERT_TRUE(rdd::DbCreate(file, structure, "DBFCDX", true, "LAYOUTS"));
    for (const auto& [name, dims] : records) {
      ASSERT_TRUE(rdd::DbAppend());
      rdd::FieldPut(1, rt::Value(name));
      // Fields count from 1 and NAME is the first, so dims[0] goes to field 2 and dims[10] to
      // field 12.
      for (size_t i = 0; i < dims.size(); ++i)
        rdd::FieldPut(static_cast<int>(i) + 2, rt::Value(dims[i]));
    }
    rdd::DbCloseArea();
  }
  static std::vector<double> Numbers(const rt::Value& row) {
    std::vector<double> out;
    for (const rt::Value& v : row.AsArray().Items()) out.push_back(v.AsDouble());
    return out;
  }

  rt::Array names_ = rt::Array::New();
  rt::Array dims_ = rt::Array::New();
};

// The numbers follow the field order of WriteLayouts: four margins of 1, width 6.5, height 1, no
// gaps, one column, paper 8.5 by 11.
const std::vector<double> kDefaults = {1, 1, 1, 1, 6.5, 1, 0, 0, 1, 8.5, 11};
const std::vector<double> kStandard = {1, 1, 1, 1, 0, 0, 0, 0, 0, 8.5, 11};

TEST_F(LabelLayouts, SkippingTheFileGivesOnlyTheUserDefinedEntry) {
  rdd::DbSelectArea(4);
  // False does not mean failure here: no table was read, and the empty message list below tells
  // this apart from an open that went wrong.
  EXPECT_FALSE(kw::LoadLabelList(names_, dims_, false, true));
  ASSERT_EQ(names_.Len(), 1u);
  EXPECT_EQ(names_.At(1).AsString(), kw::USERDEFINED_REPORT());
  EXPECT_EQ(Numbers(dims_.At(1)), kDefaults);
  EXPECT_EQ(rdd::Select(), 4);
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(LabelLayouts, TableRecordsStandBetweenTheSpecialEntries) {
  // The blanks around the first name must be gone in the list, as must the padding of the
  // 30-character field.
  WriteLayouts({{"  Address 3x10 ", {0.5, 0.2, 0.5, 0.2, 2.625, 1, 0.125, 0, 3, 8.5, 11}},
                {"Shipping", {1, 1, 1, 1, 4, 2, 0, 0.5, 2, 8.27, 11.69}}});
  rdd::DbSelectArea(1);
  ASSERT_TRUE(rdd::DbUseArea(false, "DBFCDX", (dir_ / "Labels.Sys").string(), "MINE", true,
                             true));  // area 1 busy: the layouts go to the next free one
  rdd::DbSelectArea(7);
  EXPECT_TRUE(kw::LoadLabelList(names_, dims_, true, false));
  std::vector<std::string> names;
  for (const rt::Value& n : names_.Items()) names.push_back(n.AsString());
  EXPECT_EQ(names, (std::vector<std::string>{kw::STANDARD_REPORT(), "Address 3x10", "Shipping",
                                             kw::USERDEFINED_REPORT()}));
  ASSERT_EQ(dims_.Len(), 4u);
  EXPECT_EQ(Numbers(dims_.At(1)), kStandard);
  EXPECT_EQ(Numbers(dims_.At(2)),
            (std::vector<double>{0.5, 0.2, 0.5, 0.2, 2.625, 1, 0.125, 0, 3, 8.5, 11}));
  EXPECT_EQ(Numbers(dims_.At(3)), (std::vector<double>{1, 1, 1, 1, 4, 2, 0, 0.5, 2, 8.27, 11.69}));
  EXPECT_EQ(Numbers(dims_.At(4)), kDefaults);
  EXPECT_EQ(rdd::Select(), 7);
  EXPECT_EQ(rdd::Alias(2), "");  // the layout table is closed again
  EXPECT_EQ(rdd::Alias(1), "MINE");

  // A second call appends the same entries again.
  EXPECT_TRUE(kw::LoadLabelList(names_, dims_, true, false));
  EXPECT_EQ(names_.Len(), 8u);
  EXPECT_EQ(dims_.Len(), 8u);
}

TEST_F(LabelLayouts, AMissingOrDamagedTableIsReportedAndLeavesTheSpecialEntries) {
  for (bool damaged : {false, true}) {
    // The first pass needs the file to be absent, so it is written only in the second. The hex
    // escape ends at the g, which makes exactly 8 bytes.
    if (damaged) WriteFile("Labels.Sys", std::string("\x03garbage", 8));
    // The arrays are new in each pass because the load appends to what it is given.
    rt::Array names = rt::Array::New(), dims = rt::Array::New();
    rdd::DbSelectArea(3);
    EXPECT_FALSE(kw::LoadLabelList(names, dims, true, false)) << damaged;
    ASSERT_EQ(names.Len(), 2u) << damaged;
    EXPECT_EQ(names.At(1).AsString(), kw::STANDARD_REPORT());
    EXPECT_EQ(names.At(2).AsString(), kw::USERDEFINED_REPORT());
    EXPECT_EQ(rdd::Select(), 3);
  }
  auto boxes = MessageBoxTexts();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], kw::kwLangString(kw::kOpenTableText) + (dir_ / "Labels.Sys").string());
}

}  // namespace
}  // namespace kwtest
