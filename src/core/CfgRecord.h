// The framing every element of a definition file is stored in: fixed-width decimal numbers,
// counts, class names and records (an optional 2-byte record version, a payload length and a
// payload of chr(1)-separated fields). Every item is one read through kwFileRead.
//
// The readers here are strict: a short read, a negative length or one larger than the bytes
// left, and a count whose items cannot fit in the rest of the file raise a read error
// (rt::RaiseFatal) to the guarded region of the report reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportFile.h"

namespace kw {

// Raises the read error of a damaged or truncated file; never returns.
[[noreturn]] void RaiseReadError(const ReportFile& file, const std::string& detail);

// Exactly n bytes through kwFileRead (a shorter read raises).
std::string ReadUnit(ReportFile& file, size_t n);
// A decimal number field of `width` bytes, read with Val ("." as decimal point; empty is 0).
double ReadNumber(ReportFile& file, size_t width);
// A payload length of `width` bytes: a whole number from 0 to the bytes left.
size_t ReadLength(ReportFile& file, size_t width);
// A list count of `width` bytes: a whole number >= 0 whose items, each at least
// `minItemBytes` long, fit in the bytes left.
size_t ReadCount(ReportFile& file, size_t width, size_t minItemBytes);
// A class name: a 5-byte length and that many bytes.
std::string ReadClassName(ReportFile& file);

// The fields of a payload, split at chr(1). Reading past the last field gives "" (so 0 and
// false), as for the missing trailing fields of an older record version.
class CfgFields {
 public:
  explicit CfgFields(std::string_view payload);
  std::string Text();
  // True exactly when the field is "Y".
  bool Flag();
  // The field read with Val; "" is 0.
  double Number();
  // A size or coordinate: the number rounded half away from zero to a whole 32-bit value.
  int32_t Whole();
  size_t Count() const { return fields_.size(); }
  bool AtEnd() const { return next_ >= fields_.size(); }

 private:
  std::vector<std::string> fields_;
  size_t next_ = 0;
};

struct CfgRecord {
  int version = 0;  // 0 for records without a version
  std::string payload;
  CfgFields Fields() const { return CfgFields(payload); }
};

// A record: with `withVersion` a 2-byte version first, then a length of `lengthWidth` bytes
// (5 or 10) and the payload.
CfgRecord ReadRecord(ReportFile& file, size_t lengthWidth, bool withVersion);

// Splits a payload at chr(1) into its fields ("" gives one empty field).
std::vector<std::string> SplitFields(std::string_view payload);

}  // namespace kw
