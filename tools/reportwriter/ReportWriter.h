// Writes report definition files for the tests, the benchmarks and the sample reports, unit by
// unit, plain or scrambled: the header, the extra block, the design resolution, the device block,
// the version-2 report record and section list, and the records of sections, bands, groups,
// variables and child sections. Every item is one unit, as the reader reads it, so scrambled files
// line up with the reader's units.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kwwriter {

// Fields joined with chr(1).
std::string JoinFields(const std::vector<std::string>& fields);

class ReportWriter;

struct ObjectSpec {
  int typeCode = 1;  // 1 to 14
  // The object's own records, each written as version "2", a 5-byte length and the payload.
  std::vector<std::vector<std::string>> records = {{"0", "0", "10", "10"}};
  // What follows the records, when the object's reader takes more than records (the block of an
  // embedded section).
  std::function<void(ReportWriter&)> after;
};

struct BandSpec {
  int version = 3;
  int type = 500;
  int canvasHeight = 20;
  int position = 0;
  int canvasTop = 0;
  bool fixed = false;
  std::string caption = "Body";
  std::vector<ObjectSpec> objects;
  // Fields written after the caption (eject, eject-when, skip-if-empty, print-when, every page).
  std::vector<std::string> extraFields;
};

struct SectionSpec {
  std::string className = "kwSection";
  int version = 1;
  // The 21 fields of the section record; empty: a plain letter-size layout.
  std::vector<std::string> fields;
  // A data source: its class name and its records (each version "2", 10-byte length).
  std::string dataSourceClass;
  std::vector<std::vector<std::string>> dataSourceRecords;
  // When set, writes the data source's records in place of dataSourceRecords.
  std::function<void(ReportWriter&)> dataSourceWriter;
  BandSpec background{3, -100, 0, 0, 0, false, "", {}, {}};
  std::vector<BandSpec> bands;
  std::vector<std::pair<std::string, std::string>> groups;  // name, expression
  std::vector<std::vector<std::string>> variables;          // name, reset, position, init, update
  std::vector<SectionSpec> children;
  // Cross-tab sections: the 7 fields written after the section block.
  std::vector<std::string> crossTab;
};

struct ReportSpec {
  std::string signature = "REZ_V02.000_RPT_FILE";
  bool scrambledHeader = false;
  std::string extraBlock;  // written only for versions above 2.0
  int hResolution = 96;
  int vResolution = 96;
  std::string deviceBlock = "00    0";  // raw, never scrambled
  std::vector<std::string> reportFields = {"Title", "Comments", "", "N", "0", "0", "N", "N", "N"};
  std::vector<SectionSpec> sections;
};

// The body of a version-1 file. Records are written as a 10-byte length and the payload (no
// record version); which blocks are written follows the file's minor version (0 to 4).
struct Version1Spec {
  // The report record's fields as stored (16 up to 1.001, 19 in 1.002, 33 from 1.003 on).
  std::vector<std::string> reportFields;
  std::string extraText1, extraText2;     // from 1.003 on
  std::vector<std::string> layoutFields;  // from 1.002 on
  std::vector<std::vector<std::string>> tables;
  std::vector<BandSpec> bands;
  std::vector<std::vector<std::string>> variables;          // name, reset, initial, update
  std::vector<std::pair<std::string, std::string>> sorts;   // key name, direction
  std::vector<std::pair<std::string, std::string>> groups;  // name, expression (from 1.004 on)
  // Written when reportFields[10] is not empty: the background picture's records, each as
  // version "2", a 5-byte length and the payload.
  std::vector<std::vector<std::string>> pictureRecords;
};

// Report record fields of a version-1 file of `minor` with plain values: print file, margins,
// no start record or expressions, no picture, grid settings.
std::vector<std::string> DefaultVersion1ReportFields(int minor);

class ReportWriter {
 public:
  // `key` is the scramble key the reader uses (kw::odbc_key2()).
  explicit ReportWriter(std::string key);

  // Low level: one unit, scrambled while the body is scrambled.
  ReportWriter& Unit(std::string_view bytes);
  // Raw bytes, never scrambled.
  ReportWriter& Plain(std::string_view bytes);
  // A number right-aligned in `width` bytes, as one unit.
  ReportWriter& Number(int64_t n, int width);
  ReportWriter& Text(std::string_view text, int width);  // left as is, padded to width
  ReportWriter& ClassName(std::string_view name);
  // A record: version (2 bytes) when version >= 0, length of lengthWidth bytes, payload.
  ReportWriter& Record(int version, int lengthWidth, const std::vector<std::string>& fields);

  // The framing of a whole file.
  ReportWriter& Header(std::string_view signature, bool scrambled);
  // Length field (length + 5, scrambled once, twice after a scrambled header) and the block;
  // a non-empty block turns body scrambling on.
  ReportWriter& ExtraBlock(std::string_view block);
  ReportWriter& Resolution(int h, int v);
  ReportWriter& DeviceBlock(std::string_view raw);
  ReportWriter& ReportRecord(const std::vector<std::string>& fields);
  ReportWriter& Band(const BandSpec& band);
  // The section's block (not its class name).
  ReportWriter& SectionBlock(const SectionSpec& section);
  ReportWriter& Section(const SectionSpec& section);  // class name + block

  // The version-1 body of minor version `minor` (0 to 4).
  ReportWriter& Version1Body(const Version1Spec& body, int minor);

  // A whole file from a ReportSpec.
  static std::string Build(const ReportSpec& spec, const std::string& key);
  // A whole version-1 file: the ReportSpec's header, resolution and device block, then `body`
  // (its report fields and sections are not used).
  static std::string BuildVersion1(const ReportSpec& spec, const Version1Spec& body,
                                   const std::string& key);

  bool BodyScrambled() const { return scrambleBody_; }
  const std::string& Bytes() const { return out_; }
  void Save(const std::string& path) const;

 private:
  std::string key_;
  std::string out_;
  bool headerScrambled_ = false;
  bool scrambleBody_ = false;
};

// Default 21 section fields (1-inch margins, letter paper, one column: records stacked down the
// page, no expressions).
std::vector<std::string> DefaultSectionFields();

}  // namespace kwwriter
