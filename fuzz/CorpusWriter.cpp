// Writes the seed corpora of the fuzz targets: for each target a few small inputs in the form
// that target takes, made by our own writers (report-file writer, DBF layer and index writers,
// memo files, metafile recording, bitmap and printer-settings encoders). Run it through
// scripts/fuzz-corpus.sh, which rebuilds fuzz/corpus from nothing; the output is the same on
// every run.
//
// Usage: make_fuzz_corpus <corpus folder>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CrossTabRecords.h"
#include "ReportWriter.h"
#include "core/ReportFile.h"
#include "engine/DeviceBlock.h"
#include "objects/kwDrawText.h"
#include "platform/gdi/DevMode.h"
#include "platform/gdi/DevNames.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MetafileDC.h"
#include "platform/rdd/Db.h"
#include "platform/rdd/MemoFile.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/RuntimeFunctions.h"

namespace {

namespace fs = std::filesystem;
using kwwriter::ReportWriter;

// Set once by main before any seeds are written; each Seed call builds its path under it.
fs::path gRoot;

// Writes one input as <root>/<target>/<name>, making the target's folder on first use. A second
// call with the same pair replaces the first file, so names must differ within a target. Binary
// mode keeps the newline and zero bytes in the inputs as they are.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path dir = gRoot / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Bytes(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

// A file that cannot be opened reads as an empty string, because the iterator over a stream that
// failed to open is at its end from the start.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Least significant byte first, whatever the machine: 54 becomes 36 00 00 00 in hex.
std::string LE32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Record-level seeds take their writer from here, so they carry the same key that ReportSeeds
// hands to Build. Each call gives a fresh writer, so bytes of one seed do not run into the next.
ReportWriter Writer() {
  return ReportWriter(kw::odbc_key2());
}

// --- Tables, memo files and indexes --------------------------------------------------------

struct TableFiles {
  std::string dbf, memo, index;
};

// A small table with a memo column in the driver's layout and, for each key, an order in the
// driver's bag (the production bag for DBFCDX and DBFMDX), read back as bytes.
TableFiles MakeTable(const fs::path& scratch, const char* driver, const char* memoExt,
                     const char* bagExt, const std::vector<std::string>& keys, uint8_t codePage) {
  // The name depends on the driver alone, so a second call for the same driver works on the same
  // files. That is why the contents are returned as bytes and not as paths.
  const std::string base = (scratch / (std::string("T") + driver)).string();
  const std::vector<rdd::FieldDef> fields = {
      {"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 8, 2}, {"DAY", 'D', 8, 0},
      {"PAID", 'L', 1, 0},  {"NOTE", 'M', 10, 0},
  };
  rdd::DbCreate(base + ".DBF", fields, driver);
  rdd::DbUseArea(true, driver, base + ".DBF", "T", false, false);
  const char* names[] = {"Smith", "Jones", "Brown", "Adams", "Young"};
  // The bound must match the number of names above.
  for (int i = 0; i < 5; ++i) {
    rdd::DbAppend();
    rdd::FieldPut(1, rt::Value(names[i]));
    // Gives -7.50, 5.00, 17.50, 30.00 and 42.50, so numeric keys cover both signs and all values
    // fit the 8,2 column.
    rdd::FieldPut(2, rt::Value(12.5 * (i + 1) - 20));
    // Month and day move together, from 2020-01-10 to 2020-05-14, so all five dates are valid and
    // distinct.
    rdd::FieldPut(3, rt::Value(rt::Date::FromYmd(2020, 1 + i, 10 + i)));
    rdd::FieldPut(4, rt::Value(i % 2 == 0));
    rdd::FieldPut(5, rt::Value(std::string("note ") + names[i]));
  }
  rdd::DbCommit();
  const std::string bag = base + bagExt;
  // Orders are named K0, K1 and so on in the sequence of the keys. With an empty key list no order
  // is created here, which suits a caller that wants the table alone.
  for (size_t k = 0; k < keys.size(); ++k)
    rdd::OrdCreate(bag, "K" + std::to_string(k), keys[k], nullptr);
  // The area is closed before the files are read back, so that the read does not compete with a
  // table still in use.
  rdd::DbCloseArea();
  TableFiles t{ReadFile(base + ".DBF"), ReadFile(base + memoExt), ReadFile(bag)};
  // Byte 29 of a DBF header holds the code page mark. It is patched in the copy in memory, not in
  // the file on disk; 0 leaves the driver's own mark, and the size test keeps the write inside the
  // string.
  if (codePage && t.dbf.size() > 29) t.dbf[29] = static_cast<char>(codePage);
  return t;
}

void TableSeeds(const fs::path& scratch) {
  // Both set-up calls come before the first table, since the index keys below call UPPER, STR and
  // DTOS and the table code needs the work areas.
  rt::RegisterRuntimeFunctions();
  rdd::WorkAreas::Install();
  struct Driver {
    const char* name;
    const char* memoExt;
    const char* bagExt;
    char bagKind;  // first byte of the bag target's input
    const char* indexTarget;
  };
  const Driver drivers[] = {{"DBFCDX", ".FPT", ".CDX", 0, "cdx"},
                            {"DBFMDX", ".DBT", ".MDX", 1, "mdx"},
                            {"DBFNTX", ".DBT", ".NTX", 2, "ntx"}};
  for (const Driver& d : drivers) {
    // True for the two drivers whose bag holds several tags. An NTX file holds a single order, so
    // that driver gets one key per file.
    const bool bag = d.bagKind != 2;
    std::vector<std::string> keys = {"UPPER(NAME)"};
    if (bag) keys.push_back("STR(AMOUNT,8,2)");
    // These bytes stay valid after the later MakeTable calls reuse the same file names, so the bag
    // seed further down still pairs this table with its own memo and index.
    const TableFiles t = MakeTable(scratch, d.name, d.memoExt, d.bagExt, keys, 0);
    Seed(d.indexTarget, "table", t.index);
    if (bag) {
      // A one-tag bag and a bag with a date key.
      Seed(d.indexTarget, "onetag",
           MakeTable(scratch, d.name, d.memoExt, d.bagExt, {"DTOS(DAY)"}, 0).index);
    } else {
      Seed(d.indexTarget, "numeric",
           MakeTable(scratch, d.name, d.memoExt, d.bagExt, {"AMOUNT"}, 0).index);
    }
    Seed("dbf", std::string("table_") + d.name, t.dbf);
    // Layout: kind byte, table length, table, memo length, memo, then the index, which has no
    // length because it runs to the end. Building the kind with std::string(1, ...) matters for
    // DBFCDX, whose kind is a zero byte that a C string would drop.
    const std::string bagSeed = std::string(1, d.bagKind) +
                                LE32(static_cast<uint32_t>(t.dbf.size())) + t.dbf +
                                LE32(static_cast<uint32_t>(t.memo.size())) + t.memo + t.index;
    Seed("dbf_bag", d.name, bagSeed);
  }
  // A table marked with a DOS code page.
  Seed("dbf", "cp437", MakeTable(scratch, "DBFCDX", ".FPT", ".CDX", {}, 0x01).dbf);

  // Memo files of each layout: layout byte, block number, file.
  struct Memo {
    rdd::MemoKind kind;
    char selector;
    unsigned blockSize;
  };
  // The second memo written below has 700 characters, more than one block in each layout: two
  // blocks' worth at 512 bytes, eleven at 64.
  const Memo memos[] = {
      {rdd::MemoKind::Dbt3, 0, 512}, {rdd::MemoKind::Dbt4, 1, 512}, {rdd::MemoKind::Fpt, 2, 64}};
  for (const Memo& m : memos) {
    const std::string path = (scratch / "m.memo").string();
    std::unique_ptr<rdd::MemoFile> memo;
    // A layout whose file cannot be created gets no seed; the others are still written.
    if (!rdd::MemoFile::Create(path, m.kind, m.blockSize, memo).ok()) continue;
    // Receives the block number of the first memo, which goes into the seed so that the input
    // points at a real memo. The second number is not used.
    uint32_t first = 0, block = 0;
    (void)memo->Write("first memo text", first);
    (void)memo->Write(std::string(700, 'x'), block);
    // Destroys the memo file object before the file is read back and before the next layout reuses
    // the path.
    memo.reset();
    // to_string takes the selector as a number, so the names are layout0 to layout2, while the
    // input itself starts with the raw byte.
    Seed("memo", std::string("layout") + std::to_string(m.selector),
         std::string(1, m.selector) + LE32(first) + ReadFile(path));
  }
}

// --- Report files and their records --------------------------------------------------------

std::vector<std::string> RectFields() {
  // The values are told apart by position alone, so adding or dropping one shifts all that follow;
  // empty strings hold their place. The list serves the objects of whole reports as well as the
  // object and field seeds.
  return {"10", "20", "200", "60", "1", "0", "0",  "0",   "0",   "1",   "0", "0",  "0",
          "0",  "1",  "0",   "0",  "0", "0", "1",  "0",   "0",   "0",   "0", "13", "",
          "0",  "0",  "0",   "-2", "2", "2", "-2", "255", "255", "255", "N", "22", "22"};
}

// The rectangle record comes first and the type's own records follow it: Object(5, {}) has one
// record, while the text object of type 6 has two.
kwwriter::ObjectSpec Object(int type, std::vector<std::vector<std::string>> own) {
  kwwriter::ObjectSpec o;
  o.typeCode = type;
  o.records = {RectFields()};
  for (auto& r : own) o.records.push_back(std::move(r));
  return o;
}

kwwriter::SectionSpec Section(int children) {
  kwwriter::SectionSpec s;
  kwwriter::BandSpec band;
  band.objects = {
      Object(5, {}),
      Object(6, {{"Hello", "Arial", "10", "Y", "", "Y", "1", "2", "300", "2", "Y", "90"}})};
  // This band must stay first: the version 1 reports in ReportSeeds take their objects from
  // bands[0].
  s.bands.push_back(band);
  kwwriter::BandSpec header;
  header.type = -1;
  header.caption = "Page header";
  s.bands.push_back(header);
  s.groups.push_back({"G", "X"});
  s.variables.push_back({"v", "Report", "1", "0", "v+1"});
  // One child per level, so Section(1) holds a single Section(0) and the recursion ends there.
  if (children > 0) s.children.push_back(Section(children - 1));
  return s;
}

// A record as element readers frame it: version, a `width`-byte length, chr(1)-joined fields.
std::string Record(int version, int width, const std::vector<std::string>& fields) {
  ReportWriter w = Writer();
  w.Record(version, width, fields);
  return w.Bytes();
}

// A line per record for the targets that frame lines: version in two bytes, then the fields.
std::string Line(int version, const std::vector<std::string>& fields) {
  // Two characters and the terminator fit for the versions used here; 2 becomes a space and a 2.
  // This is the shape fuzzinput::FrameRecords splits, with the first two bytes as version and a
  // newline as the end, so a field must not hold a newline.
  char v[4];
  std::snprintf(v, sizeof v, "%2d", version);
  return v + kwwriter::JoinFields(fields) + "\n";
}

// The chart object's records: the box record, then its strings, columns, label and picture.
std::string ChartRecords(const std::vector<std::string>& strings,
                         const std::vector<std::vector<std::string>>& columns) {
  ReportWriter w = Writer();
  w.Record(-1, 5, {"10", "20", "300", "200", "1", "13", ""});
  // The number of strings comes before them, and each string is led by its own length, 11 for
  // "title=Sales". With empty lists both counts are 0 and the loops write nothing, but the closing
  // label and picture records are still there.
  w.Number(1, 2).Number(static_cast<int64_t>(strings.size()), 10).Number(7, 10).Number(8, 10);
  for (const std::string& t : strings) w.Number(static_cast<int64_t>(t.size()), 10).Unit(t);
  w.Number(static_cast<int64_t>(columns.size()), 10);
  for (const auto& c : columns) w.Record(1, 10, c);
  w.Record(1, 10, {"label"}).Record(1, 10, {""}).Unit("N");
  return w.Bytes();
}

std::string TableRecord(const std::string& file, const std::string& name,
                        const std::vector<std::string>& children) {
  // The children arrive already encoded, so nested tables are built from the inside out. The count
  // must match the blocks that follow, and each child is led by its class name. The outermost
  // table gets no class name here; a caller that needs one writes it first.
  ReportWriter w = Writer();
  w.Record(1, 10, {"DBFNTX", file, name, "", "", "0", "", "", "", "", "", "0"});
  w.Number(static_cast<int64_t>(children.size()), 5);
  std::string out = w.Bytes();
  for (const std::string& child : children) {
    ReportWriter c = Writer();
    c.ClassName("kwRDDTable");
    out += c.Bytes() + child;
  }
  return out;
}

void ReportSeeds() {
  const std::string key = kw::odbc_key2();
  kwwriter::ReportSpec plain;
  plain.sections = {Section(1), Section(0)};
  // The leading byte has its top bit set, which makes fuzz_report_reader take all that follows as
  // the file itself instead of editing a template.
  Seed("report_reader", "plain", "\x80" + ReportWriter::Build(plain, key));
  // A copy, so both reports hold the same sections and differ in signature and extra block.
  kwwriter::ReportSpec scrambled = plain;
  scrambled.signature = "REZ_V02.001_RPT_FILE";
  scrambled.extraBlock = "extra";
  Seed("report_reader", "scrambled", "\x80" + ReportWriter::Build(scrambled, key));
  // Template picks with a cut and a few byte changes.
  Seed("report_reader", "edit0", std::string("\x40\x00\x60\x00\x30\x41", 6));
  // In fuzz_report_reader the first byte, 2, picks template 2 of its four. The cut 0x0100 is
  // ignored because bit 0x40 is clear, and the last three bytes put 0x7f at offset 0x25, which is
  // 37. The seed before it has that bit set and so cuts template 0 to 96 bytes first. The explicit
  // length 6 keeps the zero bytes.
  Seed("report_reader", "edit2", std::string("\x02\x01\x00\x00\x25\x7f", 6));

  // The minor number decides which parts are present, and the tests below must agree with the
  // signature made from it: layout fields from 2 on, groups from 4 on.
  for (int minor = 0; minor <= 4; ++minor) {
    kwwriter::ReportSpec spec;
    spec.signature = "REZ_V01.00" + std::to_string(minor) + "_RPT_FILE";
    kwwriter::Version1Spec body;
    body.reportFields = kwwriter::DefaultVersion1ReportFields(minor);
    if (minor > 1)
      body.layoutFields = {"2", "User Defined Format", "Y", "3,5", "1", "0.25", "0.5", "1"};
    // The record grows with the minor number: 7 fields for 0, 8 for 1 and 2, and 9 for 3 and 4.
    // The name goes in the middle and the last flag at the end, so the order of these steps
    // matters.
    std::vector<std::string> table = {"DBFNTX", "CUST.DBF"};
    if (minor >= 1) table.push_back("Customers");
    table.insert(table.end(), {"cust.ntx", "ID", "", "", ""});
    if (minor > 2) table.push_back("1");
    body.tables.push_back(table);
    kwwriter::BandSpec bodyBand;
    bodyBand.objects = Section(0).bands[0].objects;
    body.bands.push_back(bodyBand);
    // Four values here, against five for the variable in Section.
    body.variables.push_back({"v", "Report", "0", "v+1"});
    body.sorts.push_back({"Customers.NAME", "ASC"});
    if (minor >= 4) body.groups.push_back({"G", "Customers.NAME"});
    Seed("version1_report", "minor" + std::to_string(minor),
         ReportWriter::BuildVersion1(spec, body, key));
  }

  ReportWriter section = Writer();
  section.SectionBlock(Section(1));
  Seed("section_record", "nested", section.Bytes());
  kwwriter::SectionSpec withSource = Section(0);
  withSource.dataSourceClass = "kwDataSource";
  ReportWriter source = Writer();
  source.SectionBlock(withSource);
  Seed("section_record", "plain", source.Bytes());

  kwwriter::SectionSpec crossTab = Section(0);
  // Turns an ordinary section into a cross-tab one, so the bands, group and variable from Section
  // come along.
  kwwriter::SetCrossTab(
      crossTab, kwwriter::MakeCrossTab("SALES.DBF", "Sales", "Sales.REGION", "Sales.DAY", "@D",
                                       "Sales.AMOUNT", "999.99", 5));
  ReportWriter crossTabWriter = Writer();
  crossTabWriter.SectionBlock(crossTab);
  Seed("crosstab_section", "sum", crossTabWriter.Bytes());

  // Objects: the type index (1 3 4 5 6 7 in that order) with the top bit for framed lines.
  Seed("object_records", "rect", std::string(1, '\x03') + Record(2, 5, RectFields()));
  // 0x84 is the top bit plus index 4, which is type 6 in the list above, the same type Section
  // uses for its text object. The rectangle seed before it has the top bit clear and so brings its
  // own length from Record.
  Seed("object_records", "text",
       std::string(1, '\x84') + Line(2, RectFields()) +
           Line(2, {"Hello", "Arial", "10", "Y", "", "Y", "1", "2", "300", "2", "Y", "90"}));
  Seed("object_records", "picture",
       std::string(1, '\x82') + Line(2, RectFields()) + Line(2, {"pic.bmp", "1", "N", "N", "N"}));
  Seed("object_records", "line",
       std::string(1, '\x81') + Line(2, RectFields()) + Line(2, {"0", "1"}));
  const std::vector<std::string> field = {"Cust.Name", "@!",  "Arial", "5", "Y", "",  "Y", "1",
                                          "2",         "300", "2",     "N", "Y", "Y", "Y", "270"};
  // The same two records under each of the first bytes 0 to 3, so the seeds differ in that byte
  // alone.
  for (int type = 0; type < 4; ++type)
    Seed("field_records", "field" + std::to_string(type),
         std::string(1, static_cast<char>(type)) + Line(2, RectFields()) + Line(3, field));

  Seed("chart_record", "columns",
       ChartRecords({"title=Sales", "type=bar"},
                    {{"S1", "v", "", "", ""}, {"S2", "w", "x", "", ""}}));
  Seed("chart_record", "empty", ChartRecords({}, {}));

  // The extra bytes after the record give an input that does not end where the record does.
  Seed("variable_record", "total",
       Record(2, 10, {"Total", "Page", "2", "0", "Total + 1"}) + "tail");
  // The first byte is 0 for a bare table and 1 for the data source further down. It is built by
  // count, since a literal holding just a zero byte would add nothing.
  Seed("table_record", "table", std::string(1, '\0') + TableRecord("CUST.DBF", "Cust", {}));
  Seed("table_record", "children",
       std::string(1, '\0') + TableRecord("CUST.DBF", "Cust", {TableRecord("ORD.DBF", "Ord", {})}));
  {
    ReportWriter w = Writer();
    w.Record(2, 10, {"Cust.AMOUNT > 0", "Y", "N", "Y"});
    w.Number(1, 5).Record(-1, 10, {"Cust.NAME", "N"});
    // The count of 1 promises one table, led by its class name; TableRecord does not write that
    // name for its outermost table, so it is written here and the table's bytes are appended after
    // it.
    w.Number(1, 5).ClassName("kwRDDTable");
    Seed("table_record", "source",
         std::string(1, '\x01') + w.Bytes() + TableRecord("CUST.DBF", "Cust", {}));
  }
}

// --- Pages, bitmaps and printer settings ----------------------------------------------------

std::string PageMetafile() {
  gdi::MetafileDC dc;
  const gdi::HPEN pen = gdi::CreatePen(0, 2, 0x0000FF);
  const gdi::HBRUSH brush = gdi::CreateSolidBrush(0x00FF00);
  dc.SelectObject(pen);
  dc.SelectObject(brush);
  dc.Rectangle(10, 10, 90, 60);
  dc.Ellipse(20, 20, 70, 50);
  dc.MoveToEx(0, 0);
  dc.LineTo(99, 99);
  // Start and end comments bracket the text output and carry the same values, so a change to one
  // must be made to the other.
  kw::TextStartComment(dc, 0, 10, 70, 80, 14);
  dc.SetTextColor(0x112233);
  dc.TextOut(12, 72, "Page 1", 6);
  kw::TextEndComment(dc, 0, 10, 70, 80, 14);
  const std::vector<uint8_t> packed = gdi::Dib(4, 3, 0xFF336699u).EncodePacked();
  // The packed bitmap is a 40-byte header followed by the pixels, so one buffer serves as both
  // header and bits. The 4 by 3 picture is stretched to 20 by 15, five times each way.
  dc.StretchDIBits(5, 80, 20, 15, 0, 0, 4, 3, packed.data() + 40, packed.size() - 40, packed.data(),
                   40, 0, 0x00CC0020);
  auto page = dc.Close();
  // The pen and brush are deleted after the recording is closed, as they stay selected in it until
  // then.
  gdi::DeleteObject(pen);
  gdi::DeleteObject(brush);
  // Without a page the result is empty, and both seeds made from it are then empty files.
  return page ? Bytes(page->bytes()) : std::string();
}

void DeviceSeeds() {
  const std::string page = PageMetafile();
  Seed("metafile", "page", page);
  Seed("export_replay", "page", page);

  const std::vector<uint8_t> packed = gdi::Dib(5, 4, 0xFF102030u).EncodePacked();
  Seed("dib", "packed", Bytes(packed));
  const uint32_t fileSize = static_cast<uint32_t>(14 + packed.size());
  // A bitmap file header of 14 bytes: the two letters and three 4-byte numbers, the file size,
  // zero, and the offset of the pixels, 14 + 40 = 54. The packed bitmap follows unchanged.
  Seed("dib", "file", "BM" + LE32(fileSize) + LE32(0) + LE32(14 + 40) + Bytes(packed));

  gdi::DevMode mode;
  mode.fields = 0x1 | 0x2;  // orientation and paper size
  mode.orientation = 2;
  mode.paperSize = 9;
  gdi::DevNames names;
  names.driver = "winspool";
  names.device = "PDF";
  names.output = "FILE:";
  Seed("devmode", "settings", Bytes(mode.Serialize()));
  Seed("devmode", "names", Bytes(names.Serialize()));

  kw::DeviceBlock block;
  block.version = " 1";
  block.devMode = mode;
  block.devNames = names;
  block.left = block.top = 0.5;
  block.right = block.bottom = 0.75;
  Seed("device_block", "printer", Bytes(block.Serialize()));
  Seed("device_block", "none", "00    0");
}

// --- Texts ----------------------------------------------------------------------------------

void TextSeeds() {
  auto format = [](double d, uint8_t kind, uint8_t sep, const std::string& picture,
                   const std::string& text) {
    // The number is stored as its eight raw bytes, followed by one byte each for kind and
    // separator. A zero byte ends the picture and the text runs to the end, so the date seed has 8
    // + 2 + 10 + 1 + 10 = 31 bytes.
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s + static_cast<char>(kind) + static_cast<char>(sep) + picture + '\0' + text;
  };
  Seed("format", "number", format(-1234.567, 0, 0, "@E 999,999.99", "1.234,5"));
  Seed("format", "date", format(0, 3, 6, "dd.mm.yyyy", "31.12.1999"));
  Seed("format", "text", format(0, 2, 1, "@!R XXX-999", "abc123"));

  Seed("macro", "arith", "Str(1.5 * 2, 6, 1) + Upper(C)");
  // With x = 2 the test holds, so the block answers 'xy' whole and the Left branch is not taken.
  Seed("macro", "block", "Eval({|x, y| IIf(x > 1, y, Left(y, 1))}, 2, 'xy')");
  Seed("macro", "fields", "A->N + kwFieldGet(2, 1) + Len(B->C)");
  // Arrays count from 1 here, so [4][1] reaches the 2 inside the nested array.
  Seed("macro", "array", "{1, 'a', .T., {2}}[4][1] + Val(Transform(3.25, '99.9'))");

  Seed("resource_script", "dialog",
       "DIALOG kwGoPageDialog 79, 58, 196, 62\nSTYLE 0x80C80080\nCAPTION \"Go to\"\n"
       "FONT 8, \"MS Shell Dlg\"\nBEGIN\n  SingleLineEdit 100, 60, 8, 30, 12, 0x50810000, \"\"\n"
       "  DefPushButton 102, 80, 40, 50, 14, 0x50010001, \"OK\"\nEND\n"
       "MENU KWPPMENU\nBEGIN\n  ITEM 26942, \"&Close\"\n  POPUP \"P&age\"\n  BEGIN\n"
       "    ITEM 26946, \"&First\"\n    SEPARATOR\n  END\nEND\n"
       "STRINGTABLE\nBEGIN\n  4099, \"Page: \"\nEND\n");

  // The colour table opens with an empty entry 0, so \cf1 is the red one. Font size 20 is in
  // half-points, which makes 10 points.
  Seed("rtf", "styled",
       "\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier "
       "New;}}{\\colortbl;\\red255\\green0\\blue0;}"
       "\\pard\\qc\\f0\\fs20 Hello {\\b bold} {\\cf1 red}\\par\\pard\\li200\\tab\\f1 next\\par}");
  // The length 4 is needed because the prefix holds a zero byte, where a plain literal would stop.
  Seed("draw_text", "lines", std::string("\x50\x01\x00\x02", 4) + "One two three\r\nfour\tfive");
  Seed("draw_text", "rotated", std::string("\x20\x03\x01\x00", 4) + "Rotated text");

  // Function index, argument count, then typed arguments.
  Seed("data_functions", "minutes",
       std::string("\x01\x02\x03\x05"
                   "10:00\x03\x05"
                   "11:30",
                   16));
  // One argument of type 3 with length 0x0b, the 11 characters of the text, which makes 4 + 11 =
  // 15 bytes. Both that byte and the total must follow any change to the text. In the seed before
  // it the literal is split after the length because the digits of the time would otherwise join
  // the hex escape.
  Seed("data_functions", "properize",
       std::string("\x10\x01\x03\x0b"
                   "hello world",
                   15));
  // The count must equal the bytes of the two pieces, 18 each; a smaller one cuts the input and a
  // larger one reads beyond the literal.
  Seed("chart_objects", "draw",
       std::string("\x00\x00\x02\x01\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                   "\x01\x05\x00\x00\x00\x10\x00\x00\x00\x20\x00\x00\x00\x30\x00\x00\x00\x40",
                   36));

  // Sections and keys are the ones fuzz_settings asks for, so its lookups find values; only its
  // Limits section is absent.
  Seed("settings", "engine",
       "[Environment]\r\nTempPath=/tmp\r\nDataPath=data\r\nRptPath=reports\r\n"
       "LanguageDLL32=KW2ENG32.DLL\r\n[Engine]\r\nYield=100\r\n"
       "[DataDrivers]\r\nDBFCDX=FoxPro tables\r\nDBFNTX=Clipper tables\r\n"
       "[FunctionLibs]\r\nLib1=none.dll\r\n");
  // Unusual forms: a repeated section and key, blanks around the equals sign, a line without a
  // key, an empty section, and bare newlines where the other seed has CR LF.
  Seed("settings", "odd",
       "; comment\n[Engine]\nYield = 7 \n[Engine]\nYield=8\n=novalue\n[Empty]\n");

  const std::string rec = kwwriter::JoinFields({"Title", "Comments", "", "N", "0", "0", "N"});
  Seed("tokenizer", "record", "\x00" + rec);
  // In fuzz_tokenizer 0x81 turns quote mode on and picks separator set 129 % 5 = 4, chr(1) and
  // comma. The literal is split because the letter a is a hex digit and would become part of the
  // escape.
  Seed("tokenizer", "quoted",
       "\x81"
       "a, 'b, c', \"d,e\", [f, g], h");

  // The first line is the expression and the lines after it map names to replacements. Cust.Name
  // also stands inside a quoted string, where it is text and not a field.
  Seed("expression_rewriter", "fields",
       "Cust.Name + ' (' + Str(nTotal) + \"Cust.Name\" + [x.y] + Cust.Amount\n"
       "Cust.Name=kwFieldGet(1,1)\nCust.Amount=kwFieldGet(1,2)\nnTotal=kwVarValue(3,1)");
  Seed("expression_rewriter", "dots", "DB.Cust.Name + Upper(n)\nDB.Cust.Name=kwFieldGet(2,1)\nn");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  // mkdtemp overwrites the X characters in place, so this must be a writable array; scratch points
  // into it and stays valid until main returns.
  char tmpl[] = "/tmp/kwcorpusXXXXXX";
  const char* scratch = ::mkdtemp(tmpl);
  if (!scratch) return 1;
  TableSeeds(scratch);
  ReportSeeds();
  DeviceSeeds();
  TextSeeds();
  std::error_code ec;
  // The overload with an error code does not throw, so a scratch folder that cannot be removed
  // does not fail the run.
  fs::remove_all(scratch, ec);
  return 0;
}
