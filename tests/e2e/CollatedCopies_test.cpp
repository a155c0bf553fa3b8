// Copies of a print: with the print dialog's collate bit set (the device's default) the run
// prints every copy complete itself, running the report from page 1 for each; without it the
// printer makes the copies, collated or not as its settings say. Every copy's page k is the
// page k of a single print, "Page k of N" included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eFixture.h"
#include "RunCases.h"
#include "engine/PtrDevice.h"
#include "platform/gui/PrintDialog.h"

namespace kw::e2e {
namespace {

class CollatedCopies : public E2eTest {};

TEST_F(CollatedCopies, EveryCopyHoldsThePagesOfOnePrint) {
  WriteTable("items.dbf", GrowingFields(), GrowingRows(60));
  const std::string rpt = WriteReport("growing.rpt", GrowingSpec());
  std::vector<std::vector<std::string>> single;
  {
    auto report = Open(rpt);
    ASSERT_TRUE(report->IsValid()) << DialogTexts();
    const std::string pdf = PrintPdf(*report, "single.pdf");
    for (int p = 1; p <= PdfPages(pdf); ++p) single.push_back(PdfPageLines(pdf, p));
  }
  const int n = static_cast<int>(single.size());
  ASSERT_GE(n, 2);
  struct Case {
    const char* name;
    bool collateBit;      // the run makes the copies
    bool printerCollate;  // the printer's own collation, when it makes them
    int copies;
    bool collatedOrder;  // 1..n, 1..n; else 1, 1, 2, 2, ...
  };
  const Case kCases[] = {
      {"the run collates", true, false, 3, true},
      {"the printer collates", false, true, 2, true},
      {"the printer repeats each page", false, false, 2, false},
      {"one copy", true, false, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto report = Open(rpt);
    auto* device = dynamic_cast<PtrDevice*>(report->PrinterDevice());
    ASSERT_TRUE(device->CollateCopies()) << "the dialog block starts with its collate bit";
    // Set by name, as a host does; read back from the dialog block's bit.
    const rt::Value byName(device->shared_from_this());
    rt::IVarPut(byName, rt::Symbol("CollateCopies"), rt::Value(c.collateBit));
    EXPECT_EQ(device->CollateCopies(), c.collateBit);
    EXPECT_EQ(rt::IVarGet(byName, rt::Symbol("CollateCopies")).AsLogical(), c.collateBit);
    ASSERT_TRUE(device->SetCopies(c.copies));
    device->DevMode()->collate = c.printerCollate ? gdi::DMCOLLATE_TRUE : gdi::DMCOLLATE_FALSE;
    device->DevMode()->fields |= gdi::DM_COLLATE;
    const std::string pdf = PrintPdf(*report, "copies.pdf");
    EXPECT_TRUE(device->LastRun().completed) << ErrorTexts();
    ASSERT_EQ(PdfPages(pdf), c.copies * n);
    EXPECT_EQ(device->LastRun().pages, c.collateBit ? c.copies * n : n)
        << "pages the run printed itself";
    for (int i = 0; i < c.copies * n; ++i) {
      const int page = c.collatedOrder ? i % n : i / c.copies;
      EXPECT_EQ(PdfPageLines(pdf, i + 1), single[static_cast<size_t>(page)]) << "page " << i + 1;
    }
  }
}

}  // namespace
}  // namespace kw::e2e
