// Reads a field of the type the first byte picks from the rest of the input, framed into records
// at newlines (the first two bytes of each its version), then prints it page after page with
// its value made of the record bytes, so that growing fields carry their text over. Reading must
// end in a clean read error or a field that prints, and a text that goes on must end.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "core/ReportFile.h"
#include "objects/KwCrossTabField.h"
#include "objects/kwField.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = fuzzinput::TempPath("kwfield_fuzz_");
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzinput::WriteFile(path, fuzzinput::FrameRecords(bytes));
  std::unique_ptr<kw::kwField> field;
  switch (data[0] % 4) {
    case 0:
      field = std::make_unique<kw::kwField>();
      break;
    case 1:
      field = std::make_unique<kw::kwFixedField>();
      break;
    case 2:
      field = std::make_unique<kw::kwRowField>();
      break;
    default:
      field = std::make_unique<kw::kwTagField>();
      break;
  }
  kw::ReportFile file(path);
  kw::ObjectReadArgs args{file, nullptr, 1.5, 1.5, 18, {}, {}, {}, 0};
  const bool read = rt::Sequence([&] { return field->ImportCfg(args, 0); },
                                 [](const rt::Value&) { return false; });
  if (!read) return 0;
  static auto dc = gdi::CreateInfoDC(96, 4000, 4000);
  kw::FixedDrawDevice device(dc.get(), dc.get(), nullptr, 800);
  auto cache = kw::CreateGDICash();
  field->EXPBLK = rt::Value(rt::ConstBlock(rt::Value(bytes)));
  field->PrintInit();
  field->Ok2Print();
  field->Print(device, 0, 0, false, 1000, false, cache.get(), {});
  // Every page prints at least one line, so the pages are bounded by the text's length.
  const int32_t bottom = field->AbsBottom() + 40;
  int32_t result = field->Print(device, 3, 5, true, bottom, false, cache.get(), {});
  for (size_t page = 0; result < 0; ++page) {
    if (page > bytes.size() + 1) __builtin_trap();
    result = field->Print(device, 3, 5, true, bottom, true, cache.get(), {});
  }
  return 0;
}
