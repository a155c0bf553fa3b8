/*
 * Builds a section whose expressions get empty field and table lists, plus variables gathered from
 * the report's other sections anew at each call.
 */
#include "engine/kwSummarySection.h"

#include "core/ReportContext.h"

namespace kw {

const rt::ClassInfo& kwSummarySection::StaticClass() {
  static const rt::ClassInfo& info = rt::DefineClass<kwSummarySection, kwSection>(
      kSummarySectionClass, {}, &kwSummarySection::Make);
  return info;
}

rt::ObjectRef kwSummarySection::Make(rt::Args args) {
  ReportContext* report = nullptr;
  if (!args.empty() && args[0].IsObject())
    report = dynamic_cast<ReportContext*>(args[0].AsObject().get());
  if (!report) return nullptr;
  auto section = std::make_shared<kwSummarySection>();
  section->Init(report, args.size() > 1 ? args[1].AsLong() : 0);
  return section;
}

void kwSummarySection::Init(ReportContext* report, int32_t bandFlags) {
  // Positive flags collapse to the detail band: 7 or 1 becomes 2, while 0 and negative values
  // reach the base Init unchanged.
  kwSection::Init(report, bandFlags > 0 ? kNewDetail : bandFlags, nullptr);
}

rt::Array kwSummarySection::Fields() const {
  return rt::Array::New();
}

rt::Array kwSummarySection::Tables() const {
  return rt::Array::New();
}

std::vector<std::shared_ptr<kwVariable>> kwSummarySection::VisibleVariables() const {
  std::vector<std::shared_ptr<kwVariable>> out;
  if (!oKwReport) return out;
  const auto& list = oKwReport->aSections;
  // Adding 1 to the index, not subtracting from the unsigned size, keeps an empty list from
  // wrapping; with three sections, indexes 0 and 1 are read.
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    const auto* s = dynamic_cast<const kwBaseSection*>(list[i].get());
    // The summary itself is left out wherever it stands.
    if (s && s != this) out.insert(out.end(), s->aVars.begin(), s->aVars.end());
  }
  return out;
}

}  // namespace kw
