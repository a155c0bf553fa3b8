// Reads a chart object (type 14) from any bytes as its records are stored, then compiles its
// expressions (each to a block answering a number made of its text) and draws it twice, as a
// band prints it. Reading must end in a clean read error or a chart that prints.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "core/ReportFile.h"
#include "data/DataRoles.h"
#include "objects/CreateKwDrawObject.h"
#include "platform/gdi/ImageDC.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace {

// Every expression but the empty one compiles; its value is the text's length, so that columns
// get numbers and labels get text through the chart's own conversions.
class LengthCompiler : public kw::ExpressionCompiler {
 public:
  rt::Value ExpBlk(const std::string& text) override {
    if (text.empty()) return {};
    return rt::Value(rt::ConstBlock(rt::Value(static_cast<int32_t>(text.size()))));
  }
};

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libcairo\nleak:libfreetype\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzinput::TempPath("kwchart_fuzz_");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  kw::ReportFile file(path);
  kw::DrawObjectRef object = kw::CreateKwDrawObject(14, {0, 0}, {0, 0});
  if (!object) __builtin_trap();
  kw::ObjectReadArgs args{file, nullptr, 1.5, 1.5, 18, {}, {}, {}, 0};
  const bool read = rt::Sequence([&] { return object->ImportCfg(args, 0); },
                                 [](const rt::Value&) { return false; });
  if (read) {
    LengthCompiler compiler;
    rt::Sequence([&] { return object->InitExpressions(compiler, 0); },
                 [](const rt::Value&) { return false; });
    static auto dc = gdi::ImageDC::Create(200, 200);
    kw::FixedDrawDevice device(dc.get(), dc.get(), nullptr, 200);
    auto cache = kw::CreateGDICash();
    object->PrintInit();
    object->Print(device, 0, 0, true, 200, false, cache.get(), {});
    object->Print(device, 3, 5, true, 200, true, cache.get(), {});
    object->PrintEnd();
    kw::ResetGDICache(&device, cache.get());
  }
  object->Destroy();
  return 0;
}
