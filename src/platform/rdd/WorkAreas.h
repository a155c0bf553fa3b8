// The process-wide work areas: numbered areas with aliases and the selected area. Implements the
// runtime's WorkAreaAccess so compiled expressions reach fields through it.
//
// Selecting is cheap (an integer), so every operation may select its own area and the previous
// one again. Area 0 and unused areas hold no table: operations on them fail harmlessly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/Status.h"
#include "platform/rdd/WorkArea.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace rdd {

// Compiles expression text into a block; answers nullptr and sets *error when it cannot.
using ExpressionCompiler = std::function<rt::BlockRef(const std::string& text, std::string* error)>;

class WorkAreas final : public rt::WorkAreaAccess {
 public:
  static constexpr int kMaxAreas = 65534;

  // The process-wide instance.
  static WorkAreas& Global() {
    static WorkAreas instance;
    return instance;
  }
  // Installs the global instance as the runtime's work-area access (start-up).
  static void Install();

  WorkAreas();
  ~WorkAreas() override;
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  // rt::WorkAreaAccess. Select(0) selects the lowest free area, as xBase does.
  int Selected() const override { return selected_; }
  int Select(int area) override;
  int AreaOfAlias(std::string_view alias) const override;
  int FieldPos(int area, std::string_view name) const override;
  // Raises through the error block for a bad position in an open area; NIL for an unused area.
  // Inline, as scans call it per field: a column that cannot fail is read in one call.
  rt::Value FieldGet(int area, int pos) const override {
    WorkArea* wa = Get(area);
    if (wa && wa->PlainField(pos)) [[likely]]
      return wa->table().Value(static_cast<size_t>(pos - 1));
    return CheckedFieldGet(wa, pos);
  }
  bool FieldReadCannotFail(int area, int pos) const override {
    const WorkArea* wa = Get(area);
    return wa && wa->PlainField(pos);
  }
  void FieldPut(int area, int pos, const rt::Value& v) override;

  // The table in area n, nullptr when the area is unused (or n is out of range).
  WorkArea* Get(int n) const {
    if (n <= 0 || static_cast<size_t>(n) >= areas_.size()) return nullptr;
    return areas_[static_cast<size_t>(n)].get();
  }
  WorkArea* Current() const { return Get(selected_); }
  // The lowest area number with no table.
  int LowestFree() const;

  // Opens file (a Windows name; ".DBF" by default; found case-insensitively) into area (0: the
  // lowest free area) under alias (empty: the file's base name, upper case). The area must be
  // free or it is closed first. Answers the area number in *opened. Fails for an unknown
  // driver, an alias already in use, a missing or damaged file.
  Status Open(int area, std::string_view driver, std::string_view file, std::string_view alias,
              bool shared, bool readOnly, int* opened);
  // Closes the table in area n (nothing when unused). Relations into it are dropped.
  void Close(int n);
  void CloseAll();

  // The compiler for expressions read from index files and for relation/filter texts; by
  // default the runtime's macro compiler.
  void SetCompiler(ExpressionCompiler compiler) { compiler_ = std::move(compiler); }
  rt::BlockRef Compile(const std::string& text, std::string* error) const;

 private:
  // FieldGet of a memo, a bad position or an unused area.
  static rt::Value CheckedFieldGet(WorkArea* wa, int pos);

  std::vector<std::unique_ptr<WorkArea>> areas_;  // index = area number; [0] stays empty
  int selected_ = 1;
  ExpressionCompiler compiler_;
};

// Selects an area for the guard's lifetime, then the previous one again.
class SelectGuard {
 public:
  SelectGuard(WorkAreas& areas, int area) : areas_(areas), previous_(areas.Select(area)) {}
  ~SelectGuard() { areas_.Select(previous_); }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  WorkAreas& areas_;
  int previous_;
};

}  // namespace rdd
