// The fixed-field family: fields that a report file stores with a record of their own in front of
// the field records. The fixed field keeps that record's text; the row and tag fields print like
// any field; the column field prints its expression once per cross-tab column, side by side, and
// then the aggregate's name as the heading of the total column.
#pragma once

#include <string>

#include "objects/kwField.h"

namespace kw {

class kwFixedField : public kwField {
  RT_DECLARE_CLASS()

 public:
  // A field that keeps `text` as its fixed text.
  kwFixedField(gui::Point origin = {}, gui::Dimension dimension = {}, std::string text = {});

  // Sets the activity code to nState, reads the fixed-field record (its first field is the fixed
  // text), then the field's records. TRUE.
  bool ImportCfg(const ObjectReadArgs& args, int32_t nState) override;
  int32_t ObjType() const override { return kObjFixedField; }

  const std::string& FixedText() const { return cFixedText; }

 protected:
  // The distance between adjacent cells of a cross-tab line: they share their border lines.
  int32_t ColumnPitch() const;

 private:
  std::string cFixedText;
};

class kwRowField : public kwFixedField {
  RT_DECLARE_CLASS()

 public:
  // A fixed field with borders of 1.
  kwRowField(gui::Point origin = {}, gui::Dimension dimension = {}, std::string text = {});
  int32_t ObjType() const override { return kObjRowField; }
};

class kwColField : public kwFixedField {
  RT_DECLARE_CLASS()

 public:
  // A fixed field with borders of 1 over the section's cross-tab data source.
  kwColField(gui::Point origin = {}, gui::Dimension dimension = {}, std::string text = {},
             rt::Value dataSource = {});

  // Measuring answers AbsTop. Otherwise one cell per column, each the box shifted right by
  // (column position - 1) pitches with the source's NCOLREC on that column, then the aggregate's
  // name one pitch right of the last column; answers the heading cell's result. Leaves NCOLREC 0.
  int32_t Print(const DrawDevice& device, int32_t x, int32_t y, bool print, int32_t bottom,
                bool reprint, GDIObjectCache* cache, const rt::Value& text) override;
  int32_t ObjType() const override { return kObjColField; }

  const rt::Value& CrossTabSource() const { return oCrossTabSource; }

 private:
  rt::Value oCrossTabSource;
};

class kwTagField : public kwFixedField {
  RT_DECLARE_CLASS()

 public:
  // A fixed field with an empty fixed text and borders of 1 that keeps the cross-tab source.
  kwTagField(gui::Point origin = {}, gui::Dimension dimension = {}, rt::Value dataSource = {});
  int32_t ObjType() const override { return kObjTagField; }

  const rt::Value& CrossTabSource() const { return oCrossTabSource; }

 private:
  rt::Value oCrossTabSource;
};

// The most columns a cross-tab line walks; a source that answers more is taken as damaged.
inline constexpr int32_t kMaxCrossTabColumns = 1 << 16;

// x + (steps * pitch), kept within the coordinate range.
int32_t ShiftedX(int32_t x, int32_t steps, int32_t pitch);

}  // namespace kw
