// The values the print engine writes about the run in progress and that report expressions read
// (PgNo, PgCount, InPrint, KwEOF, ...). Process-wide; between runs they keep the last values
// written. The current group list is the core's GroupList().
#pragma once

#include <cstdint>

#include "platform/runtime/Value.h"

namespace kw {

struct ReportStateValues {
  int32_t pageNo = 0;
  int32_t pageCount = 0;
  bool reportEnd = false;
  bool sectionEnd = false;
  rt::Value device;  // the output device of the current (or last) run; NIL before the first
};

// The values as they stand (read-only view).
const ReportStateValues& ReportState();

void SetCurrentPageNo(int32_t pageNo);
void SetCurrentPageCount(int32_t pageCount);
void SetReportEnd(bool atEnd);
void SetSectionEnd(bool atEnd);
// Makes the object the current device. It is never cleared by the engine: after a run the
// functions answer from the device of the last run.
void SetCurrentDevice(const rt::Value& device);
// Replaces the current group list (the groups of the section being printed).
void SetCurrentGroups(const rt::Array& groups);

// The start of a run: page 1, both end values FALSE, a new empty group list.
void BeginReportRun();
// Every value back to its start value (start-up; tests).
void ResetReportState();

}  // namespace kw
