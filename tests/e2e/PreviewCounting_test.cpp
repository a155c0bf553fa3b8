// The preview of a report with "Page N of M" while its pages are counted: the page text follows
// the count ("Page (n)") and never shows a page number that is not there ("Page (-1)"); once
// counted, page 1 shows with its total.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "PreviewListing.h"
#include "engine/PtrDevice.h"
#include "platform/runtime/FunctionRegistry.h"
#include "ui/kwPrintPreviewDlg.h"

namespace kw::e2e {
namespace {

PtrDevice* gDevice = nullptr;
std::vector<std::string> gSeen;  // the dialog's page text at each detail line of the count

// A user function on every detail line: notes the page text while the pages are counted.
rt::Value FnE2eSeen(rt::Args) {
  if (gDevice && gDevice->CountingPages())
    if (auto* w = dynamic_cast<kwPrintPreviewDlg*>(gDevice->PrintWindow()))
      gSeen.push_back(w->PageNoCaption());
  return rt::Value("");
}

class PreviewCounting : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    rt::FunctionRegistry::Global().Register("E2eSeen", FnE2eSeen);
    gSeen.clear();
  }
  void TearDown() override {
    rt::FunctionRegistry::Global().Unregister("E2eSeen");
    gDevice = nullptr;
    E2eTest::TearDown();
  }
};

TEST_F(PreviewCounting, PageTextFollowsTheCount) {
  using namespace kwwriter;
  WriteTable("items.dbf", ListingFields(), ListingRows(400));
  SectionSpec s = TableSection("items.dbf", "Items");
  s.bands = {
      MakeBand(kPageHeader, 30,
               {FieldObject("'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))", "",
                            {0, 5, 300, 20})}),
      MakeBand(kDetail, 20,
               {FieldObject("Items.NAME", "", {20, 0, 150, 18}),
                FieldObject("E2eSeen()", "", {200, 0, 50, 18})}),
  };
  auto report = Open(WriteReport("counted.rpt", MakeReport({s}, true)));
  ASSERT_TRUE(report->IsValid()) << DialogTexts();
  gDevice = dynamic_cast<PtrDevice*>(report->PrinterDevice());
  ASSERT_NE(gDevice, nullptr);
  std::string shown;
  desktop_->AddResponder(kPreviewDialogName, [&](gui::ModalDriver& d) {
    auto& w = dynamic_cast<kwPrintPreviewDlg&>(d.Modal());
    shown = w.PageNoCaption();
    w.CloseBtn();
    return true;
  });
  report->PrintPreview(rt::Value("e2e"), {}, rt::Value("Counted"), {}, {}, {}, {}, {});
  ASSERT_FALSE(gSeen.empty());
  int counting = 0;
  for (const std::string& t : gSeen) {
    EXPECT_EQ(t.find("-1"), std::string::npos) << t;
    counting += t.rfind("Page (", 0) == 0 && t.back() == ')';
  }
  EXPECT_GT(counting, 0) << "the count shows as it grows: " << gSeen.back();
  EXPECT_EQ(shown.rfind("Page 1 of ", 0), 0u) << shown;
}

}  // namespace
}  // namespace kw::e2e
