#include "data/AccessFunctions.h"

#include <array>
#include <memory>
#include <optional>

#include "core/KwState.h"
#include "data/DataRoles.h"
#include "data/ObjectRegistry.h"
#include "data/ReportState.h"
#include "data/kwVariable.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace kw {

namespace {

const rt::Value& Arg(rt::Args args, size_t i) {
  return i < args.size() ? args[i] : rt::NilValue();
}

// Reads a device flag by name: the device may be any class that offers the access (or a method
// of that name).
rt::Value DeviceFlag(const char* name) {
  const rt::Value& device = ReportState().device;
  if (!device.IsObject() || device.IsNullObject()) return rt::Value(true);
  rt::Symbol symbol(name);
  if (rt::IsAccess(device, symbol)) return rt::IVarGet(device, symbol);
  if (rt::IsMethod(device, symbol)) return rt::Send(device, symbol);
  return rt::IVarGet(device, symbol);  // raises the missing-access error
}

// A registration number or position from an expression; anything that cannot be one becomes 0,
// which every lookup refuses.
int64_t ToIndex(const rt::Value& v) {
  double d = v.AsDouble();
  return d >= 1 && d < 4294967296.0 ? static_cast<int64_t>(d) : 0;
}

rt::Value FnFieldGet(rt::Args args) {
  const rt::Value& area = Arg(args, 0);
  const rt::Value& pos = Arg(args, 1);
  if (!area.IsNumber() || !pos.IsNumber()) return rt::Value();
  return kwFieldGet(area.AsLong(), pos.AsLong());
}

rt::Value FnVarValue(rt::Args args) {
  if (!Arg(args, 0).IsNumber() || !Arg(args, 1).IsNumber())
    return rt::RaiseArgError("KWVARVALUE", args);
  return kwVarValue(ToIndex(Arg(args, 0)), ToIndex(Arg(args, 1)));
}

rt::Value FnDSGetField(rt::Args args) {
  if (!Arg(args, 0).IsNumber()) return rt::RaiseArgError("KWDSGETFIELD", args);
  return KWDSGetField(ToIndex(Arg(args, 0)), Arg(args, 1));
}

rt::Value FnGroupMembers(rt::Args args) {
  return GroupMembers(Arg(args, 0));
}
rt::Value FnInExport(rt::Args) {
  return InExport();
}
rt::Value FnInPreview(rt::Args) {
  return InPreview();
}
rt::Value FnInPrint(rt::Args) {
  return InPrint();
}
rt::Value FnPgNo(rt::Args) {
  return rt::Value(PgNo());
}
rt::Value FnPgCount(rt::Args) {
  return rt::Value(PgCount());
}
rt::Value FnKwEOF(rt::Args) {
  return rt::Value(KwEOF());
}
rt::Value FnKwSectionEOF(rt::Args) {
  return rt::Value(KwSectionEOF());
}

rt::Value FnNum2Str(rt::Args args) {
  if (!Arg(args, 0).IsNumber()) return rt::RaiseArgError("KWNUM2STR", args);
  return rt::Value(kwNum2Str(Arg(args, 0), Arg(args, 1), Arg(args, 2)));
}

}  // namespace

namespace {

// A read that may fail: the read raises for a bad position; here a failed read is simply NIL,
// whatever error block is installed, and the caller's work area is selected again on every path.
// The guarded region is spelled out rather than built from rt::Guarded's layers, and the area is
// selected only when it is not selected already.
[[gnu::noinline]] rt::Value GuardedFieldGet(rt::WorkAreaAccess* areas, int32_t area, int32_t pos) {
  const int previous = areas->Selected();
  auto read = [&]() -> rt::Value {
    rt::EvalDepthGuard depth;
    rt::ErrorBlockGuard trap(rt::TrapErrorBlock());
    try {
      if (area != previous || area <= 0) areas->Select(area);
      return areas->FieldGet(area, pos);
    } catch (rt::BreakException&) {
      return rt::Value();
    }
  };
  rt::Value result = read();
  areas->Select(previous);
  return result;
}

}  // namespace

rt::Value kwFieldGet(int32_t area, int32_t pos) {
  rt::WorkAreaAccess* areas = rt::GetWorkAreaAccess();
  if (!areas) return rt::Value();
  // Every field of every record: a column whose reading cannot fail needs neither the guarded
  // region nor the selection of its area, as nothing can raise and the caller's selection would
  // be back as it was.
  if (areas == &rdd::WorkAreas::Global()) [[likely]] {
    // The DBF layer's own areas, installed at start-up: their inline reads, without a virtual
    // call. The area and the column are looked up once, for the test and the read alike.
    rdd::WorkArea* wa = static_cast<rdd::WorkAreas*>(areas)->Get(area);
    if (wa && wa->PlainField(pos)) [[likely]]
      return wa->table().Value(static_cast<size_t>(pos - 1));
  } else if (areas->FieldReadCannotFail(area, pos)) {
    return areas->FieldGet(area, pos);
  }
  return GuardedFieldGet(areas, area, pos);
}

std::optional<PlainFieldRead> PlainFieldReadOf(const rt::Value& block) {
  if (!block.IsBlock() || !block.AsBlock()) return std::nullopt;
  const std::optional<rt::ConstantCall> call = rt::ConstantCallOf(*block.AsBlock());
  // The very function registered here, with the arguments it turns into a read; a call that it
  // answers NIL for without reading is left to the block.
  if (!call || call->fn != FnFieldGet || call->args.size() != 2 || !call->args[0].IsNumber() ||
      !call->args[1].IsNumber())
    return std::nullopt;
  return PlainFieldRead{static_cast<int32_t>(call->args[0].AsLong()),
                        static_cast<int32_t>(call->args[1].AsLong())};
}

rt::Value kwVarValue(int64_t section, int64_t pos) {
  // The entry is read in place: copying it would count a reference up and down on every read.
  const rt::Array& registered = RegisteredObjects();
  const rt::Value& entry =
      registered.IsNull() || section < 1 || static_cast<uint64_t>(section) > registered.Len()
          ? rt::NilValue()
          : registered.Items()[static_cast<size_t>(section - 1)];
  auto args = [&] {
    return std::array<rt::Value, 2>{rt::Value(static_cast<double>(section)),
                                    rt::Value(static_cast<double>(pos))};
  };
  // Every variable of every record comes here: the cast of the last section asked for is kept,
  // tied to that very object (a new object at the same address does not match its owner).
  static std::weak_ptr<rt::Object> lastObject;
  static const rt::Object* lastRaw = nullptr;
  static VariableScope* lastScope = nullptr;
  VariableScope* scope = nullptr;
  if (entry.IsObject()) {
    const rt::ObjectRef& object = entry.AsObject();
    if (lastScope && lastRaw == object.get() && !lastObject.owner_before(object) &&
        !object.owner_before(lastObject)) {
      scope = lastScope;
    } else {
      scope = dynamic_cast<VariableScope*>(object.get());
      lastObject = object;
      lastRaw = object.get();
      lastScope = scope;
    }
  }
  if (!scope) return rt::RaiseBoundError("KWVARVALUE", args());
  const auto& vars = scope->Variables();
  if (pos < 1 || static_cast<uint64_t>(pos) > vars.size() || !vars[pos - 1])
    return rt::RaiseBoundError("KWVARVALUE", args());
  return vars[static_cast<size_t>(pos - 1)]->uValue;
}

rt::Value KWDSGetField(int64_t object, const rt::Value& id) {
  rt::Value entry = RegisteredObject(object);
  if (!entry.IsObject() || entry.IsNullObject()) {
    rt::Value args[] = {rt::Value(static_cast<double>(object)), id};
    return rt::RaiseBoundError("KWDSGETFIELD", args);
  }
  if (auto* source = dynamic_cast<FieldSource*>(entry.AsObject().get()))
    return source->FieldGet(id);
  // Sources that are not C++ data sources (a host's or a sibling library's) answer by name.
  return rt::Send(entry, rt::Symbol("FIELDGET"), rt::Args(&id, 1));
}

rt::Value GroupMembers(const rt::Value& n) {
  const rt::Array& groups = GroupList();
  if (!n.IsNumber() || groups.IsNull()) return rt::Value(int32_t{0});
  double index = n.AsDouble();
  if (!(index >= 1) || index >= static_cast<double>(groups.Len()) + 1) return rt::Value(int32_t{0});
  const rt::Value& group = groups.Items()[static_cast<size_t>(index) - 1];
  return rt::IVarGet(group, rt::Symbol("NMEMBERS"));
}

rt::Value InExport() {
  return DeviceFlag("INEXPORT");
}

rt::Value InPreview() {
  return DeviceFlag("INPREVIEW");
}

rt::Value InPrint() {
  return DeviceFlag("INPRINT");
}

int32_t PgNo() {
  return ReportState().pageNo;
}

int32_t PgCount() {
  return ReportState().pageCount;
}

bool KwEOF() {
  return ReportState().reportEnd;
}

bool KwSectionEOF() {
  return ReportState().sectionEnd;
}

std::string kwNum2Str(const rt::Value& value, const rt::Value& width, const rt::Value& decimals) {
  std::optional<int> w, d;
  if (width.IsNumber()) w = width.AsLong();
  if (decimals.IsNumber()) d = decimals.AsLong();
  double n = value.AsDouble();
  bool negative = n < 0;
  rt::Value magnitude = value;
  if (negative && value.IsLong()) {
    magnitude = rt::Value(-static_cast<int64_t>(value.AsLong()));
  } else if (negative && value.FloatPtr()) {
    rt::Float f = *value.FloatPtr();  // keeps the width and decimals Str shows by default
    f.value = -f.value;
    magnitude = rt::Value(f);
  }
  std::string text = rt::Str(magnitude, w, d);
  // The number is right-aligned: its leading blanks become zeros, so every text of one width
  // has its digits in the same columns.
  for (char& c : text) {
    if (c != ' ') break;
    c = '0';
  }
  if (!negative) return "1" + text;
  const char sep = rt::DecimalSep();
  for (char& c : text)
    if (c != sep) c = static_cast<char>(105 - static_cast<unsigned char>(c));
  return "0" + text;
}

void RegisterAccessFunctions(rt::FunctionRegistry& registry) {
  registry.Register("kwFieldGet", FnFieldGet);
  registry.Register("kwVarValue", FnVarValue);
  registry.Register("KWDSGetField", FnDSGetField);
  registry.Register("GroupMembers", FnGroupMembers);
  registry.Register("InExport", FnInExport);
  registry.Register("InPreview", FnInPreview);
  registry.Register("InPrint", FnInPrint);
  registry.Register("PgNo", FnPgNo);
  registry.Register("PgCount", FnPgCount);
  registry.Register("KwEOF", FnKwEOF);
  registry.Register("KwSectionEOF", FnKwSectionEOF);
  registry.Register("kwNum2Str", FnNum2Str);
}

}  // namespace kw
