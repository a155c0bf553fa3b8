/*
 * Ties a whole report section to a box on a band. Reading creates the section by class name,
 * shares it between this frame and the report's list, and lets it read on from the same file.
 * Print draws the box first and then runs the section inside it. Destroy undoes the sharing before
 * the rectangle's own clean-up.
 */
#include "objects/kwEmbeddedSectionObj.h"

#include <algorithm>
#include <array>

#include "core/CfgRecord.h"
#include "core/EngineInterfaces.h"
#include "core/ErrorReporting.h"
#include "core/ReportContext.h"
#include "core/ReportFile.h"
#include "platform/runtime/Error.h"

namespace kw {

bool kwEmbeddedSectionObj::ImportCfg(const ObjectReadArgs& args, int32_t) {
  kwRectangle::ImportCfg(args, 4120);
  // Read before the checks, so that the error can name the class.
  const std::string className = ReadRecord(args.file, 5, true).payload;
  if (!args.report || args.depth >= kMaxSectionDepth)
    rt::RaiseFatal(NewErrorObject(kNoSectionClassText, className));
  ReportContext& report = *args.report;
  ReportSection* parent = report.Section();
  std::array<rt::Value, 4> ctor = {
      rt::Value(report.shared_from_this()),
      rt::Value(0),
      rt::Value(shared_from_this()),
      parent ? rt::Value(parent->shared_from_this()) : rt::Value::NullObject(),
  };
  rt::ObjectRef object;
  try {
    object =
        rt::Sequence([&] { return rt::ClassRegistry::Global().CreateInstance(className, ctor); },
                     [](const rt::Value&) { return rt::ObjectRef(); });
  } catch (const std::exception&) {
    object.reset();
  }
  // A failed creation and an object of another class both give null here, so one error serves
  // both.
  auto section = std::dynamic_pointer_cast<ReportSection>(object);
  if (!section) rt::RaiseFatal(NewErrorObject(kNoSectionClassText, className));
  SetSection(section, &report);
  report.AddSection(section);
  // The section reads one level deeper: a frame at depth kMaxSectionDepth - 1 is the last to pass
  // the test above.
  section->ImportCfg(SectionReadArgs{args.file, report, args.hScale, args.vScale, args.dataPath,
                                     args.rptPath, args.overrides, args.depth + 1});
  // Stacked at once, as the report stacks its own sections after reading them.
  section->CalcBandPosition();
  return true;
}

void kwEmbeddedSectionObj::SetSection(std::shared_ptr<ReportSection> section,
                                      ReportContext* report) {
  OSECTION = std::move(section);
  // Not owned: the report must still exist when Destroy searches its list.
  report_ = report;
}

int32_t kwEmbeddedSectionObj::Print(const DrawDevice& device, int32_t x, int32_t y, bool print,
                                    int32_t bottom, bool reprint, GDIObjectCache* cache,
                                    const rt::Value& text) {
  if (reprint) return 0;
  if (!print) return AbsTop();
  const int32_t r = kwRectangle::Print(device, x, y, print, bottom, reprint, cache, text);
  // A section without this role leaves just the empty box. PrintInit comes first, as it hands over
  // the place and size to print in.
  if (auto* role = dynamic_cast<EmbeddedSectionRole*>(OSECTION.get())) {
    role->PrintInit(x + WinLeft(), y + WinTop(), AbsWidth(), AbsHeight());
    role->PrintPageBody(print);
  }
  return r;
}

bool kwEmbeddedSectionObj::Destroy() {
  if (OSECTION) {
    if (report_) {
      auto& list = report_->aSections;
      auto it = std::find(list.begin(), list.end(), OSECTION);
      if (it != list.end()) list.erase(it);
    }
    // Moved out first, so OSECTION is already null while the section is destroyed, and the local
    // reference keeps the section alive until that call returns.
    std::shared_ptr<ReportSection> section = std::move(OSECTION);
    section->Destroy();
  }
  return kwRectangle::Destroy();
}

}  // namespace kw
