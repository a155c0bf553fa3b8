// The reader of report definition files of versions 1.000 to 1.004, written by the older
// designer that knew one section, one data source and a fixed set of report settings. It builds
// the same objects a version-2 file gives: one kwSection with its data source (class
// "kwDataSource", created by name), tables, bands, variables, sort keys and groups, an optional
// title section per title band and an optional background picture.
//
// The data source is created by name with the section as its only argument and must become the
// section's data source. A kwDataSource gets the tables, settings and sort keys directly; another
// class gets them by name: the method AssignRDDTables (aTables, aSettings) with the tables as
// kwRDDTable objects and the 22-entry settings list; the assign aSortOrder with an array of
// {cName, lDescending} pairs (or, without that assign, the method SetSortOrder with the keys as
// "NAME ASC, NAME DESC" text); the assign lUniqueSort.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Value.h"

namespace kw {

class KwReport;
class ReportFile;
class kwRDDTable;

// Activity codes of the version-1 reader.
inline constexpr int32_t kV1ReportState = 4126;
inline constexpr int32_t kV1TableState = 4118;
inline constexpr int32_t kV1VariableState = 4130;
inline constexpr int32_t kV1SortState = 4128;
inline constexpr int32_t kV1GroupState = 4121;
// Language text of a table whose driver the old format cannot name (empty or ODBC).
inline constexpr int kV1BadDriverText = 4066;
// Band type of a title band in a version-1 file.
inline constexpr int32_t kV1TitleBandType = -2;

// Reads the version-1 body at the file's position (after the device block) into `report`:
// appends the sections to aSections and sets the report-level fields. `version` is the
// signature's number (1.000 to 1.004; anything lower reads as 1.000). Raises every failure
// (damaged framing, a refused driver, a file without tables, an error of an element reader) to
// the caller's guarded region; answers TRUE.
bool ReadVersion1ReportFile(KwReport& report, ReportFile& file, double version, double hScale,
                            double vScale, const std::string& dataPath, const std::string& rptPath,
                            const rt::Value& tableOverrides);

// Reads one table record (a 10-byte length and chr(1)-separated fields) and answers a new table
// with the host's override row for its name applied. An empty or "ODBC" driver raises language
// text 4066; damaged framing raises the read error.
std::shared_ptr<kwRDDTable> READTABLEDEF(ReportFile& file, double version,
                                         const rt::Value& tableOverrides);

// Makes KwReport read version-1 bodies with ReadVersion1ReportFile. Belongs to start-up.
void InstallVersion1Reader();

}  // namespace kw
