// The export library's side of the language hand-over: class "KWEXPORTLANGUAGE", made by the
// engine with the language library's module handle, through which the export library reads the
// same texts as the engine (its type box, its messages).
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Object.h"

namespace xp {

class ExportLanguage final : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  // Registers "KWEXPORTLANGUAGE" (by-name access to Handle and the method String).
  static void RegisterClass();

  // By-name construction: (nHandle), the handle of the language library's resource module; a
  // missing or non-numeric argument gives handle 0 (no texts).
  explicit ExportLanguage(rt::Args args);

  std::uintptr_t Handle() const { return handle_; }
  // Text `id` of the language library; "" when it has none (or there is no library).
  std::string String(int id) const;

 private:
  std::uintptr_t handle_ = 0;
};

}  // namespace xp
