// Feeds arbitrary bytes to the device block reader and to a device importing them: neither may
// crash, read past the data or leave the stream before the block's end.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/DeviceBlock.h"
#include "engine/PtrDevice.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(bytes);
    kw::DeviceBlockRead r = kw::ReadDeviceBlock(in);
    if (r.ok && r.block.HasPrinter()) {
      // What was taken must write back and read the same.
      const std::vector<uint8_t> again = r.block.Serialize();
      std::istringstream in2(std::string(again.begin(), again.end()));
      kw::DeviceBlockRead r2 = kw::ReadDeviceBlock(in2);
      if (!r2.ok || !(*r2.block.devNames == *r.block.devNames)) __builtin_trap();
    }
  }
  static gdi::PrinterCatalogue catalogue(nullptr);  // the PDF printer alone
  kw::PtrDevice::Services services;
  services.catalogue = &catalogue;
  kw::PtrDevice device(nullptr, nullptr, services);
  // Errors of damaged blocks are reported through the error block; here they just return.
  rt::ErrorBlockGuard quiet(rt::MakeBlock([](rt::Args) { return rt::Value(); }));
  std::istringstream in(bytes);
  device.ImportCfg(in);
  (void)device.LogPrintAreaLength();
  (void)device.PaperWidthInches();
  return 0;
}
