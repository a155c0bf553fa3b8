// What compiled expressions need of the work areas: selection, aliases and field reads.
// The DBF layer installs its implementation at start-up; tests may install a fake.
#pragma once

#include <string_view>

#include "Value.h"

namespace rt {

class WorkAreaAccess {
 public:
  virtual ~WorkAreaAccess() = default;
  // The selected work-area number (0 when none).
  virtual int Selected() const = 0;
  // Selects an area by number; answers the previously selected one.
  virtual int Select(int area) = 0;
  // The area open under this alias (case-insensitive), 0 when there is none.
  virtual int AreaOfAlias(std::string_view alias) const = 0;
  // The 1-based position of a field in an area, 0 when the area has no such field.
  virtual int FieldPos(int area, std::string_view name) const = 0;
  // The value of field pos of the area's current record; raises an error for a bad position.
  virtual Value FieldGet(int area, int pos) const = 0;
  // TRUE when FieldGet(area, pos) cannot fail (an open area, a column whose reading raises
  // nothing), so that the read needs no guard. The default answers FALSE.
  virtual bool FieldReadCannotFail(int /*area*/, int /*pos*/) const { return false; }
  // Assigns a field of the area's current record, converting to the column type.
  virtual void FieldPut(int area, int pos, const Value& v) = 0;
};

// Installs the work-area access (not owned) and answers the previous one; nullptr uninstalls.
WorkAreaAccess* SetWorkAreaAccess(WorkAreaAccess* access);
// The installed access, or nullptr when none is installed.
WorkAreaAccess* GetWorkAreaAccess();

}  // namespace rt
