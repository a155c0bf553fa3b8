// The description of one column of a DBF table.
#pragma once

#include <cstdint>
#include <string>

namespace rdd {

struct DbfField {
  std::string name;     // upper case as stored, at most 10 characters
  char type = 'C';      // C N F D L M, and the FoxPro types I Y B T G V (others read as raw text)
  uint16_t length = 0;  // bytes in the record
  uint8_t decimals = 0;
  uint32_t offset = 0;  // offset in the record, the deletion flag being byte 0
  uint8_t flags = 0;    // FoxPro column flags: 0x01 system, 0x02 nullable, 0x04 binary
  int nullBit = -1;     // bit in the _NullFlags column telling "null", -1 when none
  int varBit = -1;      // bit telling "shorter than the column" for V columns, -1 when none

  bool IsMemo() const { return type == 'M' || type == 'G' || type == 'P' || binaryMemo; }
  bool binaryMemo = false;  // a dBase 'B' column: binary data in the memo file
};

// What DbCreate takes for each column: name, type letter, length, decimals.
struct FieldDef {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

}  // namespace rdd
