// Typed builders for what a designed report holds: the records of text, field, rectangle and line
// objects, bands with their eject, skip and print-when settings, groups, variables, and a
// section's data source with its DBF tables and related child tables. Each builder writes the
// record's fields in the order the engine's readers take them; coordinates are design pixels of
// a band (y from the band's top), and LayoutBands stacks the bands as the designer's view does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ReportWriter.h"

namespace kwwriter {

// Band types.
inline constexpr int kPageHeader = -1;
inline constexpr int kDetail = 500;
inline constexpr int kPageFooter = 1001;
inline constexpr int kSummary = 1002;
// Header and footer of group `n` (from 1, outermost first).
inline int GroupHeader(int n) {
  return n - 1;
}
inline int GroupFooter(int n) {
  return 1001 - n;
}

// Paragraph alignment of texts and fields.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignRight = 2;

struct Box {
  int x = 0, y = 0, width = 100, height = 20;
};

struct Rgb {
  int red = 0, green = 0, blue = 0;
};

struct FontSpec {
  std::string face = "Arial";
  int height = 13;  // design pixels (13 is 10 pt at 96 per inch)
  bool bold = false, italic = false, underline = false, strikeout = false;
  Rgb color{};
};

inline FontSpec BoldFont(int height = 13) {
  FontSpec f;
  f.height = height;
  f.bold = true;
  return f;
}

// The frame, fill and shadow every object begins with. Pen styles are Windows PS_ values;
// brush styles: -2 hollow, -1 solid, 0 to 5 hatch.
struct FrameSpec {
  int thickness = 0;  // all four borders
  int penStyle = 0;
  Rgb penColor{};
  int backStyle = -2;
  Rgb backColor{255, 255, 255};
  int shadowStyle = -2;  // -2: no shadow
  int shadowX = 2, shadowY = 2;
  Rgb shadowColor{};
  std::string printWhen{};
};

// The rectangle record (version 2, 39 fields) with which every object's records begin.
std::vector<std::string> RectangleRecord(const Box& box, const FrameSpec& frame = {});

ObjectSpec RectangleObject(const Box& box, const FrameSpec& frame = {.thickness = 1});
// A line from the box's top-left corner to its far corner; a height of 1 is horizontal.
ObjectSpec LineObject(const Box& box, int thickness = 1);
ObjectSpec TextObject(const std::string& text, const Box& box, const FontSpec& font = {},
                      int alignment = kAlignLeft, const FrameSpec& frame = {});

struct FieldOptions {
  int alignment = kAlignLeft;
  bool printDuplicates = true;
  bool canGrow = false;  // grows down to the band's limit and goes on on the next page
  bool richText = false;
  FrameSpec frame{};
};
inline FieldOptions Aligned(int alignment) {
  FieldOptions o;
  o.alignment = alignment;
  return o;
}
ObjectSpec FieldObject(const std::string& expression, const std::string& picture, const Box& box,
                       const FontSpec& font = {}, const FieldOptions& options = {});
// The bytes of a 24-bit bitmap file (BMP) of width x height pixels, `pixel` giving each colour
// (y from the top), for the pictures of tests and samples.
std::string Bitmap24(int width, int height, const std::function<Rgb(int x, int y)>& pixel);
// A picture object showing a bitmap file; `stretch`: the bitmap fills the box.
ObjectSpec PictureObject(const std::string& file, const Box& box, bool stretch = true);

struct BandOptions {
  bool forceEject = false;  // a new page before the band
  std::string ejectWhen{};
  bool skipIfEmpty = false;
  std::string printWhen{};
  bool printEveryPage = false;  // a group header repeated on each page
};
BandSpec MakeBand(int type, int height, std::vector<ObjectSpec> objects,
                  const BandOptions& options = {});

// Sets each band's design top and position as the designer stacks them (each band followed by
// its 18-pixel caption bar) and moves its objects from band coordinates into that stack.
void LayoutBands(SectionSpec& section);

// A variable: reset "Report", "Section", "Page" or a group's name; position from 1.
std::vector<std::string> VariableRecord(const std::string& name, const std::string& reset,
                                        int position, const std::string& initial,
                                        const std::string& update);

// One table of a data source. Relation: this (child) table's key expression and the parent's,
// both written with the tables' names ("Items.CUSTNO", "Cust.CUSTNO").
struct TableSpec {
  std::string driver = "DBFNTX";
  std::string file{};   // the DBF file, with or without a folder
  std::string alias{};  // the table's name in expressions
  std::string index{}, tag{};
  int startRecord = 0;
  std::string seek{}, whileExp{}, filter{};
  std::string relation{}, parentKey{};
  std::string joinType = "0";  // "0" one-to-many, "1" one-to-one
  std::vector<TableSpec> children{};
};

struct SortKey {
  std::string field{};  // a full field name ("Cust.NAME")
  bool descending = false;
};

struct DataSourceSpec {
  std::string filter{};
  bool optimizeFilter = false, uniqueSort = false, optimizeSort = false;
  std::vector<SortKey> sort{};
  TableSpec root{};
};

// Gives the section the standard data source over `source`.
void SetDataSource(SectionSpec& section, const DataSourceSpec& source);
// A plain section (SectionFields) over one DBF table `file` named `alias` in expressions.
SectionSpec TableSection(const std::string& file, const std::string& alias);
// The data source's records: its settings, sort keys and the table tree.
void WriteDataSource(ReportWriter& w, const DataSourceSpec& source);

// Section record fields of a plain letter-size report with the given margins (inches).
std::vector<std::string> SectionFields(double left = 0.5, double top = 0.5, double right = 0.5,
                                       double bottom = 0.5);
// Labels: `across` columns of width x height inches with gaps; printAcross fills rows first.
std::vector<std::string> LabelSectionFields(int across, double width, double height, double hGap,
                                            double vGap, bool printAcross);

// A version-2.001 report (it carries the "Page N of M" flag) of the given sections.
ReportSpec MakeReport(std::vector<SectionSpec> sections, bool pageCount = true,
                      const std::string& title = "Report");

}  // namespace kwwriter
