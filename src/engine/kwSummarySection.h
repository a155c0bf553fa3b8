// The summary section: prints its body band once, after the report's other sections. Its
// expressions may name the variables of the other sections but no field.
#pragma once

#include "engine/kwSection.h"

namespace kw {

class kwSummarySection : public kwSection {
  RT_DECLARE_CLASS()
 public:
  // A section of the report with no parent; band flags above 0 give only a body band (and the
  // background band).
  void Init(ReportContext* report, int32_t bandFlags);
  // By-name construction: (report, band flags[, ignored parent]).
  static rt::ObjectRef Make(rt::Args args);

  // Empty: a summary names no field or table.
  rt::Array Fields() const override;
  rt::Array Tables() const override;
  // The own variables of the report's first to last but one sections.
  std::vector<std::shared_ptr<kwVariable>> VisibleVariables() const override;
  // Prints the body band once below what the page holds: -1 when it does not fit (it is tried
  // again on the next page, where it prints even when it does not fit there either), else -2.
  int32_t PrintPageBody(bool print) override;
  // Restart of the stack: the band has not been refused on any page yet.
  bool PrintRestart() override {
    refused_ = false;
    return kwSection::PrintRestart();
  }

 private:
  bool refused_ = false;  // the band did not fit on the page before
};

}  // namespace kw
