// A report's page k is the same, text and places, whichever way it is reached: a full export, a
// full print, a print of k alone or of any range holding k, several copies, a preview that
// visits the pages in any order, and a print started from the preview after such visits. Checked
// over a table of reports: the samples, growing fields, multi-page cross-tabs with each
// aggregate, an embedded section over a relation, "Page N of M", groups and a summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CrossTabRecords.h"
#include "E2eFixture.h"
#include "EmbeddedRecords.h"
#include "RecordedTexts.h"
#include "RunCases.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/Metafile.h"
#include "platform/gui/FileDialog.h"
#include "ui/KwGoPageDlg.h"
#include "ui/kwPrintPreviewDlg.h"

namespace kw::e2e {
namespace {

using namespace kwwriter;
namespace fs = std::filesystem;

// One page as the PDF holds it: each word with its place, to a tenth of a point.
using Page = std::vector<std::string>;

std::vector<Page> PagesOf(const std::string& pdf) {
  std::vector<Page> pages(static_cast<size_t>(std::max(0, PdfPages(pdf))));
  for (const PdfWord& w : PdfWords(pdf)) {
    if (w.page < 1 || static_cast<size_t>(w.page) > pages.size()) continue;
    char at[64];
    std::snprintf(at, sizeof at, "@%.1f,%.1f", w.x, w.y);
    pages[static_cast<size_t>(w.page) - 1].push_back(w.text + at);
  }
  return pages;
}

// The letters of a page without blanks, sorted: a recorded preview page and a PDF page hold
// their texts in different orders.
std::string Letters(const Page& page) {
  std::string out;
  for (const std::string& w : page)
    for (char c : w.substr(0, w.rfind('@')))
      if (c != ' ') out += c;
  std::sort(out.begin(), out.end());
  return out;
}

// The texts of a recorded page with their reference points, in drawing order.
Page Recorded(const gdi::EnhMetaFile* page) {
  Page out;
  for (const RecordedText& t : RecordedTexts(page))
    out.push_back(t.text + "@" + std::to_string(t.x) + "," + std::to_string(t.y));
  return out;
}

// The ways through a preview: the page buttons in order.
enum Visit { kFirst, kPrev, kNext, kLast, kGoto2 };

class PageInvariant : public E2eTest {
 protected:
  std::shared_ptr<KwReport> OpenReport(const std::string& rpt) {
    auto report = Open(rpt);
    EXPECT_TRUE(report->IsValid()) << DialogTexts();
    if (auto* d = Device(*report)) d->SetPromptForPrintDlg(false);
    return report;
  }
  static PtrDevice* Device(KwReport& r) { return dynamic_cast<PtrDevice*>(r.PrinterDevice()); }

  // Prints pages `from` to `to` (0: to the end) into `pdf`.
  std::vector<Page> PrintRange(const std::string& rpt, int from, int to, const std::string& pdf) {
    auto report = OpenReport(rpt);
    PtrDevice* d = Device(*report);
    d->SetPageNums(true);
    d->SetFromPage(from);
    d->SetToPage(to);
    return PagesOf(PrintPdf(*report, pdf));
  }

  std::vector<Page> PrintCopies(const std::string& rpt, int copies, const std::string& pdf) {
    auto report = OpenReport(rpt);
    PtrDevice* d = Device(*report);
    d->SetCopies(copies);
    d->SetCollateCopies(true);
    return PagesOf(PrintPdf(*report, pdf));
  }

  // Visits the preview's pages by `visits`, recording each page shown, then prints (or
  // exports) from the preview into `pdf`. Answers the pages recorded per page number, each
  // visit in order.
  std::map<int, std::vector<Page>> PreviewThenPrint(const std::string& rpt,
                                                    const std::vector<Visit>& visits,
                                                    const std::string& pdf, bool exportIt) {
    auto report = OpenReport(rpt);
    PtrDevice* device = Device(*report);
    std::map<int, std::vector<Page>> seen;
    desktop_->ClearResponders();
    auto record = [&seen, device] {
      seen[device->CurrentPageNumber()].push_back(Recorded(device->MetaHandle()));
    };
    desktop_->AddResponder("KwGoPageDlg", [](gui::ModalDriver& d) {
      return d.SetText(kGoPageEdit, "2") && d.Click(kGoPageOk);
    });
    // The export from the preview asks for the type (PDF, the first) and the file.
    desktop_->AddResponder("kwExportTypeDlg",
                           [](gui::ModalDriver& d) { return d.Click(gui::IDOK); });
    const std::string file = Path(pdf);
    // A file that is there would make the file dialog ask before replacing it.
    fs::remove(file);
    desktop_->AddResponder("SaveAsDialog", [file](gui::ModalDriver& d) {
      return d.SetText(gui::kFileNameEdit, file) && d.Click(gui::IDOK);
    });
    auto at = std::make_shared<size_t>(0);
    desktop_->AddResponder(kPreviewDialogName, [=, &visits](gui::ModalDriver& d) {
      record();
      if (*at >= visits.size()) {
        d.Click(exportIt ? kPreviewExport : kPreviewPrint);
        return true;
      }
      static constexpr int kButtons[] = {kPreviewFirst, kPreviewPrev, kPreviewNext, kPreviewLast,
                                         kPreviewGoto};
      d.Click(kButtons[visits[(*at)++]]);
      return true;
    });
    report->PrintPreview(rt::Value("e2e"), rt::Value(file), rt::Value("Preview"), {}, {}, {}, {},
                         {});
    EXPECT_FALSE(device->InPreview());
    return seen;
  }

  // Checks every way of reaching each page of the report `rpt` against its full export.
  void CheckReport(const std::string& name, const std::string& rpt) {
    SCOPED_TRACE(name);
    std::vector<Page> reference;
    {
      auto report = OpenReport(rpt);
      reference = PagesOf(ExportPdf(*report, name + "-export.pdf"));
    }
    const int n = static_cast<int>(reference.size());
    ASSERT_GE(n, 1);
    {
      auto report = OpenReport(rpt);
      EXPECT_EQ(PagesOf(PrintPdf(*report, name + "-print.pdf")), reference) << "full print";
    }
    // Single pages and ranges, the last page included (fewer singles for long reports, which
    // the ranges below cover).
    std::vector<int> singles =
        n > 10 ? std::vector<int>{1, n / 2, n} : std::vector<int>{1, 2, n / 2, n - 1, n};
    std::sort(singles.begin(), singles.end());
    singles.erase(std::unique(singles.begin(), singles.end()), singles.end());
    for (int k : singles) {
      if (k < 1 || k > n) continue;
      const std::vector<Page> one = PrintRange(rpt, k, k, name + "-one.pdf");
      ASSERT_EQ(one.size(), 1u) << "page " << k << " alone";
      EXPECT_EQ(one[0], reference[static_cast<size_t>(k) - 1]) << "page " << k << " alone";
    }
    if (n >= 3) {
      const std::vector<Page> range = PrintRange(rpt, n - 1, n, name + "-range.pdf");
      ASSERT_EQ(range.size(), 2u);
      EXPECT_EQ(range[0], reference[static_cast<size_t>(n) - 2]) << "range, first page";
      EXPECT_EQ(range[1], reference[static_cast<size_t>(n) - 1]) << "range, last page";
      // A range reaching beyond the end prints the pages that exist.
      const std::vector<Page> over = PrintRange(rpt, 2, n + 5, name + "-over.pdf");
      EXPECT_EQ(over, std::vector<Page>(reference.begin() + 1, reference.end())) << "overlap";
    }
    {
      const std::vector<Page> copies = PrintCopies(rpt, 2, name + "-copies.pdf");
      ASSERT_EQ(copies.size(), 2 * reference.size()) << "two copies";
      for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(copies[i], reference[i % reference.size()]) << "copy page " << i + 1;
    }
    // Previews visiting the pages in different orders, each printing (the last exporting)
    // after its visits.
    const std::vector<std::vector<Visit>> orders = {
        {},
        {kNext, kNext, kPrev, kFirst, kLast},
        {kLast, kFirst, kGoto2, kLast, kPrev},
        {kGoto2, kFirst, kNext, kNext},
    };
    std::map<int, Page> shown;
    for (size_t o = 0; o < orders.size(); ++o) {
      SCOPED_TRACE("preview visits " + std::to_string(o));
      const bool exportIt = o + 1 == orders.size();
      const auto seen = PreviewThenPrint(rpt, orders[o], name + "-preview.pdf", exportIt);
      for (const auto& [page, visits] : seen) {
        ASSERT_GE(page, 1);
        ASSERT_LE(page, n);
        for (const Page& p : visits) {
          auto [it, first] = shown.emplace(page, p);
          if (!first) {
            EXPECT_EQ(p, it->second) << "preview page " << page;
          }
          EXPECT_EQ(Letters(p), Letters(reference[static_cast<size_t>(page) - 1]))
              << "preview page " << page;
        }
      }
      EXPECT_EQ(PagesOf(Path(name + "-preview.pdf")), reference)
          << (exportIt ? "export" : "print") << " from the preview";
    }
    EXPECT_EQ(ErrorTexts(), "");
  }
};

class PageInvariantCases : public PageInvariant {
 public:
  using PageInvariant::Path;
  using PageInvariant::WriteReport;
  using PageInvariant::WriteTable;
};

// --- The reports of the table ----------------------------------------------------------------

std::string Growing(PageInvariantCases& t) {
  t.WriteTable("items.dbf", GrowingFields(), GrowingRows(60));
  return t.WriteReport("growing.rpt", GrowingSpec());
}

// 150 sales over 50 items and 3 months, in a cross-tab with `aggregate` over several pages.
std::string CrossTabOf(PageInvariantCases& t, int aggregate) {
  t.WriteTable("sales.dbf", SalesFields(), SalesRows(150));
  return t.WriteReport("crosstab" + std::to_string(aggregate) + ".rpt",
                       CrossTabReportSpec(aggregate));
}

// Customers, each with a box of its orders from a related child table.
std::string Embedded(PageInvariantCases& t) {
  std::vector<std::vector<rt::Value>> cust, orders;
  for (int i = 1; i <= 30; ++i) {
    cust.push_back({rt::Value(int32_t{i}), rt::Value("Cust" + std::to_string(i))});
    for (int k = 1; k <= i % 4; ++k)
      orders.push_back({rt::Value(int32_t{i}),
                        rt::Value(std::string(1, 'O').append(std::to_string(i * 10 + k)))});
  }
  t.WriteTable("cust.dbf", {{"CUSTNO", 'N', 4, 0}, {"NAME", 'C', 10, 0}}, cust);
  t.WriteTable("orders.dbf", {{"CUSTNO", 'N', 4, 0}, {"ITEM", 'C', 10, 0}}, orders);
  SectionSpec inner;
  inner.fields = SectionFields(0, 0, 0, 0);
  DataSourceSpec innerSource;
  innerSource.root.file = "cust.dbf";
  innerSource.root.alias = "Cust";
  TableSpec child;
  child.file = "orders.dbf";
  child.alias = "Orders";
  child.relation = "Orders.CUSTNO";
  child.parentKey = "Cust.CUSTNO";
  innerSource.root.children = {child};
  innerSource.filter = "Cust.CUSTNO = Outer.CUSTNO";
  SetDataSource(inner, innerSource);
  inner.bands = {MakeBand(kDetail, 20, {FieldObject("Trim(Orders.ITEM)", "", {0, 0, 90, 18})})};
  SectionSpec s;
  s.fields = SectionFields();
  DataSourceSpec source;
  source.root.file = "cust.dbf";
  source.root.alias = "Outer";
  SetDataSource(s, source);
  s.bands = {
      MakeBand(kPageHeader, 30, {FieldObject(kPageOfPagesExp, "", {0, 0, 300, 18})}),
      MakeBand(kDetail, 100,
               {FieldObject("Outer.NAME", "", {0, 0, 150, 18}),
                EmbeddedSectionObject({200, 10, 200, 80}, inner)}),
  };
  return t.WriteReport("embedded.rpt", MakeReport({s}, true));
}

// Orders grouped by customer with group totals, "Page N of M", a page footer and a summary.
std::string Grouped(PageInvariantCases& t) {
  std::vector<std::vector<rt::Value>> rows;
  for (int i = 1; i <= 120; ++i)
    rows.push_back(
        {rt::Value(int32_t{1 + (i - 1) / 7}), rt::Value(int32_t{1000 + i}), rt::Value(1.5 * i)});
  t.WriteTable("orders.dbf", {{"CUSTNO", 'N', 4, 0}, {"ORDERNO", 'N', 6, 0}, {"AMOUNT", 'N', 9, 2}},
               rows);
  SectionSpec s = TableSection("orders.dbf", "Orders");
  s.groups = {{"Customer", "Orders.CUSTNO"}};
  s.variables = {VariableRecord("nSum", "Customer", 1, "0", "nSum + Orders.AMOUNT"),
                 VariableRecord("nTotal", "Report", 2, "0", "nTotal + Orders.AMOUNT")};
  s.bands = {
      MakeBand(kPageHeader, 30, {FieldObject(kPageOfPagesExp, "", {0, 0, 300, 18})}),
      MakeBand(GroupHeader(1), 24,
               {FieldObject("'Customer ' + LTrim(Str(Orders.CUSTNO))", "", {0, 2, 300, 18})}),
      MakeBand(kDetail, 18,
               {FieldObject("Orders.ORDERNO", "999999", {20, 0, 90, 18}),
                FieldObject("Orders.AMOUNT", "9,999.99", {120, 0, 100, 18})}),
      MakeBand(GroupFooter(1), 24, {FieldObject("nSum", "99,999.99", {120, 2, 100, 18})}),
      MakeBand(kPageFooter, 20, {FieldObject("'Last ' + LTrim(Str(nTotal))", "", {0, 0, 300, 18})}),
      MakeBand(kSummary, 30,
               {TextObject("Total", {0, 4, 100, 18}),
                FieldObject("nTotal", "999,999.99", {120, 4, 100, 18})}),
  };
  return t.WriteReport("grouped.rpt", MakeReport({s}, true));
}

// The samples, written by the sample generator into the test's folder.
std::string Sample(PageInvariantCases& t, const std::string& name) {
  EXPECT_TRUE(WriteSamples(t.Path("")));
  return t.Path(name);
}

TEST_F(PageInvariantCases, GrowingFieldsGroupsAndPageOfPages) {
  CheckReport("growing", Growing(*this));
  CheckReport("grouped", Grouped(*this));
}

// A cross-tab over three pages, one test per aggregate (average, count, maximum, minimum, sum).
class PageInvariantCrossTabs : public PageInvariantCases,
                               public ::testing::WithParamInterface<int> {};

TEST_P(PageInvariantCrossTabs, EveryWayGivesTheSamePages) {
  CheckReport("crosstab" + std::to_string(GetParam()), CrossTabOf(*this, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Aggregates, PageInvariantCrossTabs, ::testing::Range(1, 6));

TEST_F(PageInvariantCases, EmbeddedSectionOverARelation) {
  CheckReport("embedded", Embedded(*this));
}

// The samples, one test each: the grouped list of 3,000 orders, labels, master and detail,
// pictures, rich text with a chart, and a cross-tab.
class PageInvariantSamples : public PageInvariantCases,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(PageInvariantSamples, EveryWayGivesTheSamePages) {
  CheckReport(fs::path(GetParam()).stem().string(), Sample(*this, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Samples, PageInvariantSamples,
                         ::testing::Values("grouped.rpt", "labels.rpt", "masterdetail.rpt",
                                           "picture.rpt", "richtext.rpt", "crosstab.rpt"),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });

}  // namespace
}  // namespace kw::e2e
