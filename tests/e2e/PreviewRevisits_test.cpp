// Going back in a preview runs the report again from page 1: every total must start again with
// it. A cross-tab of 150 sales of 1.00 over three pages, visited in the preview in several
// orders, shows a grand total of 150.00 on its last page each time, and a print started from
// the preview after the visits prints 150.00 too.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RecordedTexts.h"
#include "RunCases.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/Metafile.h"
#include "ui/kwPrintPreviewDlg.h"

namespace kw::e2e {
namespace {

// The texts drawn on a recorded page.
std::vector<std::string> PageTexts(const gdi::EnhMetaFile* page) {
  return RecordedTextsOnly(page);
}

// The text printed after "Total" on the summary: the column totals, then the grand total.
std::string LastTotal(const std::vector<std::string>& texts) {
  for (auto it = texts.rbegin(); it != texts.rend(); ++it)
    if (it->find('.') != std::string::npos) return it->substr(it->find_first_not_of(' '));
  return "";
}

class PreviewRevisits : public E2eTest {};

TEST_F(PreviewRevisits, CrossTabTotalsStartAgainWithEveryRestart) {
  WriteTable("sales.dbf", SalesFields(), SalesRows(150, true));
  const std::string rpt = WriteReport("crosstab.rpt", CrossTabReportSpec(5));
  struct Case {
    const char* name;
    std::vector<int> visits;  // the pages shown, in order, after page 1
    bool print;               // print from the preview at the end
  };
  const Case kCases[] = {
      {"2, 1, 3", {2, 1, 3}, false},
      {"Last, First, Last", {3, 1, 3}, false},
      {"2, 1, then print", {2, 1}, true},
      {"print at once", {}, true},
      {"3, 3, 2, 3, then print", {3, 3, 2, 3}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto report = Open(rpt);
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
    device->SetPromptForPrintDlg(false);
    std::vector<std::string> totals;
    auto at = std::make_shared<size_t>(0);
    desktop_->ClearResponders();
    desktop_->AddResponder(kPreviewDialogName, [&, at](gui::ModalDriver& d) {
      if (device->CurrentPageNumber() == 3)
        totals.push_back(LastTotal(PageTexts(device->MetaHandle())));
      if (*at >= c.visits.size()) {
        d.Click(c.print ? kPreviewPrint : kPreviewClose);
        return true;
      }
      const int page = c.visits[(*at)++];
      const int current = device->CurrentPageNumber();
      d.Click(page == 1        ? kPreviewFirst
              : page == 3      ? kPreviewLast
              : page < current ? kPreviewPrev
                               : kPreviewNext);
      return true;
    });
    const std::string pdf = Path("preview.pdf");
    std::filesystem::remove(pdf);
    report->PrintPreview(rt::Value("e2e"), rt::Value(pdf), rt::Value("Preview"), {}, {}, {}, {},
                         {});
    EXPECT_EQ(totals, std::vector<std::string>(totals.size(), "150.00"));
    const bool sawLast = std::find(c.visits.begin(), c.visits.end(), 3) != c.visits.end();
    EXPECT_EQ(totals.empty(), !sawLast);
    if (c.print) {
      ASSERT_EQ(PdfPages(pdf), 3);
      const std::vector<std::string> last = PdfPageLines(pdf, 3);
      ASSERT_FALSE(last.empty());
      EXPECT_NE(last.back().find("150.00"), std::string::npos) << last.back();
      EXPECT_EQ(last.back().find("150.00"), last.back().size() - 6) << last.back();
    }
    EXPECT_EQ(ErrorTexts(), "");
  }
}

}  // namespace
}  // namespace kw::e2e
