/*
 * Turns boxes, fonts, tables and bands into the ordered string records that a report file consists
 * of, and assembles them into sections and a report. Object builders put the rectangle record
 * first, and LayoutBands relies on its second field being the vertical position. Data sources are
 * captured in callbacks and written only when a ReportWriter is supplied. Field order is the
 * contract throughout, so inserting or swapping a push_back shifts every later field of that
 * record.
 */
#include "ReportObjects.h"

#include <cstdint>
#include <cstdio>

namespace kwwriter {

namespace {

std::string Yes(bool flag) {
  return flag ? "Y" : "N";
}

// Uses %g, so trailing zeros vanish and six significant digits remain: 0.50 gives "0.5", while
// 1234567 gives "1.23457e+06".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

void AddRgb(std::vector<std::string>& f, const Rgb& c) {
  f.push_back(std::to_string(c.red));
  f.push_back(std::to_string(c.green));
  f.push_back(std::to_string(c.blue));
}

// Adds eight fields: five for the font and three for the color. Strikeout is left to the callers,
// since text and field records place it at different positions.
void AddFont(std::vector<std::string>& f, const FontSpec& font) {
  f.push_back(font.face);
  f.push_back(std::to_string(font.height));
  f.push_back(Yes(font.bold));
  f.push_back(Yes(font.italic));
  f.push_back(Yes(font.underline));
  AddRgb(f, font.color);
}

// Writes the tree depth first: a table's record, its child count, then each child's class name and
// subtree. A leaf writes count 0, which ends the recursion. The caller writes the class name of
// the root.
void WriteTable(ReportWriter& w, const TableSpec& t) {
  w.Record(2, 10,
           {t.driver, t.file, t.alias, t.index, t.tag, std::to_string(t.startRecord), t.seek,
            t.whileExp, t.filter, t.relation, t.parentKey, t.joinType});
  w.Number(static_cast<int64_t>(t.children.size()), 5);
  for (const TableSpec& child : t.children) {
    w.ClassName("kwRDDTable");
    WriteTable(w, child);
  }
}

ObjectSpec Object(int typeCode, std::vector<std::vector<std::string>> records) {
  ObjectSpec o;
  o.typeCode = typeCode;
  o.records = std::move(records);
  return o;
}

}  // namespace

// Yields 39 fields: 4 for the box, 20 for the sides, 12 from drawing mode to background color, and
// 3 for the corners. Index 1 must stay the vertical position, because LayoutBands rewrites it.
std::vector<std::string> RectangleRecord(const Box& box, const FrameSpec& frame) {
  std::vector<std::string> f = {std::to_string(box.x), std::to_string(box.y),
                                std::to_string(box.width), std::to_string(box.height)};
  // All four sides get the same pen, five fields each.
  for (int side = 0; side < 4; ++side) {
    f.push_back(std::to_string(frame.thickness));
    f.push_back(std::to_string(frame.penStyle));
    AddRgb(f, frame.penColor);
  }
  f.push_back("13");  // R2_COPYPEN
  f.push_back(frame.printWhen);
  AddRgb(f, frame.shadowColor);
  f.push_back(std::to_string(frame.shadowStyle));
  f.push_back(std::to_string(frame.shadowX));
  f.push_back(std::to_string(frame.shadowY));
  f.push_back(std::to_string(frame.backStyle));
  AddRgb(f, frame.backColor);
  f.push_back("N");  // square corners
  f.push_back("22");
  f.push_back("22");
  return f;
}

ObjectSpec RectangleObject(const Box& box, const FrameSpec& frame) {
  return Object(5, {RectangleRecord(box, frame)});
}

ObjectSpec LineObject(const Box& box, int thickness) {
  FrameSpec frame;
  frame.thickness = thickness;
  return Object(3, {RectangleRecord(box, frame)});
}

ObjectSpec TextObject(const std::string& text, const Box& box, const FontSpec& font, int alignment,
                      const FrameSpec& frame) {
  std::vector<std::string> f = {text};
  AddFont(f, font);
  f.push_back(std::to_string(alignment));
  f.push_back(Yes(font.strikeout));
  f.push_back("0");  // rotation
  return Object(6, {RectangleRecord(box, frame), f});
}

ObjectSpec FieldObject(const std::string& expression, const std::string& picture, const Box& box,
                       const FontSpec& font, const FieldOptions& options) {
  std::vector<std::string> f = {expression, picture};
  AddFont(f, font);
  f.push_back(std::to_string(options.alignment));
  f.push_back(Yes(options.printDuplicates));
  f.push_back(Yes(options.canGrow));
  f.push_back(Yes(options.richText));
  f.push_back(Yes(font.strikeout));
  return Object(2, {RectangleRecord(box, options.frame), f});
}

ObjectSpec PictureObject(const std::string& file, const Box& box, bool stretch) {
  // Mode 4 keeps the aspect ratio; the picture is linked (not embedded) and is no expression.
  return Object(4, {RectangleRecord(box), {file, stretch ? "0" : "4", "N", "N", "N"}});
}

std::string Bitmap24(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
  // Rounds the row up to a multiple of four bytes, as BMP requires: width 5 needs 15 bytes and
  // takes 16.
  const int row = (width * 3 + 3) / 4 * 4;
  // The 54 bytes are the 14-byte file header plus the 40-byte info header. A 5 by 2 image takes 54
  // + 32 = 86 bytes. Zero filling also supplies the row padding and the header fields not set
  // below, such as no compression.
  std::string bmp(54 + static_cast<size_t>(row) * height, '\0');
  // Stores the value low byte first, whatever the byte order of the host.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height marks the rows as bottom-up, which the pixel loop matches by asking for row
  // height - 1 first.
  put32(22, static_cast<uint32_t>(height));
  bmp[26] = 1;
  bmp[28] = 24;
  put32(34, static_cast<uint32_t>(row * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are stored bottom-up, each pixel blue, green, red.
      const Rgb c = pixel(x, height - 1 - y);
      char* p = &bmp[54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3];
      p[0] = static_cast<char>(c.blue);
      p[1] = static_cast<char>(c.green);
      p[2] = static_cast<char>(c.red);
    }
  return bmp;
}

// Leaves canvasTop and the objects' vertical positions alone; LayoutBands sets them once the
// band's place in its section is known.
BandSpec MakeBand(int type, int height, std::vector<ObjectSpec> objects,
                  const BandOptions& options) {
  BandSpec band;
  band.type = type;
  band.canvasHeight = height;
  band.caption = "Band";
  band.objects = std::move(objects);
  band.extraFields = {Yes(options.forceEject), options.ejectWhen, Yes(options.skipIfEmpty),
                      options.printWhen, Yes(options.printEveryPage)};
  return band;
}

// Stacks the bands from 0, with 18 units between one canvas and the next. Heights 100 and 50 give
// tops 0 and 118, and positions 117 and 185.
void LayoutBands(SectionSpec& section) {
  int top = 0;
  for (BandSpec& band : section.bands) {
    // Objects move by the change in the band's top, not by the top itself. An object at 10 in a
    // band going from 0 to 118 lands at 128, and a repeated layout moves it by 0.
    const int move = top - band.canvasTop;
    band.canvasTop = top;
    band.position = top + band.canvasHeight + 17;
    // The rectangle record is the first with more than one field (fixed fields carry a
    // one-field record in front of it).
    for (ObjectSpec& o : band.objects)
      for (std::vector<std::string>& r : o.records)
        if (r.size() > 1) {
          // std::stoi throws when this field is not a number, so an object's first record with
          // several fields has to be its rectangle.
          r[1] = std::to_string(std::stoi(r[1]) + move);
          break;
        }
    top += band.canvasHeight + 18;
  }
}

std::vector<std::string> VariableRecord(const std::string& name, const std::string& reset,
                                        int position, const std::string& initial,
                                        const std::string& update) {
  return {name, reset, std::to_string(position), initial, update};
}

// The order is the options record, the sort keys behind their count, then the table tree. With no
// sort keys the count 0 is still written.
void WriteDataSource(ReportWriter& w, const DataSourceSpec& source) {
  w.Record(1, 10,
           {source.filter, Yes(source.optimizeFilter), Yes(source.uniqueSort),
            Yes(source.optimizeSort)});
  w.Number(static_cast<int64_t>(source.sort.size()), 5);
  for (const SortKey& key : source.sort) w.Record(-1, 10, {key.field, Yes(key.descending)});
  w.Number(1, 5);
  w.ClassName("kwRDDTable");
  WriteTable(w, source.root);
}

void SetDataSource(SectionSpec& section, const DataSourceSpec& source) {
  section.dataSourceClass = "kwDataSource";
  section.dataSourceRecords.clear();
  // The callback holds its own copy of the source, so later changes to the caller's object don't
  // reach the file. TableSection depends on this, as its source is a local variable.
  section.dataSourceWriter = [source](ReportWriter& w) { WriteDataSource(w, source); };
}

SectionSpec TableSection(const std::string& file, const std::string& alias) {
  SectionSpec s;
  s.fields = SectionFields();
  DataSourceSpec source;
  source.root.file = file;
  source.root.alias = alias;
  SetDataSource(s, source);
  return s;
}

// Overwrites only the first four default fields, so the defaults must hold at least that many.
std::vector<std::string> SectionFields(double left, double top, double right, double bottom) {
  std::vector<std::string> f = DefaultSectionFields();
  f[0] = Num(left);
  f[1] = Num(top);
  f[2] = Num(right);
  f[3] = Num(bottom);
  return f;
}

std::vector<std::string> LabelSectionFields(int across, double width, double height, double hGap,
                                            double vGap, bool printAcross) {
  std::vector<std::string> f = SectionFields();
  f[8] = "User Defined Format";
  f[9] = std::to_string(across);
  f[10] = Num(height);
  // The record takes height before width, the reverse of the parameter order.
  f[11] = Num(width);
  f[12] = Num(hGap);
  f[13] = Num(vGap);
  f[14] = Yes(printAcross);
  return f;
}

ReportSpec MakeReport(std::vector<SectionSpec> sections, bool pageCount, const std::string& title) {
  ReportSpec spec;
  spec.signature = "REZ_V02.001_RPT_FILE";
  spec.reportFields = {title, "", "", "N", "0", "0", "N", "N", "N", Yes(pageCount)};
  // Lays out the top-level sections here, so callers needn't do it. Embedded sections are out of
  // reach inside their objects' callbacks and were already laid out when those objects were built.
  for (SectionSpec& s : sections) LayoutBands(s);
  spec.sections = std::move(sections);
  return spec;
}

}  // namespace kwwriter
