#include "engine/DataSourceAdapter.h"

namespace kw {

bool DataSourceAdapter::ImportCfg(const SectionReadArgs& args) {
  return source_.ImportCfg(args.file, args.tableOverrides);
}

bool DataSourceAdapter::Connect2Source(gui::Window* owner, const std::string& dataPath,
                                       const std::string& rptPath) {
  return source_.Connect2Source(owner, dataPath, rptPath);
}

bool DataSourceAdapter::PrepareData(bool connect) {
  return source_.PrepareData(connect);
}

bool DataSourceAdapter::InitExpressions(ExpressionCompiler& section, bool filter) {
  return source_.InitExpressions(section, filter);
}

bool DataSourceAdapter::ExecuteExpressions() {
  return source_.ExecuteExpressions();
}

bool DataSourceAdapter::SetTableAttributes(const std::string& table, rt::Args values) {
  // Callers may pass fewer than four values; the absent ones leave that attribute alone.
  auto at = [&](size_t i) { return i < values.size() ? values[i] : rt::Value(); };
  return source_.SetTableAttributes(table, at(0), at(1), at(2), at(3));
}

void DataSourceAdapter::Close() {
  source_.Close();
}

rt::Array DataSourceAdapter::Fields() {
  rt::Array out = rt::Array::New();
  for (const auto& f : source_.Fields())
    if (f) out.Add(rt::Value(rt::ObjectRef(f)));
  return out;
}

rt::Array DataSourceAdapter::Tables() {
  rt::Array out = rt::Array::New();
  // A table not held by a shared owner cannot be handed out as an object; it is left out.
  for (kwRDDTable* t : source_.Tables())
    if (rt::ObjectRef ref = t ? t->weak_from_this().lock() : nullptr) out.Add(rt::Value(ref));
  return out;
}

bool DataSourceAdapter::GoTop() {
  return source_.GoTop();
}

bool DataSourceAdapter::SkipNext() {
  return source_.SkipNext();
}

bool DataSourceAdapter::SkipPrior() {
  return source_.SkipPrior();
}

bool DataSourceAdapter::AtEnd() const {
  return source_.lEOF;
}

}  // namespace kw
