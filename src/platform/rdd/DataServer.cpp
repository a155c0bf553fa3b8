/*
 * Exposes one work area to the runtime as an object whose moves, state queries and field access
 * run the selected-area functions of Db.h. Such a call first asks Used(), answers a fixed value if
 * the area is gone, and otherwise goes through InArea, which makes area_ the selected area just
 * for that call. Describe maps the runtime's names and loosely typed arguments onto the C++
 * methods. The opening constructor sets area_ and owns_, Attach sets area_ alone, and Close uses
 * owns_ to decide whether the area itself is closed.
 */
#include "platform/rdd/DataServer.h"

#include "platform/rdd/Db.h"
#include "platform/rdd/FileSpec.h"
#include "platform/rdd/WorkAreas.h"
#include "platform/runtime/Text.h"

namespace rdd {

namespace {

// The result of fn is computed while the guard still holds the area; the guard's destructor runs
// after that, also when fn throws. Callers test Used() first, so area 0 never gets here.
template <class Fn>
auto InArea(int area, Fn fn) {
  SelectGuard guard(WorkAreas::Global(), area);
  return fn();
}

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> DataServer& { return static_cast<DataServer&>(o); };
  auto arg = [](rt::Args a, size_t i) -> const rt::Value& {
    return i < a.size() ? a[i] : rt::NilValue();
  };
  c.Access("Alias", [self](rt::Object& o) { return rt::Value(self(o).Alias()); })
      .Access("Used", [self](rt::Object& o) { return rt::Value(self(o).Used()); })
      .Access("EOF", [self](rt::Object& o) { return rt::Value(self(o).Eof()); })
      .Access("BOF", [self](rt::Object& o) { return rt::Value(self(o).Bof()); })
      .Access("RecNo", [self](rt::Object& o) { return rt::Value(int64_t{self(o).RecNo()}); })
      .Access("RecCount", [self](rt::Object& o) { return rt::Value(int64_t{self(o).RecCount()}); })
      .Access("FCount", [self](rt::Object& o) { return rt::Value(int32_t{self(o).FCount()}); })
      .Method("GoTop", [self](rt::Object& o, rt::Args) { return rt::Value(self(o).GoTop()); })
      .Method("GoBottom", [self](rt::Object& o, rt::Args) { return rt::Value(self(o).GoBottom()); })
      .Method("Skip",
              [self, arg](rt::Object& o, rt::Args a) {
                // Anything but a number means one record forward: Skip() passes 1, Skip(-3) passes
                // -3, and Skip(0) passes the 0 on.
                const rt::Value& n = arg(a, 0);
                return rt::Value(self(o).Skip(n.IsNumber() ? n.AsLong() : 1));
              })
      .Method("GoTo",
              [self, arg](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GoTo(arg(a, 0).AsLong()));
              })
      .Method("Seek",
              [self, arg](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).Seek(arg(a, 0), arg(a, 1).AsLogical()));
              })
      .Method("FieldGet",
              [self, arg](rt::Object& o, rt::Args a) { return self(o).FieldGet(arg(a, 0)); })
      .Method("FieldPut",
              [self, arg](rt::Object& o, rt::Args a) {
                self(o).FieldPut(arg(a, 0), arg(a, 1));
                return arg(a, 1);
              })
      .Method("FieldPos",
              [self, arg](rt::Object& o, rt::Args a) {
                return rt::Value(int32_t{self(o).FieldPos(arg(a, 0).AsString())});
              })
      .Method("Close", [self](rt::Object& o, rt::Args) {
        self(o).Close();
        return rt::Value(true);
      });
}

}  // namespace

RT_DEFINE_CLASS(DataServer, rt::Object, "DataServer", Describe)

DataServer::DataServer(rt::Args args) {
  auto arg = [&](size_t i) -> const rt::Value& {
    return i < args.size() ? args[i] : rt::NilValue();
  };
  bool shared = arg(1).IsLogical() ? arg(1).AsLogical() : true;
  bool readOnly = arg(2).IsLogical() ? arg(2).AsLogical() : true;
  WorkAreas& areas = WorkAreas::Global();
  // DbUseArea leaves the new area selected, so the caller's selection is kept here and put back at
  // the end, after a failed open too.
  int previous = areas.Selected();
  // The table's name is the alias unless another area has it; then NAME_2, NAME_3, ...
  FileSpec spec(arg(0).AsString());
  std::string base = rt::Upper(spec.FileName());
  std::string alias = base;
  // AreaOfAlias answers 0 for a free alias. With CUST and CUST_2 taken, n = 2 is refused and n = 3
  // yields CUST_3.
  for (int n = 2; areas.AreaOfAlias(alias) != 0; ++n) alias = base + "_" + std::to_string(n);
  if (DbUseArea(true, arg(3).AsString(), arg(0).AsString(), alias, shared, readOnly)) {
    // This must come before the selection is restored: right after the open, the selected area is
    // the new one.
    area_ = areas.Selected();
    owns_ = true;
  }
  areas.Select(previous);
}

DataServer::~DataServer() {
  Close();
}

std::shared_ptr<DataServer> DataServer::Attach(int area) {
  auto s = std::make_shared<DataServer>();
  // owns_ stays false, which is what makes Close leave the area open. A number without an open
  // table becomes 0, an unused server.
  s->area_ = WorkAreas::Global().Get(area) ? area : 0;
  return s;
}

bool DataServer::Used() const {
  // Asked afresh on each call, because the area may have been closed elsewhere, for example by
  // DbCloseAll, while area_ still holds its number.
  return area_ != 0 && WorkAreas::Global().Get(area_) != nullptr;
}

std::string DataServer::Alias() const {
  return Used() ? WorkAreas::Global().Get(area_)->alias() : std::string();
}

bool DataServer::GoTop() {
  return Used() && InArea(area_, [] { return DbGoTop(); });
}
bool DataServer::GoBottom() {
  return Used() && InArea(area_, [] { return DbGoBottom(); });
}
bool DataServer::Skip(int64_t n) {
  return Used() && InArea(area_, [n] { return DbSkip(n); });
}
bool DataServer::GoTo(int64_t r) {
  return Used() && InArea(area_, [r] { return DbGoto(r); });
}
bool DataServer::Seek(const rt::Value& key, bool soft) {
  return Used() && InArea(area_, [&] { return DbSeek(key, soft); });
}
bool DataServer::Eof() const {
  // The rdd:: prefix is needed here and below, since a plain Eof() inside the member would find
  // DataServer::Eof instead of the work-area function.
  return !Used() || InArea(area_, [] { return rdd::Eof(); });
}
bool DataServer::Bof() const {
  return !Used() || InArea(area_, [] { return rdd::Bof(); });
}
uint32_t DataServer::RecNo() const {
  return Used() ? InArea(area_, [] { return rdd::RecNo(); }) : 0;
}
uint32_t DataServer::RecCount() const {
  return Used() ? InArea(area_, [] { return rdd::RecCount(); }) : 0;
}
int DataServer::FCount() const {
  return Used() ? InArea(area_, [] { return rdd::FCount(); }) : 0;
}
int DataServer::FieldPos(std::string_view name) const {
  return Used() ? InArea(area_, [name] { return rdd::FieldPos(name); }) : 0;
}

rt::Value DataServer::FieldGet(const rt::Value& field) const {
  if (!Used()) return {};
  return InArea(area_, [&] {
    int pos = field.IsString() ? rdd::FieldPos(field.AsString()) : field.AsLong();
    return rdd::FieldGet(pos);
  });
}

bool DataServer::FieldPut(const rt::Value& field, const rt::Value& v) {
  if (!Used()) return false;
  return InArea(area_, [&] {
    int pos = field.IsString() ? rdd::FieldPos(field.AsString()) : field.AsLong();
    return rdd::FieldPut(pos, v);
  });
}

std::vector<std::shared_ptr<FieldSpec>> DataServer::Fields() const {
  std::vector<std::shared_ptr<FieldSpec>> out;
  if (!Used()) return out;
  for (const DbfField& f : WorkAreas::Global().Get(area_)->table().fields())
    out.push_back(std::make_shared<FieldSpec>(f));
  return out;
}

void DataServer::Close() {
  // Used() keeps an area already closed elsewhere from being closed again. Clearing both members
  // afterwards makes a second Close, such as the destructor's, do nothing.
  if (owns_ && Used()) WorkAreas::Global().Close(area_);
  area_ = 0;
  owns_ = false;
}

void RegisterSystemClasses() {
  FileSpec::StaticClass();
  FieldSpec::StaticClass();
  DataServer::StaticClass();
}

}  // namespace rdd
