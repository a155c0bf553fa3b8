/*
 * Reads the length-prefixed items of a definition file and cuts their payloads into typed fields.
 * ReadRecord and ReadClassName get a size from ReadLength, which checks it against the bytes left,
 * and pass it to ReadUnit; calls must follow the file's layout, since each read starts where the
 * last one stopped. CfgFields walks the split payload with one cursor that its typed getters
 * share, so each getter call uses up a field.
 */
#include "core/CfgRecord.h"

#include <cmath>

#include "core/LanguageLibrary.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"

namespace kw {

namespace {
constexpr char kSeparator = '\1';
}

void RaiseReadError(const ReportFile& file, const std::string& detail) {
  auto error = std::make_shared<rt::Error>(rt::EG_READ, "ReadReport");
  error->description = kwLangString(4057) + " " + file.Name() + ": " + detail;
  error->fileName = file.Name();
  rt::RaiseFatal(error);
}

std::string ReadUnit(ReportFile& file, size_t n) {
  // Noted before the read so that the message gives an absolute offset: 3 of 10 bytes read from
  // 200 reports byte 203.
  uint64_t at = file.Position();
  std::string bytes = kwFileRead(file, n);
  if (bytes.size() != n)
    RaiseReadError(file, "the file ends at byte " + std::to_string(at + bytes.size()) +
                             " inside an item of " + std::to_string(n) + " bytes");
  return bytes;
}

double ReadNumber(ReportFile& file, size_t width) {
  return rt::Val(ReadUnit(file, width)).AsDouble();
}

size_t ReadLength(ReportFile& file, size_t width) {
  uint64_t at = file.Position();
  double n = ReadNumber(file, width);
  // Written as !(n >= 0) so that NaN is refused too. Remaining() is taken after the length field
  // itself was read.
  if (!(n >= 0) || n > static_cast<double>(file.Remaining()))
    RaiseReadError(
        file, "the length at byte " + std::to_string(at) + " does not fit in the rest of the file");
  return static_cast<size_t>(n);
}

size_t ReadCount(ReportFile& file, size_t width, size_t minItemBytes) {
  uint64_t at = file.Position();
  double n = ReadNumber(file, width);
  // With 100 bytes left and items of at least 8, room is 12.5: a count of 12 passes and 13 raises.
  double room = static_cast<double>(file.Remaining()) / (minItemBytes ? minItemBytes : 1);
  if (!(n >= 0) || n > room)
    RaiseReadError(
        file, "the count at byte " + std::to_string(at) + " does not fit in the rest of the file");
  return static_cast<size_t>(n);
}

std::string ReadClassName(ReportFile& file) {
  size_t n = ReadLength(file, 5);
  return ReadUnit(file, n);
}

std::vector<std::string> SplitFields(std::string_view payload) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t sep = payload.find(kSeparator, start);
    // Empty fields are kept: "A", two separators and "B" give "A", "" and "B".
    if (sep == std::string_view::npos) {
      fields.emplace_back(payload.substr(start));
      return fields;
    }
    fields.emplace_back(payload.substr(start, sep - start));
    start = sep + 1;
  }
}

CfgFields::CfgFields(std::string_view payload) : fields_(SplitFields(payload)) {}

std::string CfgFields::Text() {
  return next_ < fields_.size() ? fields_[next_++] : std::string();
}

bool CfgFields::Flag() {
  return Text() == "Y";
}

double CfgFields::Number() {
  return rt::Val(Text()).AsDouble();
}

int32_t CfgFields::Whole() {
  double v = std::round(Number());  // std::round rounds halves away from zero
  // Only NaN differs from itself; it would slip past both range checks into an undefined cast.
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

CfgRecord ReadRecord(ReportFile& file, size_t lengthWidth, bool withVersion) {
  CfgRecord record;
  if (withVersion) record.version = static_cast<int>(ReadNumber(file, 2));
  size_t n = ReadLength(file, lengthWidth);
  record.payload = ReadUnit(file, n);
  return record;
}

}  // namespace kw
