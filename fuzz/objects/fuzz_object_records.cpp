// Reads an object of the type the first byte picks from the rest of the input, taken as the
// object's records, then prepares, measures and draws it. Reading must end in a clean read
// error or an object that prints.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/ReportFile.h"
#include "objects/CreateKwDrawObject.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kwobj_fuzz_" + std::to_string(getpid())))
          .string();
  static const int kTypes[] = {1, 3, 5, 6, 7};
  const int type = kTypes[data[0] % 5];
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  kw::ReportFile file(path);
  kw::DrawObjectRef object = kw::CreateKwDrawObject(type, {0, 0}, {0, 0});
  kw::ObjectReadArgs args{file, nullptr, 1.5, 1.5, 18, {}, {}, {}, 0};
  const bool read = rt::Sequence([&] { return object->ImportCfg(args, 0); },
                                 [](const rt::Value&) { return false; });
  if (read) {
    static auto dc = gdi::CreateInfoDC(96, 4000, 4000);
    kw::FixedDrawDevice device(dc.get(), dc.get(), nullptr, 800);
    auto cache = kw::CreateGDICash();
    object->PrintInit();
    object->Print(device, 0, 0, false, 1000, false, cache.get(), {});
    object->Print(device, 3, 5, true, 1000, false, cache.get(), {});
    kw::ResetGDICache(&device, cache.get());
  }
  object->Destroy();
  return 0;
}
