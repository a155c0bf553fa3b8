// The embedded-section frame: a box on a band that holds a whole section of its own (a
// sub-report with its own data, bands and groups), printed inside the box every time the frame
// prints.
#pragma once

#include <memory>

#include "objects/kwRectangle.h"

namespace kw {

class ReportSection;

// Language text of a class name that names no section class.
inline constexpr int kNoSectionClassText = 4033;

class kwEmbeddedSectionObj : public kwRectangle {
  RT_DECLARE_CLASS()

 public:
  using kwRectangle::kwRectangle;

  // The rectangle record (activity code 4120), then the class name of the embedded section; the
  // section is created with (the report, 0, this frame, the report's current section), appended
  // to the report's sections and reads its own records. A name that is no section class raises
  // language text 4033 + the name to the reader's guarded region; so does a missing report.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  // The frame's box, then the section printed into the box (restarted from its first record);
  // records that do not fit are dropped. Measuring does not touch the section.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  // Removes the section from its report's list and destroys it; TRUE.
  bool Destroy() override;
  int32_t ObjType() const override { return kObjEmbeddedSection; }

  // The embedded section, null until the record is read.
  const std::shared_ptr<ReportSection>& Section() const { return OSECTION; }
  // Hands a section to the frame (readers of other layouts, tests).
  void SetSection(std::shared_ptr<ReportSection> section, ReportContext* report);

 private:
  std::shared_ptr<ReportSection> OSECTION;
  ReportContext* report_ = nullptr;
};

}  // namespace kw
