// Feeds arbitrary pictures, texts and values through Transform, its reverse, Val and the date
// readers: none of them may crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/runtime/Format.h"
#include "platform/runtime/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  // Header: a double, a selector byte and a separator byte; the rest splits at the first NUL
  // into a picture and a text.
  double d;
  std::memcpy(&d, data, sizeof d);
  uint8_t kind = data[8];
  uint8_t sep = data[9];
  std::string_view rest(reinterpret_cast<const char*>(data + 10), size - 10);
  size_t cut = rest.find('\0');
  std::string_view picture = rest.substr(0, cut);
  std::string_view text = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);

  rt::SettingsGuard guard;
  rt::SetDecimalSep(sep & 1 ? ',' : '.');
  rt::SetThousandSep(sep & 1 ? '.' : ',');
  rt::SetCentury(sep & 2);
  if (sep & 4) rt::SetDateFormat(picture.substr(0, 12));

  rt::Value v;
  switch (kind % 6) {
    case 0:
      v = rt::Value(d);
      break;
    case 1:
      // Only doubles within the 64-bit range convert; the low 32 bits make the LONG.
      v = rt::Value(static_cast<int32_t>(
          d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) & 0xFFFFFFFF : 0));
      break;
    case 2:
      v = rt::Value(text);
      break;
    case 3:
      v = rt::Value(rt::Date{static_cast<int32_t>(kind) * 40000});
      break;
    case 4:
      v = rt::Value(static_cast<bool>(kind & 8));
      break;
    default:
      break;
  }
  std::string shown = rt::Transform(v, picture);
  rt::Unformat(shown, picture, "NDLCU"[kind % 5]);
  rt::Unformat(text, picture, "NDLCU"[(kind / 5) % 5]);
  rt::Val(text);
  rt::CToD(text);
  rt::ParseDate(text, picture);
  rt::SToD(text);
  rt::Str(v, static_cast<int>(kind) - 100, static_cast<int>(sep) - 100);
  rt::StrZero(v, static_cast<int>(sep));
  rt::Round(v, static_cast<int>(static_cast<int8_t>(sep)));
  return 0;
}
