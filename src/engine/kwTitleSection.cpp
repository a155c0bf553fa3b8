/*
 * Builds a section whose field, table and variable lists are gathered from the report's later
 * sections at each call, through one shared walk over the section list.
 */
#include "engine/kwTitleSection.h"

#include "core/ReportContext.h"

namespace kw {

namespace {

// The report's sections from `first` (0-based) to the one before `end` that are kwSections;
// the section asking is left out wherever it stands, so a misplaced title never lists itself.
template <class Fn>
void ForOtherSections(const kwBaseSection& self, size_t first, size_t dropLast, Fn fn) {
  // Without a report the callback never runs, so the lists built on this walk come back empty.
  if (!self.oKwReport) return;
  const auto& list = self.oKwReport->aSections;
  // Keeps the unsigned subtraction below from wrapping. With four sections, first 1 and dropLast
  // 0, indexes 1, 2 and 3 are visited.
  if (list.size() <= dropLast) return;
  for (size_t i = first; i < list.size() - dropLast; ++i) {
    const auto* s = dynamic_cast<const kwBaseSection*>(list[i].get());
    if (s && s != &self) fn(*s);
  }
}

// Keeps order and duplicates; a null array adds nothing.
void Append(rt::Array& to, const rt::Array& from) {
  if (!from.IsNull())
    for (const rt::Value& v : from.Items()) to.Add(v);
}

}  // namespace

const rt::ClassInfo& kwTitleSection::StaticClass() {
  static const rt::ClassInfo& info =
      rt::DefineClass<kwTitleSection, kwSection>("kwTitleSection", {}, &kwTitleSection::Make);
  return info;
}

rt::ObjectRef kwTitleSection::Make(rt::Args args) {
  ReportContext* report = nullptr;
  if (!args.empty() && args[0].IsObject())
    report = dynamic_cast<ReportContext*>(args[0].AsObject().get());
  if (!report) return nullptr;
  auto section = std::make_shared<kwTitleSection>();
  section->Init(report, args.size() > 1 ? args[1].AsLong() : 0);
  return section;
}

void kwTitleSection::Init(ReportContext* report, int32_t bandFlags) {
  kwSection::Init(report, bandFlags > 0 ? kNewDetail : bandFlags, nullptr);
  lHdrFtrBands = true;
}

rt::Array kwTitleSection::Fields() const {
  rt::Array out = rt::Array::New();
  // The call is virtual, so a summary section adds nothing here; skipping this section keeps the
  // call from re-entering itself.
  ForOtherSections(*this, 1, 0, [&](const kwBaseSection& s) { Append(out, s.Fields()); });
  return out;
}

rt::Array kwTitleSection::Tables() const {
  rt::Array out = rt::Array::New();
  ForOtherSections(*this, 1, 0, [&](const kwBaseSection& s) { Append(out, s.Tables()); });
  return out;
}

std::vector<std::shared_ptr<kwVariable>> kwTitleSection::VisibleVariables() const {
  std::vector<std::shared_ptr<kwVariable>> out;
  // Copies shared pointers, not variables: a change made through the list reaches the section that
  // owns the variable.
  ForOtherSections(*this, 1, 0, [&](const kwBaseSection& s) {
    out.insert(out.end(), s.aVars.begin(), s.aVars.end());
  });
  return out;
}

}  // namespace kw
