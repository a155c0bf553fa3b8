/*
 * Answers the builder's questions about a report section by asking the section anew on each call
 * and copying the replies into plain strings and structs. Nothing is cached here, so a later call
 * sees changes made to the section. Table and field objects are read by access name, which lets
 * objects of different classes serve as long as they offer those names.
 */
#include "ui/ExpBuilderSection.h"

#include "engine/kwBaseSection.h"
#include "platform/runtime/Object.h"

namespace kw {
namespace {

// A text access of `object`, or "" when it has none (optional accesses are asked for first).
std::string TextAccess(const rt::Value& object, const char* name) {
  const rt::Symbol sym(name);
  if (!rt::IsAccess(object, sym)) return {};
  return rt::IVarGet(object, sym).AsString();
}

ExpBuilderField FieldOf(const rt::Value& field) {
  ExpBuilderField f;
  f.absName = TextAccess(field, "cAbsName");
  f.name = TextAccess(field, "cName");
  const rt::Symbol sql("oSQLTable");
  if (rt::IsAccess(field, sql)) {
    const rt::Value table = rt::IVarGet(field, sql);
    if (table.IsObject() && !table.IsNullObject()) f.sqlTable = TextAccess(table, "cTable");
  }
  // Without a name of its own, a field takes what follows the first dot: "Orders.Total" gives
  // "Total", and a text with no dot is used whole.
  if (f.name.empty()) {
    const size_t dot = f.absName.find('.');
    f.name = dot == std::string::npos ? f.absName : f.absName.substr(dot + 1);
  }
  return f;
}

}  // namespace

std::vector<std::string> kwSectionExpSource::TableNames() const {
  std::vector<std::string> out;
  const rt::Array tables = section_.Tables();
  // Runtime arrays count from 1, and a null array gives an empty list.
  for (size_t i = 1; !tables.IsNull() && i <= tables.Len(); ++i)
    out.push_back(TextAccess(tables.At(i), "cAbsName"));
  return out;
}

std::vector<ExpBuilderField> kwSectionExpSource::Fields() const {
  std::vector<ExpBuilderField> out;
  const rt::Array fields = section_.Fields();
  for (size_t i = 1; !fields.IsNull() && i <= fields.Len(); ++i)
    out.push_back(FieldOf(fields.At(i)));
  return out;
}

std::vector<ExpBuilderField> kwSectionExpSource::FieldsOf(const std::string& table) const {
  std::vector<ExpBuilderField> out;
  // The dot belongs to the prefix so that table "CUST" does not also collect "CUSTOMER.ID". The
  // comparison is case-sensitive.
  const std::string prefix = table + ".";
  for (ExpBuilderField& f : Fields())
    if (f.absName.compare(0, prefix.size(), prefix) == 0) out.push_back(std::move(f));
  return out;
}

std::vector<std::string> kwSectionExpSource::VariableNames() const {
  std::vector<std::string> out;
  for (const auto& v : section_.VisibleVariables())
    if (v) out.push_back(v->cName);
  return out;
}

rt::Value kwSectionExpSource::ExpBlk(const std::string& text) {
  return section_.ExpBlk(text);
}

rt::Value kwSectionExpSource::TableType(const std::string& name) const {
  return section_.TableType(name);
}

}  // namespace kw
