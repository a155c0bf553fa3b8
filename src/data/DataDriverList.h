// The list of data drivers the driver dialog offers when a table cannot be opened with the
// driver its report names: the built-in DBF drivers, the site's drivers from section DataDrivers
// of KWWIN.INI, and a last row for SQL data. Each row is an array of three texts: the
// description shown, the database driver name (empty for SQL) and the class serving the tables.
#pragma once

#include "platform/runtime/Value.h"

namespace kw {

// Start-up: builds the list. Each non-empty value of DataDrivers is split at "," into
// description, driver and class (missing fields empty, an empty class "kwRDDTable"; fields after
// the third ignored). A missing file or section adds nothing.
void InitKwDataSourceList();
// The list itself (not a copy): changes the host makes to it are the list's.
rt::Array _GetDS();
// Replaces the list by aList, unchecked, and answers it.
rt::Value SetKwDataSourceList(const rt::Value& aList);

}  // namespace kw
