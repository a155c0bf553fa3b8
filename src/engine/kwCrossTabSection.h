// The cross-tab section: a section whose data source is a kwDataSourceCT. It adds the row,
// column and cell expressions and the aggregate choice to an ordinary section, reads them from
// its own record after the section block, compiles them with the five pseudo-fields in scope and
// hands them to its data source, which fills the matrix at the start of every run.
#pragma once

#include <cstdint>
#include <string>

#include "engine/kwSection.h"

namespace kw {

class kwDataSourceCT;

inline constexpr const char* kCrossTabSectionClass = "kwCrossTabSection";
inline constexpr int kCrossTabRowErrorText = 4032;
inline constexpr int kCrossTabColumnErrorText = 4021;
inline constexpr int kCrossTabCellErrorText = 4034;

class kwCrossTabSection : public kwSection {
  RT_DECLARE_CLASS()
 public:
  // By-name construction: (report, band flags, parent or a null object, size flag).
  static rt::ObjectRef Make(rt::Args args);

  // kwSection's Init, then the count aggregate. A new top-level section with bands (or any with
  // `sizeToFont`) sizes its second and fourth bands to one line of the default font and its
  // third band to 0; bands it does not have are left alone.
  void Init(ReportContext* report, int32_t bandFlags, kwBaseSection* parent,
            bool sizeToFont = false);

  // The section block, then the cross-tab record (expressions, pictures into the data source,
  // aggregate number; a record without the aggregate gives 0).
  bool ImportCfg(const SectionReadArgs& args) override;
  // The section's compiler with the pseudo-fields Row.Row, Col.Col, Sum.Sum, Sum.Total and
  // Sum.Tag in scope.
  rt::Value ExpBlk(const std::string& text) override;
  // The data source's fields, the five pseudo-fields while the section compiles, then the
  // parent's fields.
  rt::Array Fields() const override;
  // kwSection's, then the row, column and cell expressions (4032, 4021, 4034 when one does not
  // compile; it is replaced by a block answering NIL), handed to the data source, whose orders
  // and default pictures are then built.
  bool InitExpressions() override;
  // kwSection's, then the three blocks once each.
  bool ExecuteExpressions() override;
  // The blocks and the aggregate handed to the data source again, then its PrepareData.
  bool PrepareData(bool connect) override;
  // Measures with the data source's LSUMMARY off, so measuring computes no cells.
  bool BandWillFit(kwBand& band) override;
  // kwSection's, then the grand total of the aggregate cleared for the next run. TRUE.
  bool PrintEnd(PtrDevice& device) override;
  // Height of one line of text in the default font, plus 2.
  int32_t kwGetSizeNeededForDefaultFont();

  // The data source as a cross-tab source (null when the file named another class).
  kwDataSourceCT* CrossTabSource() const;

  std::string cRowExp;
  rt::Value bRowBlk;
  std::string cColExp;
  rt::Value bColBlk;
  std::string cSumExp;
  rt::Value bSumBlk;
  int32_t nSumFunction = 2;
  bool lInExpBlk = false;

 private:
  void HandOver();
};

}  // namespace kw
