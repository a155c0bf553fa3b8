// The two tables that drive the rich-text reader: what each keyword is, and where a property
// keyword writes. Built once at start-up and only read afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kw {

// What a keyword row does with its value.
enum class RtfKind : int32_t { Char = 1, Dest = 2, Prop = 3, Spec = 4 };

// Destinations of a group's text.
enum : int32_t {
  kRtfDestText = 1,
  kRtfDestSkip = 3,
  kRtfDestFontTable = 4,
  kRtfDestColorTable = 5
};

// Special keyword codes.
enum : int32_t {
  kRtfSpecBin = 1,
  kRtfSpecRed = 2,
  kRtfSpecGreen = 3,
  kRtfSpecBlue = 4,
  kRtfSpecDeff = 5,
  kRtfSpecDeftab = 6,
  kRtfSpecHex = 7,
  kRtfSpecSkipUnlisted = 8,
};

struct RtfKeywordRow {
  std::string_view keyword;
  int32_t defaultNumber;
  bool useDefault;  // the default replaces any number written after the keyword
  RtfKind kind;
  int32_t value;  // character code, destination, property row or special code
};

// How a property row stores its number.
enum class RtfAction : int32_t { Byte = 1, Word = 2, Special = 3 };
// Which block a property row writes.
enum class RtfTarget : int32_t {
  Character = 1,
  Paragraph = 2,
  SpareA = 3,
  SpareB = 4,
  FontEntry = 5,
  TabStop = 6,
};

// Fields of the character block, paragraph block and font entry that rows name; spare blocks
// are named by their 1-based field number.
enum : int32_t {
  kRtfChrFont = 1,
  kRtfChrBold,
  kRtfChrItalic,
  kRtfChrUnderline,
  kRtfChrHeight,
  kRtfChrColor,
  kRtfParLeft = 1,
  kRtfParRight,
  kRtfParFirst,
  kRtfParAlign,
  kRtfFontFamily = 2,
  kRtfFontCharSet = 3,
  kRtfFontPitch = 4,
};

struct RtfPropertyRow {
  RtfAction action;
  RtfTarget target;
  int32_t field;  // 0 for special rows and the tab stop
};

// Builds both tables; safe to call more than once. The lookups below build the tables
// themselves when start-up has not done it yet.
void BuildRtfTables();

// The 75 keyword rows in search order.
std::span<const RtfKeywordRow> RtfKeywordTable();
// The 31 property rows; row r (1-based) is element r - 1.
std::span<const RtfPropertyRow> RtfPropertyTable();

// The first row whose keyword equals the scanned one (letter case counts); null when none does.
const RtfKeywordRow* FindRtfKeyword(std::string_view keyword);
// Property row r (1-based); null outside 1..31.
const RtfPropertyRow* RtfProperty(int32_t row);

}  // namespace kw
