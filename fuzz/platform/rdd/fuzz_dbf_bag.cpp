// Opens a table together with its memo file and its production index, all three from the input:
// the first byte picks the driver, then come a 4-byte length and the table, a 4-byte length and
// the memo file, and the rest is the index. Every record is read in every order, forward and
// back, with seeks; nothing may crash, hang or allocate without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "platform/rdd/MemoFile.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/RuntimeFunctions.h"

namespace {

std::string_view Take(std::string_view& in) {
  if (in.size() < 4) {
    in = {};
    return {};
  }
  uint32_t n = static_cast<uint8_t>(in[0]) | static_cast<uint8_t>(in[1]) << 8 |
               static_cast<uint8_t>(in[2]) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(in[3])) << 24;
  in.remove_prefix(4);
  if (n > in.size()) n = static_cast<uint32_t>(in.size());
  std::string_view part = in.substr(0, n);
  in.remove_prefix(n);
  return part;
}

bool Write(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0;
}

// Reads every record in every order, forward and back, and seeks.
void Walk(rdd::WorkArea& wa, const std::string& extraBag) {
  if (!extraBag.empty()) (void)wa.OrdListAdd(extraBag);
  const int orders = wa.OrderCount();
  for (int o = 0; o <= orders && o < 8; ++o) {
    if (!wa.OrdSetFocus(o).ok()) continue;
    int steps = 0;
    for ((void)wa.GoTop(); !wa.Eof() && steps < 200; (void)wa.Skip(1), ++steps) {
      for (int f = 1; f <= wa.FCount(); ++f) {
        rt::Value v;
        (void)wa.FieldGet(f, v);
      }
    }
    for ((void)wa.GoBottom(); !wa.Bof() && steps < 400; (void)wa.Skip(-1), ++steps) {
    }
    (void)wa.Seek(rt::Value("A"), true);
    (void)wa.Seek(rt::Value(1.5), false);
    (void)wa.Goto(2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto& reg = rt::FunctionRegistry::Global();
  rt::RegisterRuntimeFunctions(reg);
  // Key expressions come from the index: Type() of text that names itself recurses along a tree
  // whose paths are bounded but whose number is not, which would only time the target out.
  reg.Unregister("Type");
  rdd::WorkAreas::Install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string dir = fuzzinput::TempFolder("fuzzbag");
  static const rdd::Driver kDrivers[] = {rdd::Driver::Cdx, rdd::Driver::Mdx, rdd::Driver::Ntx};
  const rdd::Driver driver = kDrivers[data[0] % 3];
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view dbf = Take(in);
  const std::string_view memo = Take(in);
  const std::string base = dir + "/T";
  const std::string bag = base + std::string(rdd::BagExtension(rdd::IndexKindOf(driver)));
  if (!Write(base + ".DBF", dbf) ||
      !Write(base + rdd::MemoFile::Extension(rdd::MemoKindOf(driver)), memo) || !Write(bag, in))
    return 0;

  rdd::WorkAreas& areas = rdd::WorkAreas::Global();
  int n = 0;
  // Key and FOR expressions come from the index: their run-time errors break to this region, as
  // they do to the guarded regions the engine opens and reads tables in.
  rt::Guarded(
      [&] {
        if (areas.Open(1, rdd::DriverName(driver), base + ".DBF", "T", true, true, &n).ok())
          Walk(*areas.Get(n), driver == rdd::Driver::Ntx ? bag : std::string());
        return true;
      },
      false, true);
  if (n == 0) return 0;
  areas.Close(n);
  return 0;
}
