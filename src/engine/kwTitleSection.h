// The title section: printed once, its body band on a page of its own, before the report's
// other sections. Its expressions may name the fields, tables and variables of every other
// section of the report.
#pragma once

#include "engine/kwSection.h"

namespace kw {

class kwTitleSection : public kwSection {
  RT_DECLARE_CLASS()
 public:
  // A section of the report with no parent; band flags above 0 give only a body band (and the
  // background band). It counts as having page header and footer bands until its record says.
  void Init(ReportContext* report, int32_t bandFlags);
  // By-name construction: (report, band flags[, ignored parent]).
  static rt::ObjectRef Make(rt::Args args);

  // The lists of the report's second to last sections, in order.
  rt::Array Fields() const override;
  rt::Array Tables() const override;
  // The own variables of the report's second to last sections.
  std::vector<std::shared_ptr<kwVariable>> VisibleVariables() const override;
  // Prints the body band once where the page stands, without a fit test, and fills the page so
  // the next section starts on a page of its own. Answers -2.
  int32_t PrintPageBody(bool print) override;
};

}  // namespace kw
