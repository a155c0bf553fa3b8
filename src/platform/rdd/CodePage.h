// Text of tables marked with a DOS code page. The engine's text is Windows-1252; a table whose
// header marks a DOS code page (437, 850, 860, 861, 863, 865) holds its text in that page, and
// its text is converted on the way in and out. Tables marked otherwise, or not at all, keep
// their bytes as they are.
#pragma once

#include <cstdint>
#include <string>

namespace rdd {

class DosCodePage {
 public:
  // The DOS code page a header's mark (byte 29) names, or nullptr for Windows code pages,
  // unmarked tables and pages not listed above.
  static const DosCodePage* FromMark(uint8_t mark);

  int number() const { return number_; }
  // Table bytes to engine text in place: characters Windows-1252 lacks become '?'.
  void ToEngine(std::string& text) const;
  // Engine text to table bytes in place: characters the DOS page lacks become '?'.
  void FromEngine(std::string& text) const;

 private:
  DosCodePage(int number, const unsigned char* toAnsi);

  int number_;
  char toEngine_[256];
  char fromEngine_[256];
};

}  // namespace rdd
