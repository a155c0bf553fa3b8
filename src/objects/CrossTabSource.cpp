/*
 * Reads and drives a cross-tab source by member name, checking that the member exists before
 * touching it. Get and Call answer NIL for a missing member, and the typed methods turn NIL or a
 * value of the wrong type into 0, an empty text or false.
 */
#include "objects/CrossTabSource.h"

#include "data/ObjectRegistry.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Object.h"

namespace kw {

rt::Value CrossTabSource::Get(const char* name) const {
  const rt::Symbol sym(name);
  if (!rt::IsAccess(source_, sym)) return {};
  return rt::IVarGet(source_, sym);
}

rt::Value CrossTabSource::Call(const char* name, rt::Args args) const {
  const rt::Symbol sym(name);
  if (!rt::IsMethod(source_, sym)) return {};
  return rt::Send(source_, sym, args);
}

int32_t CrossTabSource::TranslateColumnRecord(int32_t id) const {
  const rt::Value arg[] = {rt::Value(id)};
  const rt::Value v = Call("TranslateColumnRecord", rt::Args(arg, 1));
  return v.IsNumber() ? v.AsLong() : 0;
}

// A source without an assignable NCOLREC is left as it is, and the caller is not told.
void CrossTabSource::SetColumnRecord(int32_t position) const {
  const rt::Symbol sym("NCOLREC");
  if (rt::IsAssign(source_, sym)) rt::IVarPut(source_, sym, rt::Value(position));
}

std::string CrossTabSource::SumText() const {
  const rt::Value v = Call("_GetSumText", rt::Args());
  return v.IsString() ? v.AsString() : std::string();
}

int32_t CrossTabSource::SumFunction() const {
  const rt::Value v = Get("NSUMFUNCTION");
  return v.IsNumber() ? v.AsLong() : 0;
}

std::string CrossTabSource::SumPicture() const {
  const rt::Value v = Get("CSUMPICTURE");
  return v.IsString() ? v.AsString() : std::string();
}

std::string CrossTabSource::RowAlias() const {
  const rt::Value v = Get("CROWALIAS");
  return v.IsString() ? v.AsString() : std::string();
}

bool CrossTabSource::Summary() const {
  const rt::Value v = Get("LSUMMARY");
  return v.IsLogical() && v.AsLogical();
}

// Searches the registry for the very same object, not an equal one. Numbers start at 1, so the
// third registered object answers 3 and 0 is free to mean not found.
uint32_t CrossTabSource::RegistryNumber() const {
  if (!source_.IsObject() || !source_.AsObject()) return 0;
  const rt::Object* target = source_.AsObject().get();
  const size_t count = RegisteredObjectCount();
  for (size_t i = 1; i <= count; ++i) {
    const rt::Value v = RegisteredObject(static_cast<int64_t>(i));
    if (v.IsObject() && v.AsObject().get() == target) return static_cast<uint32_t>(i);
  }
  return 0;
}

rt::Value CrossTabSource::Aggregate(int32_t function, const rt::Value& field, int32_t column,
                                    const std::string& row, bool* called) {
  // The order must match the NSUMFUNCTION numbers, because the number less one is the index: 5
  // picks kNames[4], _CTSum.
  static const char* const kNames[] = {"_CTAverage", "_CTCount", "_CTMaximum", "_CTMinimum",
                                       "_CTSum"};
  if (called) *called = false;
  if (function < 1 || function > 5) return {};
  rt::NativeFunction fn = rt::FunctionRegistry::Global().Find(kNames[function - 1]);
  if (!fn) return {};
  // Set once the function is found, so a caller can tell a NIL computed by the function from a NIL
  // meaning that none ran.
  if (called) *called = true;
  const rt::Value args[] = {field, rt::Value(column), rt::Value(row)};
  return fn(rt::Args(args, 3));
}

}  // namespace kw
