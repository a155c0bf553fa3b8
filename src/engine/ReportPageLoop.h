// The report's side of a run: which section prints, in which order, and where a page ends. The
// callbacks themselves are members of KwReport (report/KwReport.h); this header holds what hosts
// and sections see of the loop besides them.
#pragma once

namespace rt {
class ClassInfo;
}

namespace kw {

class KwReport;

// Adds the page-loop operations of the report class by name, with the arguments of the member
// functions (PrintStart(oDevice), PrintSetPage(oDevice, nPage), PrintPageBody(oDevice, lPrint),
// PrintEnd(oDevice), CreateSectionStack(), PushSection(oSection), PopSection(lInit)). A device
// argument that is no output device answers -3 (FALSE for the stack operations).
void DescribePageLoop(rt::ClassInfo& c);

// An owner window that wants to know when a run of its report has ended derives from this
// next to gui::Window; the report's PrintEnd calls it after the sections have ended.
class ReportEndListener {
 public:
  virtual ~ReportEndListener() = default;
  virtual void KwReportEnded(KwReport& report) = 0;
};

}  // namespace kw
