/*
 * Keeps one process-wide set of run values that the setters overwrite one at a time; readers hold
 * a const reference to the same object and so see later changes. The group list lives outside the
 * struct, so both resets replace it separately.
 */
#include "data/ReportState.h"

#include "core/KwState.h"

namespace kw {

namespace {
ReportStateValues& State() {
  static ReportStateValues state;
  return state;
}
}  // namespace

const ReportStateValues& ReportState() {
  return State();
}

void SetCurrentPageNo(int32_t pageNo) {
  State().pageNo = pageNo;
}

void SetCurrentPageCount(int32_t pageCount) {
  State().pageCount = pageCount;
}

void SetReportEnd(bool atEnd) {
  State().reportEnd = atEnd;
}

void SetSectionEnd(bool atEnd) {
  State().sectionEnd = atEnd;
}

void SetCurrentDevice(const rt::Value& device) {
  State().device = device;
}

void SetCurrentGroups(const rt::Array& groups) {
  GroupList() = groups.IsNull() ? rt::Array::New() : groups;
}

// The page count and the device keep their values from before.
void BeginReportRun() {
  State().pageNo = 1;
  State().reportEnd = false;
  State().sectionEnd = false;
  GroupList() = rt::Array::New();
}

void ResetReportState() {
  State() = ReportStateValues{};
  GroupList() = rt::Array::New();
}

}  // namespace kw
