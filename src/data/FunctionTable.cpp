#include "data/FunctionTable.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <utility>

#include "core/LanguageLibrary.h"
#include "core/kwIniFileSpec.h"
#include "data/FunctionLibraryApi.h"
#include "platform/rdd/FileNames.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ExitProcedures.h"
#include "platform/runtime/Text.h"

namespace kw {

namespace {

constexpr const char* kExitName = "AxitKwFunctionLibraries";
// Bounds on what one library may list, so a broken module cannot make start-up run away.
constexpr size_t kMaxSignatures = 4096;
constexpr size_t kMaxSignatureLength = 512;
// Functions of libraries that compiled expressions can call at once.
constexpr size_t kMaxLibraryFunctions = 256;

struct LibraryFunction {
  std::string name;  // as registered
  KwUserFunction fn = nullptr;
};

struct State {
  std::vector<std::string> list;
  std::vector<void*> modules;
  std::array<LibraryFunction, kMaxLibraryFunctions> slots;
  size_t usedSlots = 0;
};

State& Global() {
  static State state;
  return state;
}

rt::Value CallLibraryFunction(size_t slot, rt::Args args) {
  const LibraryFunction& f = Global().slots[slot];
  if (!f.fn) return rt::RaiseError(rt::MakeError(rt::EG_NOFUNC, f.name, {}, args));
  std::vector<KwValue> in(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const rt::Value& v = args[i];
    KwValue& k = in[i];
    k = KwValue{KW_VALUE_NIL, 0, 0, "", 0, 0};
    switch (v.type()) {
      case rt::Type::Nil:
        break;
      case rt::Type::Logical:
        k.kind = KW_VALUE_LOGICAL;
        k.logical = v.AsLogical() ? 1 : 0;
        break;
      case rt::Type::Long:
      case rt::Type::Float:
        k.kind = KW_VALUE_NUMBER;
        k.number = v.AsDouble();
        break;
      case rt::Type::String:
        k.kind = KW_VALUE_TEXT;
        k.text = v.AsString().data();
        k.length = v.AsString().size();
        break;
      case rt::Type::Date:
        k.kind = KW_VALUE_DATE;
        k.julian = v.AsDate().julian;
        break;
      default:
        return rt::RaiseArgError(rt::Upper(f.name), args);
    }
  }
  KwValue out{KW_VALUE_NIL, 0, 0, nullptr, 0, 0};
  if (f.fn(in.data(), static_cast<int>(in.size()), &out) != 0)
    return rt::RaiseArgError(rt::Upper(f.name), args);
  switch (out.kind) {
    case KW_VALUE_LOGICAL:
      return rt::Value(out.logical != 0);
    case KW_VALUE_NUMBER:
      return rt::Value(out.number);
    case KW_VALUE_TEXT:
      if (!out.text) return rt::Value(std::string());
      if (out.length > rt::kMaxStringLength)
        return rt::RaiseError(rt::MakeError(rt::EG_STROVERFLOW, rt::Upper(f.name), {}, args));
      return rt::Value(std::string(out.text, out.length));
    case KW_VALUE_DATE:
      return rt::Value(rt::Date{out.julian});
    default:
      return rt::Value();
  }
}

// The registry takes plain function pointers, so each library function gets a slot whose
// trampoline knows its number.
template <size_t I>
rt::Value Trampoline(rt::Args args) {
  return CallLibraryFunction(I, args);
}

template <size_t... I>
constexpr std::array<rt::NativeFunction, sizeof...(I)> MakeTrampolines(std::index_sequence<I...>) {
  return {&Trampoline<I>...};
}

constexpr auto kTrampolines = MakeTrampolines(std::make_index_sequence<kMaxLibraryFunctions>());

void RegisterLibraryFunction(void*, const char* name, KwUserFunction fn) {
  State& s = Global();
  if (!name || !fn || !*name || std::strlen(name) > kMaxSignatureLength) return;
  rt::FunctionRegistry& registry = rt::FunctionRegistry::Global();
  // The runtime's and the engine's functions stay what they are: a library only adds names.
  if (registry.Contains(name) || s.usedSlots == kMaxLibraryFunctions) return;
  s.slots[s.usedSlots] = LibraryFunction{name, fn};
  registry.Register(name, kTrampolines[s.usedSlots]);
  ++s.usedSlots;
}

// Copies a library's signature list; stops at the bounds. The entry point runs guarded: an
// error it raises, or an exception that leaves it, gives no signatures.
std::vector<std::string> ReadSignatures(KwFunctionListEntry entry) {
  std::vector<std::string> out;
  try {
    rt::Guarded(
        [&] {
          const char* const* list = entry();
          if (!list) return false;
          for (size_t i = 0; i < kMaxSignatures && list[i]; ++i)
            if (*list[i]) out.emplace_back(list[i], strnlen(list[i], kMaxSignatureLength));
          return true;
        },
        false, true);
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

// The module file of an entry: an absolute path as it is, any other name in the program's
// folder. A name that is not there is not loaded: handed to dlopen bare it would be searched for
// along the system's library path, and a module found anywhere on it would run at start-up.
std::string ModuleFile(const std::string& value) {
  std::string file = PlatformModuleName(value);
  if (file.empty()) return {};
  if (file.front() != '/') file = rt::WorkDir() + file;
  file = rdd::ResolveFileName(file);
  return rdd::FileExists(file) ? file : std::string();
}

void LoadLibrary(const std::string& value) {
  const std::string path = ModuleFile(value);
  if (path.empty()) return;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return;
  auto entry = reinterpret_cast<KwFunctionListEntry>(dlsym(module, "kwFunctionList"));
  if (!entry) {
    dlclose(module);
    return;
  }
  std::vector<std::string> signatures = ReadSignatures(entry);
  if (signatures.empty()) {
    dlclose(module);
    return;
  }
  State& s = Global();
  s.list.insert(s.list.end(), signatures.begin(), signatures.end());
  s.modules.push_back(module);
  if (auto reg = reinterpret_cast<KwRegisterFunctionsEntry>(dlsym(module, "kwRegisterFunctions"))) {
    try {
      rt::Guarded([&] { return reg(&RegisterLibraryFunction, nullptr), true; }, false, true);
    } catch (const std::exception&) {
      // Whatever it registered before failing stays callable; the rest is not there.
    }
  }
}

rt::Value FnSqlNoOp(rt::Args) {
  return rt::Value();
}

}  // namespace

const std::vector<std::string>& BuiltinFunctionSignatures() {
  static const std::vector<std::string> kBuiltins = {
      "Abs(n)",
      "AddressBlk(c,c,c,c,c,c)",
      "Alltrim(c)",
      "Asc(c)",
      "At(c,c)",
      "AtNoCase(c,c)",
      "AtLineNum(c,c)",
      "AtLineNoCase(c,c)",
      "CDOW(d)",
      "Ceiling(n)",
      "Chr(n)",
      "CMonth(d)",
      "Cosine(n)",
      "Cotangent(n)",
      "CTOD(c)",
      "Day(d)",
      "Descend(c)",
      "DOW(d)",
      "DTOC(d)",
      "DTOS(d)",
      "ElapsedTime(c,c)",
      "Empty(x)",
      "GroupMembers(n)",
      "HardCR(c)",
      "HoursBetween(d,c,d,c)",
      "iif(l,x,x)",
      "InExport()",
      "InPreview()",
      "InPrint()",
      "Integer(n)",
      "IsAlpha(c)",
      "IsBetween(n,n,n)",
      "IsDigit(c)",
      "IsLower(c)",
      "IsUpper(c)",
      "Left(c,n)",
      "Len(c)",
      "Log(n)",
      "Lower(c)",
      "LTrim(c)",
      "Max(nd,nd)",
      "MakeDate(n,n,n)",
      "MakeTime(n,n,n)",
      "MemoLine(c,n,n,n,l)",
      "MemoTran(c,c,c)",
      "Min(nd,nd)",
      "MLCount(c,n,n,l)",
      "Modulus(n,n)",
      "MinutesBetween(d,c,d,c)",
      "Month(d)",
      "Num2CDOW(n)",
      "Num2CMonth(n)",
      "NumTrim(n)",
      "OccursIn(c,c)",
      "Pad(cdn,n,c)",
      "Padc(cdn,n,c)",
      "Padl(cdn,n,c)",
      "Padr(cdn,n,c)",
      "Power(n,n)",
      "PgCount()",
      "PgNo()",
      "Properize(c)",
      "Rand(n)",
      "RAt(c,c)",
      "Replicate(c,n)",
      "Right(c,n)",
      "Round(n,n)",
      "KwEOF()",
      "KwSectionEOF()",
      "KwSQLCol(n)",
      "Sec2Days(n)",
      "Sine(n)",
      "Space(n)",
      "SqRt(n)",
      "SQLTimeStamp2Date(cTimeStamp)",
      "Str(n,n,n)",
      "StrTran(c,c,c,n,n)",
      "Stuff(c,n,n,c)",
      "SubStr(c,n,n)",
      "Tangent(n)",
      "Time()",
      "Today()",
      "Trim(c)",
      "Upper(c)",
      "Val(c)",
      "ValType(x)",
      "Year(d)",
  };
  return kBuiltins;
}

const std::vector<std::string>& FunctionList() {
  return Global().list;
}

void _InitKwFunctionArray() {
  Global().list = BuiltinFunctionSignatures();
}

void InitKwFunctionLibraries() {
  _InitKwFunctionArray();
  rt::RegisterExit(kExitName, [] { AxitKwFunctionLibraries(); });
  for (const auto& [key, value] : kwIniFileSpec::Engine().GetSection("FunctionLibs")) {
    (void)key;
    if (!value.empty()) LoadLibrary(value);
  }
}

void AxitKwFunctionLibraries() {
  State& s = Global();
  // The names go before the modules: a registered trampoline must never reach freed code.
  rt::FunctionRegistry& registry = rt::FunctionRegistry::Global();
  for (size_t i = 0; i < s.usedSlots; ++i) {
    // A name registered anew since belongs to someone else now and stays.
    if (registry.Find(s.slots[i].name) == kTrampolines[i]) registry.Unregister(s.slots[i].name);
    s.slots[i] = LibraryFunction{};
  }
  s.usedSlots = 0;
  for (void* module : s.modules) dlclose(module);
  s.modules.clear();
}

size_t FunctionLibraryCount() {
  return Global().modules.size();
}

void RegisterSqlTypeFunctions(rt::FunctionRegistry& registry) {
  for (const char* name : {"SQLBIT", "SQLC", "SQLD", "SQLLI", "SQLR4", "SQLR8", "SQLSI", "SQLTS"})
    registry.Register(name, FnSqlNoOp);
}

}  // namespace kw
