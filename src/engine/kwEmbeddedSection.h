// A section printed inside the box of a report object (the embedded-section frame, or a chart)
// instead of on pages of its own. Each time the frame prints, the section restarts at its first
// record and prints its background band and as many records as fit into the box, at a print
// position of its own; what does not fit is dropped. It has no page header or footer, triggers
// no child sections and never touches the report's page position or the device's paper.
// kwEmbeddedSection embeds a plain section, kwEmbeddedCTSection a cross-tab section.
#pragma once

#include <cstdint>

#include "engine/kwCrossTabSection.h"
#include "engine/kwSection.h"
#include "objects/ObjectInterfaces.h"

namespace kw {

class kwRectangle;

// The printing of a section inside a box, over the section class Base (kwSection or
// kwCrossTabSection).
template <class Base>
class EmbeddedSectionOf : public Base, public EmbeddedSectionRole {
 public:
  // Takes the box (DC coordinates) as the section's area and restarts its data at the first
  // record, resetting the section's variables; starts its bands and groups. The report and the
  // device are left alone. TRUE.
  bool PrintInit(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // Background band, then records, each with its pending group headers and footers: -1 when the
  // box is full, else what PrintPostBody answers (the post-body band fits: -2).
  int32_t PrintPageBody(bool print) override;
  // The first band in the box (and in each column) always fits; later ones fit above the box's
  // bottom. In a columns-down layout a band that does not fit moves to the next column.
  bool BandWillFit(kwBand& band) override;
  // Prints the band at the section's own position, cut at the box's bottom (a text does not
  // continue), and moves the position below it; no extra row between bands. TRUE.
  bool PrintBand(kwBand& band, bool print, bool column) override;

  // The report object that holds the section (it owns the section).
  kwRectangle* OwnerObject() const { return oOwnerObj; }
  // The section's own print position: the x offset of every band and the current y.
  int32_t nLocalX = 0;
  int32_t nLocalY = 0;

 protected:
  // The paper is the owner's box (its height and width in inches); margins 0.
  void TakeOwnerBox(kwRectangle* owner);

 private:
  // The next column inside the box: TRUE when it moved there; FALSE at the last column (back to
  // the first) or when nothing was printed in this column yet.
  bool NextColumn();
  // The band's height as it would print here.
  int32_t MeasuredHeight(kwBand& band);

  kwRectangle* oOwnerObj = nullptr;
  int32_t nBoxLeft = 0;
};

class kwEmbeddedSection : public EmbeddedSectionOf<kwSection> {
  RT_DECLARE_CLASS()
 public:
  kwEmbeddedSection() = default;

  // The by-name constructor: {report, nNew, owner object, parent section or a null object}.
  // Answers null when the first argument is not a report.
  static rt::ObjectRef Make(rt::Args args);

  // Base Init (report, registration, parent) without the page settings of a plain section: the
  // owner's box as paper, no columns, print-when always TRUE. nNew > 0 creates a background
  // band as high as the box, a body band of half an inch and an empty post-body band.
  void Init(ReportContext* report, int32_t nNew, kwRectangle* owner, kwBaseSection* parent);
};

class kwEmbeddedCTSection : public EmbeddedSectionOf<kwCrossTabSection> {
  RT_DECLARE_CLASS()
 public:
  kwEmbeddedCTSection() = default;

  // The by-name constructor, as kwEmbeddedSection's.
  static rt::ObjectRef Make(rt::Args args);

  // The cross-tab section's Init (its bands sized to the default font when the owner is an
  // embedded-section frame), then the owner's box as paper.
  void Init(ReportContext* report, int32_t nNew, kwRectangle* owner, kwBaseSection* parent);
};

}  // namespace kw
