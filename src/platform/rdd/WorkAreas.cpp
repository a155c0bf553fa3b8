/*
 * Keeps the open tables in a vector indexed by area number and routes field access by area to
 * them. Open settles driver, area, path and alias before it closes whatever the target area held,
 * and only then creates the new table; it does not change the selected area. Close first drops
 * relations that point into the area, since other areas refer to it by number. Aliases are stored
 * in upper case and compared exactly, so lookups pass through the same normalising. Field errors
 * are raised as runtime errors, while Open reports through Status.
 */
#include "platform/rdd/WorkAreas.h"

#include "platform/rdd/FileNames.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MacroCompiler.h"
#include "platform/runtime/Text.h"

namespace rdd {

namespace {

// The alias xBase gives a table opened without one: its base name, upper case.
std::string DefaultAlias(const std::string& path) {
  // Only the last extension goes: "/data/cust.old.dbf" gives "CUST.OLD". A leading dot is kept, so
  // ".dbf" does not shrink to an empty alias.
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return rt::Upper(base);
}

std::string TrimAlias(std::string_view alias) {
  size_t b = 0, e = alias.size();
  while (b < e && alias[b] == ' ') ++b;
  while (e > b && alias[e - 1] == ' ') --e;
  return rt::Upper(alias.substr(b, e - b));
}

}  // namespace

void WorkAreas::Install() {
  rt::SetWorkAreaAccess(&Global());
}

// One empty slot stands for area 0, so that an index equals its area number from the start.
WorkAreas::WorkAreas() : areas_(1) {}

WorkAreas::~WorkAreas() {
  // Detaches only if this instance is the installed one, and does so before the tables close, so
  // the runtime no longer reaches an object being torn down.
  if (rt::GetWorkAreaAccess() == this) rt::SetWorkAreaAccess(nullptr);
  CloseAll();
}

// A number out of range leaves the selection as it was. The answer is the area selected before the
// call, which SelectGuard keeps for its destructor.
int WorkAreas::Select(int area) {
  int previous = selected_;
  if (area == 0)
    selected_ = LowestFree();
  else if (area > 0 && area <= kMaxAreas)
    selected_ = area;
  return previous;
}

int WorkAreas::AreaOfAlias(std::string_view alias) const {
  std::string a = TrimAlias(alias);
  if (a.empty()) return 0;
  for (size_t i = 1; i < areas_.size(); ++i)
    if (areas_[i] && areas_[i]->alias() == a) return static_cast<int>(i);
  return 0;
}

int WorkAreas::LowestFree() const {
  for (size_t i = 1; i < areas_.size(); ++i)
    if (!areas_[i]) return static_cast<int>(i);
  // With no gap, the next number is the vector's size: 1 when only slot 0 exists. A size of 65535
  // means every area is taken, and 0 says so.
  return areas_.size() <= static_cast<size_t>(kMaxAreas) ? static_cast<int>(areas_.size()) : 0;
}

int WorkAreas::FieldPos(int area, std::string_view name) const {
  WorkArea* wa = Get(area);
  return wa ? wa->FieldPos(name) : 0;
}

rt::Value WorkAreas::CheckedFieldGet(WorkArea* wa, int pos) {
  if (!wa) return rt::Value();
  Status s;
  rt::Value v = wa->FieldValue(pos, s);
  if (s) return v;
  // A position outside 1..FCount is a bound error; a failure at a valid position is a read error.
  // The caller receives whatever RaiseError answers.
  rt::ErrorRef e = rt::MakeError(pos < 1 || pos > wa->FCount() ? rt::EG_BOUND : rt::EG_READ,
                                 "FIELDGET", s.description());
  e->subSystem = DriverName(wa->driver());
  e->fileName = s.file();
  return rt::RaiseError(e);
}

void WorkAreas::FieldPut(int area, int pos, const rt::Value& v) {
  WorkArea* wa = Get(area);
  if (!wa) return;
  Status s = wa->FieldPut(pos, v);
  if (!s) {
    rt::ErrorRef e = rt::MakeError(pos < 1 || pos > wa->FCount() ? rt::EG_BOUND : rt::EG_WRITE,
                                   "FIELDPUT", s.description());
    e->subSystem = DriverName(wa->driver());
    e->fileName = s.file();
    rt::RaiseError(e);
  }
}

Status WorkAreas::Open(int area, std::string_view driverName, std::string_view file,
                       std::string_view alias, bool shared, bool readOnly, int* opened) {
  if (opened) *opened = 0;
  Driver driver = Driver::Ntx;
  if (!driverName.empty() && !ParseDriver(driverName, driver))
    return Status::Fail("open", std::string(file),
                        "unknown driver \"" + std::string(driverName) + "\"");
  if (area == 0) area = LowestFree();
  if (area <= 0 || area > kMaxAreas)
    return Status::Fail("open", std::string(file), "no free work area");
  std::string path = ResolveFileName(file, ".DBF");
  if (path.empty()) return Status::Fail("open", std::string(file), "no file name");
  std::string a = alias.empty() ? DefaultAlias(path) : TrimAlias(alias);
  // The alias may already belong to the target area itself, because that table is closed just
  // below.
  int holder = AreaOfAlias(a);
  if (holder != 0 && holder != area)
    return Status::Fail("open", path, "alias " + a + " is already in use");
  // Failures above this point leave the old table open; from here on, a failed open leaves the
  // area unused.
  Close(area);

  DbfTable::OpenOptions options;
  options.shared = shared;
  options.readOnly = readOnly;
  std::unique_ptr<DbfTable> table;
  if (Status s = DbfTable::Open(path, options, table); !s) return s;
  if (static_cast<size_t>(area) >= areas_.size()) areas_.resize(static_cast<size_t>(area) + 1);
  auto wa = std::make_unique<WorkArea>(*this, area, a, driver, std::move(table));
  WorkArea* raw = wa.get();
  areas_[static_cast<size_t>(area)] = std::move(wa);
  // The raw pointer stays valid because moving the unique_ptr does not move the WorkArea. If the
  // bag fails to open, the slot is emptied again and *opened stays 0.
  if (Status s = raw->OpenProductionBag(); !s) {
    areas_[static_cast<size_t>(area)].reset();
    return s;
  }
  // A table opens on its first visible record, as after a go top.
  (void)raw->GoTop();
  if (opened) *opened = area;
  return Status::Ok();
}

void WorkAreas::Close(int n) {
  if (!Get(n)) return;
  for (auto& other : areas_) {
    if (!other || other->number() == n) continue;
    bool refers = false;
    for (const auto& rel : other->relations()) refers = refers || rel.target == n;
    // An area with one relation into n loses all its relations, not just that one.
    if (refers) other->ClearRelations();
  }
  areas_[static_cast<size_t>(n)].reset();
}

void WorkAreas::CloseAll() {
  // Relations need no clearing here, as every area goes.
  for (size_t i = 1; i < areas_.size(); ++i) areas_[i].reset();
}

rt::BlockRef WorkAreas::Compile(const std::string& text, std::string* error) const {
  if (compiler_) return compiler_(text, error);
  rt::BlockRef block;
  std::string message;
  if (!rt::MacroCompileNoRaise(text, block, message)) {
    if (error) *error = message;
    return nullptr;
  }
  return block;
}

}  // namespace rdd
