/*
 * Keeps one table file open in a work area of its own and reads its records and field attributes
 * for display. The alias is the view's whole state: the constructor sets it, each operation turns
 * it back into an area number, and Close clears it. An empty alias, or one under which no area is
 * open any more, counts as closed and gives the neutral answer instead of touching the area
 * selected at the time.
 */
#include "data/kwDBServer.h"

#include "core/ErrorReporting.h"
#include "data/TableOpen.h"
#include "platform/rdd/Db.h"
#include "platform/runtime/Format.h"

namespace kw {

namespace {

class SelectGuard {
 public:
  // The initializer reads the current area before the body selects the new one; the other way
  // round, the destructor would go back to the wrong area.
  explicit SelectGuard(int area) : previous_(rdd::Select()) { rdd::DbSelectArea(area); }
  ~SelectGuard() { rdd::DbSelectArea(previous_); }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  int previous_;
};

std::string LeftText(const rt::Value& v, size_t n) {
  if (!v.IsString()) return {};
  return v.AsString().substr(0, n);
}

}  // namespace

kwDBServer::kwDBServer(const std::string& file, const std::string& driver) {
  cAlias = GetUniqueAlias();
  bool opened = false;
  {
    // The open is guarded: a file that will not open is the user's to hear of, in the error
    // dialog, not a break out of the browser that asked for the view.
    SelectGuard select(rdd::Select());
    opened = KwVODbUseArea(true, driver, file, cAlias, true, true);
  }
  // The guard's scope has ended, so the dialog runs with the caller's area selected. Clearing the
  // alias is what makes the later calls treat the view as closed.
  if (!opened || rdd::Select(cAlias) == 0) {
    cAlias.clear();
    ShowErrorDialog(NewErrorObject(kOpenTableText, file), true);
  }
}

void kwDBServer::Close() {
  const int area = cAlias.empty() ? 0 : rdd::Select(cAlias);
  if (area > 0) {
    SelectGuard select(area);
    rdd::DbCloseArea();
  }
  cAlias.clear();
}

bool kwDBServer::Eof() const {
  const int area = cAlias.empty() ? 0 : rdd::Select(cAlias);
  if (area <= 0) return true;
  SelectGuard select(area);
  return rdd::Eof();
}

bool kwDBServer::Skip() {
  const int area = cAlias.empty() ? 0 : rdd::Select(cAlias);
  if (area <= 0) return false;
  SelectGuard select(area);
  rdd::DbSkip(1);
  // TRUE means that a step was made, not that a record was reached; a loop has to ask Eof.
  return true;
}

rt::Value kwDBServer::FieldInfo(int code, const std::string& field) const {
  const int area = cAlias.empty() ? 0 : rdd::Select(cAlias);
  if (area <= 0) return {};
  SelectGuard select(area);
  const int pos = rdd::FieldPos(field);
  if (pos <= 0) return {};
  return rdd::DbFieldInfo(code, pos);
}

std::string kwDBServer::FieldGetFormatted(const std::string& field) const {
  const int area = cAlias.empty() ? 0 : rdd::Select(cAlias);
  if (area <= 0) return {};
  SelectGuard select(area);
  const int pos = rdd::FieldPos(field);
  if (pos <= 0) return {};
  const rt::Value type = rdd::DbFieldInfo(rdd::DBS_TYPE, pos);
  if (!type.IsString() || type.AsString().empty()) return {};
  const rt::Value value = rdd::FieldGet(pos);
  switch (type.AsString()[0]) {
    case 'C':
    case 'M':
      return LeftText(value, 80);
    case 'N': {
      if (!value.IsNumber()) return {};
      const int len = rdd::DbFieldInfo(rdd::DBS_LEN, pos).AsLong();
      const int dec = rdd::DbFieldInfo(rdd::DBS_DEC, pos).AsLong();
      std::string text = rt::Str(value, len, dec);
      // A value padded to the field's length, such as "   12.50", becomes "12.50".
      const size_t first = text.find_first_not_of(' ');
      return first == std::string::npos ? std::string() : text.substr(first);
    }
    case 'D':
      return value.IsDate() ? rt::DToS(value.AsDate()) : std::string();
    case 'L':
      return value.IsLogical() && value.AsLogical() ? "T" : "F";
    default:
      return {};
  }
}

}  // namespace kw
