/*
 * Turns a described report into the bytes of a definition file, appending each item to one growing
 * buffer. Small helpers pad numbers and frame records; larger methods use them for bands, sections
 * and whole files, and sections recurse into their children. Two flags steer scrambling: the
 * header's affects only how the extra block is framed, while a non-empty extra block scrambles
 * everything written through Unit after it. The order of calls is therefore part of the format,
 * and the static builders keep it for both file generations.
 */
#include "ReportWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "core/ReportFile.h"
#include "platform/runtime/Format.h"

namespace kwwriter {

// Separators go between fields only, so empty fields survive: {"a", "", "b"} gives a, chr(1),
// chr(1), b. A field must not hold chr(1) itself, or it would count as two.
std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '\1';
    out += fields[i];
  }
  return out;
}

std::vector<std::string> DefaultSectionFields() {
  return {"1", "1", "1", "1", "1", "11", "8.5", "N", "Standard Report (No Columns)",
          "0", "0", "0", "0", "0", "N",  "1",   "0", "0",
          "",  "",  "0"};
}

ReportWriter::ReportWriter(std::string key) : key_(std::move(key)) {}

// Each call is scrambled on its own, with the flag as it stands at that moment. Two items joined
// in one call would become one unit, so keep one call per item.
ReportWriter& ReportWriter::Unit(std::string_view bytes) {
  out_ += scrambleBody_ ? kw::Encrypt(bytes, key_) : std::string(bytes);
  return *this;
}

ReportWriter& ReportWriter::Plain(std::string_view bytes) {
  out_ += bytes;
  return *this;
}

// The width is a minimum, not a limit: 42 in width 5 gets three leading spaces, while 123456 in
// width 5 stays six bytes and would shift all that follows.
ReportWriter& ReportWriter::Number(int64_t n, int width) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  return Unit(digits);
}

ReportWriter& ReportWriter::Text(std::string_view text, int width) {
  std::string t(text);
  if (static_cast<int>(t.size()) < width) t.append(static_cast<size_t>(width) - t.size(), ' ');
  return Unit(t);
}

ReportWriter& ReportWriter::ClassName(std::string_view name) {
  Number(static_cast<int64_t>(name.size()), 5);
  return Unit(name);
}

// The length counts the joined payload, separators included, before scrambling. Version 2 with
// {"Name", "Expr"} and a length width of 10 writes three units: " 2", then 9 right-aligned in ten
// bytes, then the nine payload bytes.
ReportWriter& ReportWriter::Record(int version, int lengthWidth,
                                   const std::vector<std::string>& fields) {
  std::string payload = JoinFields(fields);
  if (version >= 0) Number(version, 2);
  Number(static_cast<int64_t>(payload.size()), lengthWidth);
  return Unit(payload);
}

ReportWriter& ReportWriter::Header(std::string_view signature, bool scrambled) {
  headerScrambled_ = scrambled;
  out_ += scrambled ? kw::Encrypt(signature, key_) : std::string(signature);
  return *this;
}

ReportWriter& ReportWriter::ExtraBlock(std::string_view block) {
  std::string length = std::to_string(block.size() + 5);
  length.insert(0, 10 - length.size(), ' ');
  // The reader descrambles the length once, or twice after a scrambled header; the last
  // descrambling undoes the first scrambling.
  std::string field = kw::Encrypt(length, key_);
  if (headerScrambled_) field = kw::Encrypt(field, key_);
  out_ += field;
  out_ += headerScrambled_ ? kw::Encrypt(block, key_) : std::string(block);
  // The block itself follows the header's rule, so this switch affects only what comes after, from
  // the resolution on in Build. An empty block leaves the body plain even after a scrambled
  // header.
  if (!block.empty()) scrambleBody_ = true;
  return *this;
}

ReportWriter& ReportWriter::Resolution(int h, int v) {
  Number(h, 5);
  return Number(v, 5);
}

ReportWriter& ReportWriter::DeviceBlock(std::string_view raw) {
  return Plain(raw);
}

ReportWriter& ReportWriter::ReportRecord(const std::vector<std::string>& fields) {
  return Record(-1, 10, fields);
}

ReportWriter& ReportWriter::Band(const BandSpec& band) {
  std::vector<std::string> fields = {
      std::to_string(band.type),     std::to_string(band.canvasHeight),
      std::to_string(band.position), std::to_string(band.canvasTop),
      band.fixed ? "Y" : "N",        band.caption};
  fields.insert(fields.end(), band.extraFields.begin(), band.extraFields.end());
  Record(band.version, 5, fields);
  Number(static_cast<int64_t>(band.objects.size()), 5);
  for (const ObjectSpec& o : band.objects) {
    Number(o.typeCode, 5);
    for (const auto& r : o.records) Record(2, 5, r);
    // The callback gets this same writer, so nested blocks land right behind the object's records,
    // in the same scrambling state.
    if (o.after) o.after(*this);
  }
  return *this;
}

ReportWriter& ReportWriter::SectionBlock(const SectionSpec& s) {
  Record(s.version, 10, s.fields.empty() ? DefaultSectionFields() : s.fields);
  if (s.dataSourceClass.empty()) {
    Unit("N");
  } else {
    Unit("Y");
    ClassName(s.dataSourceClass);
    if (s.dataSourceWriter)
      s.dataSourceWriter(*this);
    else
      for (const auto& r : s.dataSourceRecords) Record(2, 10, r);
  }
  Band(s.background);
  // Each list is led by its count, written even when it is zero; the background band above has
  // none because a section holds exactly one.
  Number(static_cast<int64_t>(s.bands.size()), 10);
  for (const BandSpec& b : s.bands) Band(b);
  Number(static_cast<int64_t>(s.groups.size()), 10);
  for (const auto& [name, exp] : s.groups) Record(2, 10, {name, exp});
  Number(static_cast<int64_t>(s.variables.size()), 10);
  for (const auto& v : s.variables) Record(2, 10, v);
  Number(static_cast<int64_t>(s.children.size()), 10);
  for (const SectionSpec& c : s.children) Section(c);
  if (!s.crossTab.empty()) Record(2, 10, s.crossTab);
  return *this;
}

ReportWriter& ReportWriter::Section(const SectionSpec& section) {
  ClassName(section.className);
  return SectionBlock(section);
}

std::string ReportWriter::Build(const ReportSpec& spec, const std::string& key) {
  ReportWriter w(key);
  w.Header(spec.signature, spec.scrambledHeader);
  // Characters 5 to 10 of the signature hold the version: REZ_V02.000_RPT_FILE gives 02.000, which
  // is not above 2.0, so no extra block is written; 02.001 gets one, even if it is empty.
  double version =
      spec.signature.size() >= 11 ? rt::Val(spec.signature.substr(5, 6)).AsDouble() : 0.0;
  if (version > 2.0) w.ExtraBlock(spec.extraBlock);
  w.Resolution(spec.hResolution, spec.vResolution);
  w.DeviceBlock(spec.deviceBlock);
  w.ReportRecord(spec.reportFields);
  w.Number(static_cast<int64_t>(spec.sections.size()), 10);
  for (const SectionSpec& s : spec.sections) w.Section(s);
  return w.Bytes();
}

std::vector<std::string> DefaultVersion1ReportFields(int minor) {
  std::vector<std::string> f = {"out.prn", "N", "1", "1", "1",    "1",    "0", "",
                                "",        "",  "",  "N", "0.25", "0.25", "Y", "N"};
  if (minor > 1) f.insert(f.end(), {"8.5", "11", "N"});
  if (minor > 2) f.insert(f.end(), {"N", "", "", "N", "", "N", "N", "", "", "", "", "N", "", "N"});
  return f;
}

ReportWriter& ReportWriter::Version1Body(const Version1Spec& b, int minor) {
  auto record = [&](const std::vector<std::string>& fields) { Record(-1, 10, fields); };
  record(b.reportFields.empty() ? DefaultVersion1ReportFields(minor) : b.reportFields);
  if (minor > 2) {
    Number(static_cast<int64_t>(b.extraText1.size()), 10);
    Unit(b.extraText1);
    Number(static_cast<int64_t>(b.extraText2.size()), 10);
    Unit(b.extraText2);
  }
  if (minor > 1) record(b.layoutFields);
  Number(static_cast<int64_t>(b.tables.size()), 10);
  for (const auto& t : b.tables) record(t);
  Text("01", 2);
  Number(static_cast<int64_t>(b.bands.size()), 10);
  for (const BandSpec& band : b.bands) Band(band);
  Number(static_cast<int64_t>(b.variables.size()), 10);
  for (const auto& v : b.variables) record(v);
  Number(static_cast<int64_t>(b.sorts.size()), 10);
  for (const auto& s : b.sorts) record({s.first, s.second});
  if (minor > 3) Text("01", 2);
  Number(static_cast<int64_t>(b.groups.size()), 10);
  for (const auto& g : b.groups) {
    if (minor > 3)
      record({g.first, g.second});
    else
      record({g.first});
  }
  // Picked again so that the picture test sees the fields that were written. The choice yields a
  // temporary vector, which the const reference keeps alive. The default fields leave entry 10
  // empty, so they bring no picture records.
  const std::vector<std::string>& report =
      b.reportFields.empty() ? DefaultVersion1ReportFields(minor) : b.reportFields;
  if (report.size() > 10 && !report[10].empty())
    for (const auto& r : b.pictureRecords) Record(2, 5, r);
  return *this;
}

std::string ReportWriter::BuildVersion1(const ReportSpec& spec, const Version1Spec& body,
                                        const std::string& key) {
  ReportWriter w(key);
  // No extra block is written on this path, so the body stays plain even behind a scrambled
  // header.
  w.Header(spec.signature, spec.scrambledHeader);
  w.Resolution(spec.hResolution, spec.vResolution);
  w.DeviceBlock(spec.deviceBlock);
  const double version =
      spec.signature.size() >= 11 ? rt::Val(spec.signature.substr(5, 6)).AsDouble() : 0.0;
  // Rounded because 1.004 - 1.0 is not exactly 0.004 in binary, and truncation could land on the
  // wrong minor. Too short a signature gives version 0 and so minor -1000, which the clamp raises
  // to 0.
  const int minor = static_cast<int>(std::lround((version - 1.0) * 1000.0));
  return w.Version1Body(body, std::clamp(minor, 0, 4)).Bytes();
}

void ReportWriter::Save(const std::string& path) const {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(out_.data(), static_cast<std::streamsize>(out_.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace kwwriter
