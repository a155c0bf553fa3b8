// The work-area functions as expressions call them by name.
#include "platform/rdd/DataServer.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Settings.h"

namespace rdd {

namespace {

const rt::Value& Arg(rt::Args args, size_t i) {
  return i < args.size() ? args[i] : rt::NilValue();
}
// A missing, NIL or non-numeric argument yields dflt, so a wrong type is not an error here. With
// the default of 0, DBGOTO("x") becomes DbGoto(0).
int IntArg(rt::Args args, size_t i, int dflt = 0) {
  const rt::Value& v = Arg(args, i);
  return v.IsNumber() ? v.AsLong() : dflt;
}
rt::Value Long(int64_t n) {
  return rt::Value(n);
}

}  // namespace

// Binds each name to a lambda that takes its arguments through Arg and IntArg. Because Arg answers
// NIL past the end of the list, no lambda checks the argument count, and surplus arguments are
// ignored.
void RegisterWorkAreaFunctions(rt::FunctionRegistry& r) {
  r.Register("DELETED", [](rt::Args) { return rt::Value(Deleted()); });
  r.Register("RECNO", [](rt::Args) { return Long(RecNo()); });
  r.Register("RECCOUNT", [](rt::Args) { return Long(RecCount()); });
  r.Register("LASTREC", [](rt::Args) { return Long(LastRec()); });
  r.Register("EOF", [](rt::Args) { return rt::Value(Eof()); });
  r.Register("BOF", [](rt::Args) { return rt::Value(Bof()); });
  r.Register("FOUND", [](rt::Args) { return rt::Value(Found()); });
  r.Register("FCOUNT", [](rt::Args) { return Long(FCount()); });
  r.Register("ALIAS", [](rt::Args a) { return rt::Value(Alias(IntArg(a, 0))); });
  r.Register("USED", [](rt::Args) { return rt::Value(WorkAreas::Global().Current() != nullptr); });
  r.Register("FIELDGET", [](rt::Args a) { return FieldGet(IntArg(a, 0)); });
  // Answers the value that was passed in, not what the field holds afterwards. Without a second
  // argument, NIL is both written and returned.
  r.Register("FIELDPUT", [](rt::Args a) {
    FieldPut(IntArg(a, 0), Arg(a, 1));
    return Arg(a, 1);
  });
  r.Register("FIELDPOS", [](rt::Args a) { return Long(FieldPos(Arg(a, 0).AsString())); });
  r.Register("FIELDNAME", [](rt::Args a) { return rt::Value(FieldName(IntArg(a, 0))); });
  // Only a string is looked up as an alias; a missing argument or one of another type ends in the
  // Select() call without arguments.
  r.Register("SELECT", [](rt::Args a) {
    const rt::Value& v = Arg(a, 0);
    if (v.IsString()) return Long(Select(v.AsString()));
    return Long(Select());
  });
  r.Register("DBSEEK", [](rt::Args a) {
    // Only a logical second argument overrides the global soft-seek setting, so an explicit false
    // forces an exact seek even while the setting is on.
    bool soft = Arg(a, 1).IsLogical() ? Arg(a, 1).AsLogical() : rt::SoftSeek();
    return rt::Value(DbSeek(Arg(a, 0), soft));
  });
  r.Register("DBGOTO", [](rt::Args a) { return rt::Value(DbGoto(IntArg(a, 0))); });
  r.Register("DBGOTOP", [](rt::Args) { return rt::Value(DbGoTop()); });
  r.Register("DBGOBOTTOM", [](rt::Args) { return rt::Value(DbGoBottom()); });
  // DBSKIP() moves one record forward, whereas DBSKIP(0) keeps its zero, because the default
  // replaces only non-numbers.
  r.Register("DBSKIP", [](rt::Args a) { return rt::Value(DbSkip(IntArg(a, 0, 1))); });
  r.Register("INDEXORD", [](rt::Args) { return Long(IndexOrd()); });
  r.Register("ORDKEY", [](rt::Args a) { return rt::Value(OrdKey(IntArg(a, 0))); });
  r.Register("ORDNAME", [](rt::Args a) { return rt::Value(OrdName(IntArg(a, 0))); });
  r.Register("DBFILTER", [](rt::Args) { return rt::Value(DbFilter()); });
  r.Register("DBRELATION", [](rt::Args a) { return rt::Value(DbRelation(IntArg(a, 0, 1))); });
  r.Register("DBRSELECT", [](rt::Args a) { return Long(DbRSelect(IntArg(a, 0, 1))); });
}

void InstallWorkAreaLayer() {
  WorkAreas::Install();
  RegisterWorkAreaFunctions(rt::FunctionRegistry::Global());
  RegisterSystemClasses();
}

}  // namespace rdd
