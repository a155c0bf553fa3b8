/*
 * Copies a work area's record, order and relations into an array and puts them back from it. Both
 * directions find the area by alias and select it through a guard, so the caller's selection
 * survives.
 */
#include "data/DbfEnv.h"

#include "platform/rdd/Db.h"
#include "platform/runtime/MacroCompiler.h"

namespace kw {

namespace {

// Selects an area for the guard's lifetime; the previous one is back on every path, errors
// included, because work-area selection is process-wide.
class SelectGuard {
 public:
  // The old selection is read in the initializer, before the body changes it.
  explicit SelectGuard(int area) : previous_(rdd::Select()) { rdd::DbSelectArea(area); }
  ~SelectGuard() { rdd::DbSelectArea(previous_); }
  // A copy would restore the selection a second time.
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  int previous_;
};

}  // namespace

rt::Array SaveDbfEnv(const std::string& alias) {
  const int area = rdd::Select(alias);
  rt::Array relations = rt::Array::New();
  if (area <= 0) return rt::Array::Of({int32_t{0}, int32_t{0}, relations});
  SelectGuard select(area);
  // Relations are numbered from 1, and the first empty text ends the list.
  for (int i = 1;; ++i) {
    std::string text = rdd::DbRelation(i);
    if (text.empty()) break;
    relations.Add(rt::Array::Of({text, rdd::Alias(rdd::DbRSelect(i))}));
  }
  return rt::Array::Of({rt::Value(rdd::RecNo()), int32_t{rdd::IndexOrd()}, relations});
}

void RestDbfEnv(const std::string& alias, const rt::Value& env) {
  const int area = rdd::Select(alias);
  if (area <= 0 || !env.IsArray()) return;
  const rt::Array saved = env.AsArray();
  if (saved.Len() < 3 || !saved.At(3).IsArray()) return;
  SelectGuard select(area);
  // Relations set since the save would otherwise remain beside the restored ones.
  rdd::DbClearRelation();
  const rt::Array relations = saved.At(3).AsArray();
  for (size_t i = 1; i <= relations.Len(); ++i) {
    if (!relations.At(i).IsArray()) continue;
    const rt::Array row = relations.At(i).AsArray();
    if (row.Len() < 2 || !row.At(1).IsString()) continue;
    const std::string& text = row.At(1).AsString();
    rt::BlockRef block = rt::MacroCompile("{||" + text + "}");
    rdd::DbSetRelation(row.At(2), block, text);
  }
  rdd::OrdSetFocus(saved.At(2).IsNumber() ? rt::Value(saved.At(2).AsLong()) : rt::Value(0));
  // The record comes last, so the move happens with the relations and the order already in place.
  if (saved.At(1).IsNumber()) rdd::DbGoto(saved.At(1).AsLong());
}

}  // namespace kw
