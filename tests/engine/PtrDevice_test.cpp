#include <gtest/gtest.h>

#include <sstream>

#include "DeviceFixture.h"
#include "core/KwState.h"
#include "core/LanguageLibrary.h"
#include "engine/PtrDevice.h"
#include "platform/gdi/MeasureDC.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Window.h"
#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/Error.h"

namespace kw {
namespace {

using test::BlockBytes;
using test::RawDevMode;
using test::RawDevNames;

class DeviceTest : public ::testing::Test {
 protected:
  std::unique_ptr<PtrDevice> Make(bool pdfFallback = true) {
    PtrDevice::Services s;
    s.catalogue = printers_.catalogue.get();
    s.dialog = dialog_.Fn();
    s.pdfFallback = pdfFallback;
    return std::make_unique<PtrDevice>(nullptr, nullptr, std::move(s));
  }

  test::Printers printers_ = test::MakePrinters();
  test::ScriptedDialog dialog_;
};

TEST_F(DeviceTest, NewDeviceTakesTheDefaultPrinter) {
  auto d = Make();
  EXPECT_TRUE(d->IsValid());
  EXPECT_EQ(d->PrinterName(), "Office Laser");
  EXPECT_EQ(d->PrinterDriver(), "HP LaserJet 4");
  EXPECT_EQ(d->PrinterPort(), "ipp://office/laser");
  EXPECT_EQ(d->PaperSize(), 9);
  EXPECT_EQ(d->PrintDlgFlags(),
            gui::PD_COLLATE | gui::PD_USEDEVMODECOPIESANDCOLLATE | gui::PD_NOSELECTION);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d->aMargins[i], 1.0);
  EXPECT_EQ(d->LogPixelsPerInchX(), gdi::ScreenPixelsPerInch());
  EXPECT_EQ(d->Error(), 0u);
}

TEST_F(DeviceTest, WithoutADefaultPrinterTheDeviceTakesThePdfPrinter) {
  dialog_.failDefault = true;
  auto d = Make();
  EXPECT_TRUE(d->IsValid());
  EXPECT_EQ(d->PrinterName(), gdi::PrinterCatalogue::kPdfPrinterName);
  EXPECT_EQ(d->Error(), gui::PDERR_NODEFAULTPRN) << "the failed query stays visible";
  EXPECT_TRUE(d->AmInstalled());
  EXPECT_GT(d->LogPaperLength(), 0);
}

TEST_F(DeviceTest, ADeviceWithoutSettingsAnswersTheNoneValues) {
  dialog_.failDefault = true;
  auto d = Make(/*pdfFallback=*/false);
  EXPECT_FALSE(d->IsValid());
  EXPECT_EQ(d->Error(), gui::PDERR_NODEFAULTPRN);
  EXPECT_EQ(d->PrinterName(), "");
  EXPECT_FALSE(d->Landscape());
  EXPECT_EQ(d->Copies(), 1);
  EXPECT_FALSE(d->Color());
  EXPECT_EQ(d->Duplex(), -1);
  EXPECT_EQ(d->DefaultPaperSource(), 7);
  EXPECT_EQ(d->PrintQuality(), 0);
  EXPECT_EQ(d->XPrinterRes(), 0);
  EXPECT_EQ(d->YPrinterRes(), 0);
  EXPECT_EQ(d->DeviceModeFields(), 0u);
  EXPECT_EQ(d->PaperSize(), 0);
  EXPECT_EQ(d->PaperLength(), 0);
  EXPECT_DOUBLE_EQ(d->PaperLengthInches(), 11);
  EXPECT_DOUBLE_EQ(d->PaperWidthInches(), 8.5);
  EXPECT_DOUBLE_EQ(d->MaxPaperWidthInches(), 8.5);
  EXPECT_EQ(d->PrintDlgFlags(), 0u);
  EXPECT_FALSE(d->Print2File());
  EXPECT_FALSE(d->SetLandscape(true));
  EXPECT_FALSE(d->SetCopies(2));
  EXPECT_FALSE(d->SetColor(true));
  EXPECT_FALSE(d->SetPaperSize(9));
  EXPECT_FALSE(d->SetPrint2File(true));
  EXPECT_TRUE(d->SetPrintDlgFlags(0x20)) << "the dialog block is still there";
  EXPECT_FALSE(d->ShowPrintDlg());
  EXPECT_FALSE(d->ShowSetupDlg());
  EXPECT_TRUE(dialog_.calls.empty());
  EXPECT_EQ(d->CreatePrinterDC(), nullptr);
  EXPECT_EQ(d->HPixelsPerInch(), 0);
  EXPECT_TRUE(d->GetPaperSizes().empty());
  // A printer chosen by hand makes it usable again.
  EXPECT_TRUE(d->SetPrinterByName("office inkjet"));
  EXPECT_TRUE(d->IsValid());
}

TEST_F(DeviceTest, SelectingPrintersByNameAndPort) {
  struct Case {
    const char* what;
    std::function<bool(PtrDevice&)> select;
    bool ok;
    const char* printer;  // selected afterwards
  };
  const Case kCases[] = {
      {"name, case and blanks ignored",
       [](PtrDevice& d) { return d.SetPrinterByName("  office INKJET "); }, true, "Office Inkjet"},
      {"name with its port",
       [](PtrDevice& d) { return d.SetPrinterByName("Office Inkjet", "USB://EPSON/INK"); }, true,
       "Office Inkjet"},
      {"name with another printer's port",
       [](PtrDevice& d) { return d.SetPrinterByName("Office Inkjet", "ipp://office/laser"); },
       false, "Office Laser"},
      {"a prefix is not a name", [](PtrDevice& d) { return d.SetPrinterByName("Office"); }, false,
       "Office Laser"},
      {"by port", [](PtrDevice& d) { return d.SetPrinterByPort(" usb://epson/ink"); }, true,
       "Office Inkjet"},
      {"by port and the wrong name",
       [](PtrDevice& d) { return d.SetPrinterByPort("usb://epson/ink", "Office Laser"); }, false,
       "Office Laser"},
      {"not installed", [](PtrDevice& d) { return d.SetPrinterByName("Nowhere"); }, false,
       "Office Laser"},
      {"vanished after it was listed",
       [](PtrDevice& d) { return d.SetPrinterByName("Gone Printer"); }, false, "Office Laser"},
      {"refused during a preview",
       [](PtrDevice& d) {
         d.SetInPreview(true);
         const bool ok = d.SetPrinterByName("Office Inkjet");
         d.SetInPreview(false);
         return ok;
       },
       false, "Office Laser"},
      {"refused during a print",
       [](PtrDevice& d) {
         d.SetInPrint(true);
         const bool ok = d.SetPrinterTo("Office Inkjet", "x", "y");
         d.SetInPrint(false);
         return ok;
       },
       false, "Office Laser"},
      {"allowed during an export",
       [](PtrDevice& d) {
         d.SetInExport(true);
         const bool ok = d.SetPrinterByName("Office Inkjet");
         d.SetInExport(false);
         return ok;
       },
       true, "Office Inkjet"},
      {"the PDF printer is always there",
       [](PtrDevice& d) { return d.SetPrinterByName("pdf printer"); }, true, "PDF Printer"},
  };
  for (const Case& c : kCases) {
    auto d = Make();
    d->SetLandscape(true);
    EXPECT_EQ(c.select(*d), c.ok) << c.what;
    EXPECT_EQ(d->PrinterName(), c.printer) << c.what;
    // A new printer comes with its own settings; a refused one leaves the old ones alone.
    EXPECT_EQ(d->Landscape(), !c.ok) << c.what;
  }
}

TEST_F(DeviceTest, NamesBlockOfAChosenPrinterHasTheStoredLayout) {
  printers_.source->AddPrinter({"P", "Driver01", "LPT1:", false}, test::InkjetCaps());
  auto d = Make();
  ASSERT_TRUE(d->SetPrinterByName("p"));
  const std::vector<uint8_t> b = d->DevNames()->Serialize();
  ASSERT_EQ(b.size(), 26u);
  EXPECT_EQ(b[2] | b[3] << 8, 8) << "device";
  EXPECT_EQ(b[0] | b[1] << 8, 10) << "driver";
  EXPECT_EQ(b[4] | b[5] << 8, 19) << "port";
  EXPECT_EQ(b[6] | b[7] << 8, 0) << "wDefault";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8])), "P");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[10])), "Driver01");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[19])), "LPT1:");
}

TEST_F(DeviceTest, InstalledCheckMatchesExactlyThenByPrefix) {
  struct Case {
    const char* stored;
    bool installed;
    const char* selected;
    bool ownDefaults;  // the selected printer's own settings replaced the stored ones
  };
  const Case kCases[] = {
      {"Office Inkjet", true, "Office Inkjet", false},
      {"  office inkjet ", true, "  office inkjet ", false},
      {"Office", true, "Office Laser", true},
      {"office i", true, "Office Inkjet", true},
      {"", true, "Office Laser", true},
      {"Elsewhere", false, "Elsewhere", false},
  };
  for (const Case& c : kCases) {
    auto d = Make();
    ASSERT_TRUE(d->SetPrinterByName("Office Inkjet"));
    d->SetCopies(5);
    // Stored names as a report file brings them.
    const_cast<gdi::DevNames*>(d->DevNames())->device = c.stored;
    EXPECT_EQ(d->AmInstalled(), c.installed) << c.stored;
    EXPECT_EQ(d->PrinterName(), c.selected) << c.stored;
    EXPECT_EQ(d->Copies(), c.ownDefaults ? 1 : 5) << c.stored;
  }
}

TEST_F(DeviceTest, SettingsPropertiesFollowTheFieldBits) {
  struct Case {
    const char* what;
    uint32_t fields;
    std::function<void(gdi::DevMode&)> members;
    std::function<int64_t(const PtrDevice&)> read;
    int64_t expected;
  };
  const auto all = [](gdi::DevMode& m) {
    m.copies = 4;
    m.defaultSource = 2;
    m.printQuality = 600;
    m.yResolution = 300;
    m.color = gdi::DMCOLOR_COLOR;
    m.duplex = gdi::DMDUP_VERTICAL;
    m.orientation = gdi::DMORIENT_LANDSCAPE;
  };
  const auto draft = [](gdi::DevMode& m) { m.printQuality = -1; };
  const Case kCases[] = {
      {"copies with its bit", gdi::DM_COPIES, all, [](auto& d) { return d.Copies(); }, 4},
      {"copies without", 0, all, [](auto& d) { return d.Copies(); }, 1},
      {"source with its bit", gdi::DM_DEFAULTSOURCE, all,
       [](auto& d) { return d.DefaultPaperSource(); }, 2},
      {"source without", 0, all, [](auto& d) { return d.DefaultPaperSource(); }, 7},
      {"quality with its bit", gdi::DM_PRINTQUALITY, all, [](auto& d) { return d.PrintQuality(); },
       600},
      {"quality without", 0, all, [](auto& d) { return d.PrintQuality(); }, 0},
      {"x resolution", gdi::DM_PRINTQUALITY, all, [](auto& d) { return d.XPrinterRes(); }, 600},
      {"x resolution of a draft code", gdi::DM_PRINTQUALITY, draft,
       [](auto& d) { return d.XPrinterRes(); }, 0},
      {"draft code as quality", gdi::DM_PRINTQUALITY, draft,
       [](auto& d) { return d.PrintQuality(); }, -1},
      {"y resolution with its bit", gdi::DM_YRESOLUTION, all,
       [](auto& d) { return d.YPrinterRes(); }, 300},
      {"y resolution without", 0, all, [](auto& d) { return d.YPrinterRes(); }, 0},
      {"colour whatever the bits", 0, all, [](auto& d) { return int64_t(d.Color()); }, 1},
      {"duplex whatever the bits", 0, all, [](auto& d) { return d.Duplex(); }, 2},
      {"landscape whatever the bits", 0, all, [](auto& d) { return int64_t(d.Landscape()); }, 1},
      {"paper size needs its bit", 0, all, [](auto& d) { return d.PaperSize(); }, 0},
      {"fields unsigned", 0x80000001u, all, [](auto& d) { return int64_t(d.DeviceModeFields()); },
       0x80000001ll},
  };
  for (const Case& c : kCases) {
    auto d = Make();
    gdi::DevMode& dm = *d->DevMode();
    dm.fields = c.fields;
    c.members(dm);
    EXPECT_EQ(c.read(*d), c.expected) << c.what;
  }
}

TEST_F(DeviceTest, AssignsWriteMembersAndLeaveTheBitsAlone) {
  auto d = Make();
  gdi::DevMode& dm = *d->DevMode();
  dm.fields = 0;
  EXPECT_TRUE(d->SetColor(true));
  EXPECT_EQ(dm.color, gdi::DMCOLOR_COLOR);
  EXPECT_TRUE(d->SetColor(false));
  EXPECT_EQ(dm.color, gdi::DMCOLOR_MONOCHROME);
  EXPECT_TRUE(d->SetLandscape(true));
  EXPECT_EQ(dm.orientation, gdi::DMORIENT_LANDSCAPE);
  EXPECT_TRUE(d->SetCopies(70000));
  EXPECT_EQ(dm.copies, 32767) << "held at what the member can take";
  EXPECT_TRUE(d->SetXPrinterRes(1200));
  EXPECT_EQ(dm.printQuality, 1200);
  EXPECT_TRUE(d->SetDefaultPaperSource(4));
  EXPECT_TRUE(d->SetDuplex(3));
  EXPECT_TRUE(d->SetYPrinterRes(600));
  EXPECT_EQ(dm.fields, 0u);
  // The paper members add their bits.
  EXPECT_TRUE(d->SetPaperLength(2794));
  EXPECT_TRUE(d->SetPaperWidth(2159));
  EXPECT_EQ(dm.fields, gdi::DM_PAPERLENGTH | gdi::DM_PAPERWIDTH);
  EXPECT_EQ(d->PaperLength(), 2794);
  EXPECT_EQ(d->PaperWidth(), 2159);
}

TEST_F(DeviceTest, DialogFlagProperties) {
  auto d = Make();
  const uint32_t base = d->PrintDlgFlags();
  EXPECT_TRUE(d->SetPrint2File(true));
  EXPECT_TRUE(d->Print2File());
  EXPECT_TRUE(d->SetHidePrint2File(true));
  EXPECT_TRUE(d->SetDisablePrint2File(true));
  EXPECT_EQ(d->PrintDlgFlags(),
            base | gui::PD_PRINTTOFILE | gui::PD_HIDEPRINTTOFILE | gui::PD_DISABLEPRINTTOFILE);
  EXPECT_TRUE(d->SetPrint2File(false));
  EXPECT_TRUE(d->SetNoSelection(false));
  EXPECT_EQ(d->PrintDlgFlags() & (gui::PD_PRINTTOFILE | gui::PD_NOSELECTION), 0u);
  EXPECT_TRUE(d->SetSupport1ofN(true));
  EXPECT_FALSE(d->SetSupport1ofN(false)) << "answers the value stored";
}

TEST_F(DeviceTest, PaperSizeAssignTakesThePrintersName) {
  struct Case {
    int code;
    const char* formName;
  };
  const Case kCases[] = {
      {1, "Letter"},
      {70, "A6"},
      {66, "A2 Poster Sheet With A Rather L"},  // trimmed, then cut to 31 characters
      {5, ""},                                  // the laser does not list Legal
      {256, ""},
  };
  for (const Case& c : kCases) {
    auto d = Make();
    d->DevMode()->fields = 0;
    d->DevMode()->formName = "old";
    ASSERT_TRUE(d->SetPaperSize(c.code));
    EXPECT_EQ(d->PaperSize(), c.code);
    EXPECT_EQ(d->DevMode()->formName, c.formName) << c.code;
    EXPECT_EQ(d->DeviceModeFields(), uint32_t(gdi::DM_PAPERSIZE)) << c.code;
  }
}

bool LaserForms(const std::string& printer, const std::string& form, gdi::SIZE* size) {
  if (printer != "Office Laser" || form != "A2 Poster Sheet With A Rather L") return false;
  *size = {400000, 600000};  // not the listed size, so the test tells form from list
  return true;
}

TEST_F(DeviceTest, PageGeometry) {
  struct Case {
    const char* what;
    int paper;
    bool landscape;
    double margin;  // all four
    int ppi;
    int32_t paperWidth, paperLength, areaWidth, areaLength;
  };
  const Case kCases[] = {
      {"Letter, 96 lpi, 1 inch", 1, false, 1, 96, 816, 1056, 624, 864},
      {"A4, 96 lpi, half an inch", 9, false, 0.5, 96, 794, 1123, 698, 1027},
      {"A4 landscape", 9, true, 0.5, 96, 1123, 794, 1027, 698},
      {"A6 from the printer list", 70, false, 0, 254, 1050, 1480, 1050, 1480},
      {"A2 from the form", 66, false, 0, 254, 4000, 6000, 4000, 6000},
      {"the form turned", 66, true, 0, 254, 6000, 4000, 6000, 4000},
      {"code above 41 nobody lists", 90, true, 0, 100, 850, 1100, 850, 1100},
      {"margins wider than the paper", 1, false, 5, 100, 850, 1100, -150, 100},
  };
  FormQuery previous = SetFormQuery(&LaserForms);
  for (const Case& c : kCases) {
    auto d = Make();
    ASSERT_TRUE(d->SetPaperSize(c.paper));
    d->SetLandscape(c.landscape);
    d->aMargins = {c.margin, c.margin, c.margin, c.margin};
    d->SetLogPixelsPerInchX(c.ppi);
    d->SetLogPixelsPerInchY(c.ppi);
    EXPECT_EQ(d->LogPaperWidth(), c.paperWidth) << c.what;
    EXPECT_EQ(d->LogPaperLength(), c.paperLength) << c.what;
    EXPECT_EQ(d->LogPrintAreaWidth(), c.areaWidth) << c.what;
    EXPECT_EQ(d->LogPrintAreaLength(), c.areaLength) << c.what;
  }
  SetFormQuery(previous);
}

TEST_F(DeviceTest, CustomSizeIsTurnedByLandscape) {
  auto d = Make();
  ASSERT_TRUE(d->SetPaperSize(256));
  d->SetPaperLength(2794);
  d->SetPaperWidth(2159);
  EXPECT_DOUBLE_EQ(d->PaperLengthInches(), 11);
  EXPECT_DOUBLE_EQ(d->PaperWidthInches(), 8.5);
  d->SetLandscape(true);
  EXPECT_DOUBLE_EQ(d->PaperLengthInches(), 8.5);
  EXPECT_DOUBLE_EQ(d->PaperWidthInches(), 11);
  // The block keeps the upright sheet.
  EXPECT_EQ(d->PaperLength(), 2794);
  EXPECT_EQ(d->PaperWidth(), 2159);
}

TEST_F(DeviceTest, PrinterCapabilities) {
  auto d = Make();
  EXPECT_EQ(d->GetPaperSizes().size(), 4u);
  ASSERT_EQ(d->GetPaperBins().size(), 2u);
  EXPECT_EQ(d->GetPaperBins()[1], (gdi::BinInfo{4, "Manual Feed"}));
  EXPECT_EQ(d->MinMaxPaperSize(true), (gui::Dimension{4318, 5588}));
  EXPECT_EQ(d->MinMaxPaperSize(false), (gui::Dimension{500, 800}));
  EXPECT_DOUBLE_EQ(d->MaxPaperLengthInches(), 22);
  EXPECT_EQ(d->HPixelsPerInch(), 300);
  EXPECT_EQ(d->VPixelsPerInch(), 300);
}

TEST_F(DeviceTest, PrinterContextWithCollatedCopies) {
  auto d = Make();
  d->DevMode()->copies = 3;
  d->SetCollateCopies(true);
  auto dc = d->CreatePrinterDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(d->DevMode()->copies, 3) << "one copy for the context only";
  // A printer that vanished between runs gives no context.
  d->SetCollateCopies(false);
  const_cast<gdi::DevNames*>(d->DevNames())->device = "Gone Printer";
  EXPECT_EQ(d->CreatePrinterDC(), nullptr);
  EXPECT_EQ(d->CreatePrinterIC(), nullptr);
}

TEST_F(DeviceTest, ResetOutsideARunDoesNothing) {
  auto d = Make();
  EXPECT_FALSE(d->ResetDC());
  auto dc = gdi::CreateInfoDC(96, 100, 100);
  d->SetDeviceContext(dc.get());
  d->SetInPreview(true);
  EXPECT_TRUE(d->ResetDC());
  // The page under way keeps its context and what was drawn into it.
  EXPECT_EQ(d->DeviceContext(), dc.get());
  EXPECT_TRUE(d->PaperChanged());
}

TEST_F(DeviceTest, PrintDialogRetries) {
  struct Case {
    const char* what;
    std::vector<gui::PrintDlgOutcome> script;
    bool accepted;
    size_t calls;
    uint32_t error;
  };
  const Case kCases[] = {
      {"confirmed", {{true, 0}}, true, 1, 0},
      {"cancelled", {{false, 0}}, false, 1, 0},
      {"default differs, then confirmed", {{false, 0x100C}, {true, 0}}, true, 2, 0x100C},
      {"printer gone, then confirmed on the default",
       {{false, 0x100B}, {true, 0}},
       true,
       2,
       0x100B},
      {"default differs, then gone, then cancelled",
       {{false, 0x100C}, {false, 0x100B}, {false, 0}},
       false,
       3,
       0},
      {"other failure: no retry", {{false, 0x1008}}, false, 1, 0x1008},
  };
  for (const Case& c : kCases) {
    dialog_ = {};
    dialog_.script.assign(c.script.begin(), c.script.end());
    auto d = Make();
    ASSERT_TRUE(d->SetPrinterByName("Office Inkjet"));
    const_cast<gdi::DevNames*>(d->DevNames())->flags = gdi::DN_DEFAULTPRN;
    d->SetLandscape(true);
    EXPECT_EQ(d->ShowPrintDlg(), c.accepted) << c.what;
    ASSERT_EQ(dialog_.calls.size(), c.calls) << c.what;
    EXPECT_EQ(d->Error(), c.error) << c.what;
    const auto& first = dialog_.calls[0];
    EXPECT_EQ(first.fromPage, 1) << c.what;
    EXPECT_EQ(first.toPage, 1) << c.what;
    EXPECT_TRUE(first.hasHook) << c.what;
    EXPECT_EQ(first.flags & (gui::PD_ENABLEPRINTHOOK | gui::PD_USEDEVMODECOPIESANDCOLLATE),
              gui::PD_ENABLEPRINTHOOK | gui::PD_USEDEVMODECOPIESANDCOLLATE);
    for (size_t i = 1; i < dialog_.calls.size(); ++i) {
      const auto& call = dialog_.calls[i];
      if (c.script[i - 1].error == 0x100C) {
        EXPECT_EQ(call.namesFlags & gdi::DN_DEFAULTPRN, 0) << c.what;
        EXPECT_EQ(call.device, "Office Inkjet") << c.what;
      } else {
        EXPECT_EQ(call.device, "Office Laser") << c.what << ": the default printer";
        EXPECT_EQ(call.orientation, gdi::DMORIENT_LANDSCAPE) << c.what << ": critical members";
      }
    }
  }
}

TEST_F(DeviceTest, SetupDialogRestoresTheFlags) {
  dialog_.script = {{false, 0x100B}, {true, 0}};
  auto d = Make();
  const uint32_t before = d->PrintDlgFlags();
  EXPECT_TRUE(d->ShowSetupDlg());
  ASSERT_EQ(dialog_.calls.size(), 2u);
  EXPECT_EQ(dialog_.calls[0].flags, gui::PD_PRINTSETUP);
  EXPECT_EQ(dialog_.calls[1].flags, gui::PD_PRINTSETUP);
  EXPECT_EQ(d->PrintDlgFlags(), before);
}

TEST(PrintHook, RemovesTheHighestPageFromChildTexts) {
  gui::ScopedDesktop desktop;
  gui::Window dlg;
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case kCases[] = {
      {"Pages 1 to 32000 ", "Pages 1 to "},
      {"32000 32000 x", "x"},
      {"to 32000", "to 32000"},
      {"nothing here", "nothing here"},
  };
  std::vector<std::unique_ptr<gui::Window>> children;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    children.push_back(std::make_unique<gui::Window>(
        dlg, int(100 + i), gui::Rect::FromXYWH(0, 0, 10, 10), gui::WS_CHILD | gui::WS_VISIBLE));
    desktop->SetWindowText(children.back()->GetHandle(), kCases[i].text);
  }
  gui::Message m{dlg.GetHandle(), gui::WM_INITDIALOG, 0, 0};
  EXPECT_EQ(PtrDevice::KwPrintHook(m), 0);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    char buf[128];
    desktop->GetWindowText(children[i]->GetHandle(), buf, sizeof buf);
    EXPECT_STREQ(buf, kCases[i].shown) << kCases[i].text;
  }
  // Other messages touch nothing.
  desktop->SetWindowText(children[0]->GetHandle(), "1 32000 ");
  gui::Message other{dlg.GetHandle(), gui::WM_COMMAND, 0, 0};
  EXPECT_EQ(PtrDevice::KwPrintHook(other), 0);
  char buf[128];
  desktop->GetWindowText(children[0]->GetHandle(), buf, sizeof buf);
  EXPECT_STREQ(buf, "1 32000 ");
}

// --- The device block of a report file ------------------------------------------------------

class ImportTest : public DeviceTest {
 protected:
  void SetUp() override {
    previous_ = rt::SetErrorBlock(rt::MakeBlock([this](rt::Args a) {
      errors_.push_back(a.empty() ? nullptr : rt::AsError(a[0]));
      return rt::Value();
    }));
  }
  void TearDown() override { rt::SetErrorBlock(previous_); }

  rt::BlockRef previous_;
  std::vector<rt::ErrorRef> errors_;
};

const std::string kMargins[4] = {"0.5", "1", "0,25", "2"};

TEST_F(ImportTest, EmptyBlockKeepsPrinterAndMargins) {
  auto d = Make();
  std::istringstream in("01    0NEXT");
  EXPECT_TRUE(d->ImportCfg("REZ_V02.001_RPT_FILE", in));
  EXPECT_EQ(in.tellg(), 7);
  EXPECT_EQ(d->PrinterName(), "Office Laser");
  EXPECT_EQ(d->LeftMargin(), 1);
  EXPECT_EQ(KwertoState(), kDeviceBlockState);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ImportTest, StoredPrinters) {
  struct Case {
    const char* what;
    const char* stored;
    const char* selected;
    int16_t paper;  // afterwards
    bool landscape;
    size_t cut = 0;  // the stored settings block cut to this many bytes
    int copies = 3;
    const char* form = "A5";
  };
  const Case kCases[] = {
      {"installed: stored settings kept", "Office Inkjet", "Office Inkjet", 11, true},
      {"not installed: the default with the stored paper", "Designer's Printer", "Office Laser", 11,
       true},
      {"a prefix: that printer with its own settings", "office l", "Office Laser", 9, false, 0, 1,
       "A4"},
      {"not installed, stored block cut before the copies", "Designer's Printer", "Office Laser",
       70, true, 54, 1, "A6"},
  };
  for (const Case& c : kCases) {
    errors_.clear();
    auto d = Make();
    RawDevMode raw;
    raw.deviceName = c.stored;
    raw.paperSize = c.cut ? 70 : 11;  // A6 or A5
    raw.orientation = 2;
    raw.copies = 3;
    raw.fields |= 0x100;
    raw.cutTo = c.cut;
    raw.formName = "A5";
    raw.privateBytes = 64;
    raw.dmDriverExtra = 64;
    const std::string bytes =
        BlockBytes(raw.Bytes(), RawDevNames("drv", c.stored, "port"), kMargins);
    std::istringstream in(bytes + "NEXT");
    EXPECT_TRUE(d->ImportCfg(in)) << c.what;
    EXPECT_TRUE(errors_.empty()) << c.what;
    EXPECT_EQ(in.tellg(), std::streamoff(bytes.size())) << c.what;
    EXPECT_EQ(d->PrinterName(), c.selected) << c.what;
    EXPECT_EQ(d->DevMode()->paperSize, c.paper) << c.what;
    EXPECT_EQ(d->Landscape(), c.landscape) << c.what;
    EXPECT_EQ(d->DevMode()->copies, c.copies) << c.what;
    EXPECT_EQ(d->DevMode()->formName, c.form) << c.what;
    EXPECT_DOUBLE_EQ(d->LeftMargin(), 0.5) << c.what;
    EXPECT_DOUBLE_EQ(d->TopMargin(), 1) << c.what;
    EXPECT_DOUBLE_EQ(d->RightMargin(), 0.25) << c.what;
    EXPECT_DOUBLE_EQ(d->BottomMargin(), 2) << c.what;
  }
}

TEST_F(ImportTest, DamagedBlockRaisesTheDeviceError) {
  RawDevMode raw;
  std::vector<uint8_t> badNames = RawDevNames("drv", "Office Inkjet", "port");
  test::Put16(badNames, 4, 9000);
  struct Case {
    const char* what;
    std::string bytes;
    bool marginsRead;
  };
  const Case kCases[] = {
      {"names size 0", BlockBytes(raw.Bytes(), {}, kMargins), true},
      {"names offsets out of range", BlockBytes(raw.Bytes(), badNames, kMargins), true},
      {"truncated", BlockBytes(raw.Bytes(), badNames, kMargins).substr(0, 100), false},
  };
  for (const Case& c : kCases) {
    errors_.clear();
    auto d = Make();
    std::istringstream in(c.bytes);
    EXPECT_FALSE(d->ImportCfg(in)) << c.what;
    ASSERT_EQ(errors_.size(), 1u) << c.what;
    ASSERT_NE(errors_[0], nullptr) << c.what;
    EXPECT_EQ(errors_[0]->description, kwLangString(kDeviceBlockErrorText)) << c.what;
    EXPECT_EQ(d->PrinterName(), "Office Laser") << c.what << ": the printer stays";
    EXPECT_DOUBLE_EQ(d->LeftMargin(), c.marginsRead ? 0.5 : 1) << c.what;
    EXPECT_EQ(KwertoState(), kDeviceBlockState);
  }
}

TEST(DeviceByName, ClassNameCreatesADeviceWithItsOwners) {
  PtrDevice::RegisterClass();
  test::Printers printers = test::MakePrinters();
  PtrDevice::Services s;
  s.catalogue = printers.catalogue.get();
  PtrDevice::Services previous = PtrDevice::SetDefaultServices(s);
  gui::ScopedDesktop desktop;
  gui::Window owner;
  auto ownerObject = std::make_shared<rt::Object>();
  const rt::Value args[] = {rt::Value(rt::Pointer{&owner}), rt::Value(ownerObject)};
  rt::ObjectRef o = rt::ClassRegistry::Global().CreateInstance("ptrdevice", args);
  auto device = std::dynamic_pointer_cast<OutputDevice>(o);
  ASSERT_NE(device, nullptr);
  auto* d = static_cast<PtrDevice*>(device.get());
  EXPECT_TRUE(d->IsValid());
  EXPECT_EQ(d->WindowOwner(), &owner);
  EXPECT_NE(d->ReportOwner(), nullptr);
  EXPECT_EQ(d->PrinterName(), "Office Laser");
  PtrDevice::SetDefaultServices(previous);
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

TEST(DeviceDialogs, ABreakOutOfTheDialogIsACancel) {
  test::Printers printers = test::MakePrinters();
  PtrDevice::Services s;
  s.catalogue = printers.catalogue.get();
  s.dialog = [](gui::PrintDlgData& d, const gdi::PrinterCatalogue& cat) -> gui::PrintDlgOutcome {
    if (d.flags & gui::PD_RETURNDEFAULT) return gui::PrintDlg(d, cat);
    rt::Break(rt::Value("window handler failed"));
  };
  PtrDevice d(nullptr, nullptr, s);
  const uint32_t flags = d.PrintDlgFlags();
  EXPECT_FALSE(d.ShowSetupDlg());
  EXPECT_EQ(d.PrintDlgFlags(), flags) << "flags restored on the way out";
  EXPECT_FALSE(d.ShowPrintDlg());
  EXPECT_EQ(d.PrinterName(), "Office Laser");
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

TEST(DeviceByName, PropertiesAndOperationsByName) {
  PtrDevice::RegisterClass();
  test::Printers printers = test::MakePrinters();
  PtrDevice::Services s;
  s.catalogue = printers.catalogue.get();
  auto device = std::make_shared<PtrDevice>(nullptr, nullptr, s);
  const rt::Value d{rt::ObjectRef(device)};
  const auto get = [&](const char* name) { return rt::IVarGet(d, rt::Symbol(name)); };
  const auto put = [&](const char* name, rt::Value v) { rt::IVarPut(d, rt::Symbol(name), v); };

  struct Assign {
    const char* name;
    rt::Value value;
    std::function<bool(const PtrDevice&)> check;
  };
  const Assign kAssigns[] = {
      {"Landscape", rt::Value(true), [](auto& x) { return x.Landscape(); }},
      {"PaperSize", rt::Value(70), [](auto& x) { return x.PaperSize() == 70; }},
      {"TopMargin", rt::Value(0.75), [](auto& x) { return x.TopMargin() == 0.75; }},
      {"RightMargin", rt::Value(2), [](auto& x) { return x.RightMargin() == 2; }},
      {"Copies", rt::Value(2), [](auto& x) { return x.DevMode()->copies == 2; }},
      {"LogPixelsPerInchY", rt::Value(254), [](auto& x) { return x.LogPixelsPerInchY() == 254; }},
      {"Support1ofN", rt::Value(true), [](auto& x) { return x.Support1ofN(); }},
      {"NoSelection", rt::Value(false),
       [](auto& x) { return (x.PrintDlgFlags() & gui::PD_NOSELECTION) == 0; }},
  };
  for (const Assign& a : kAssigns) {
    put(a.name, a.value);
    EXPECT_TRUE(a.check(*device)) << a.name;
  }
  EXPECT_TRUE(get("IsValid").AsLogical());
  EXPECT_TRUE(get("Landscape").AsLogical());
  EXPECT_EQ(get("PaperSize").AsLong(), 70);
  EXPECT_EQ(get("LogPrintAreaLength").AsLong(), device->LogPrintAreaLength());
  EXPECT_DOUBLE_EQ(get("PaperWidthInches").AsDouble(), device->PaperWidthInches());
  EXPECT_EQ(get("PrinterName").AsString(), "Office Laser");
  EXPECT_EQ(get("DeviceModeFields").AsDouble(), double(device->DeviceModeFields()));

  const rt::Value name[] = {rt::Value(" office inkjet ")};
  EXPECT_TRUE(rt::Send(d, rt::Symbol("SetPrinterByName"), name).AsLogical());
  EXPECT_EQ(device->PrinterName(), "Office Inkjet");
  const rt::Array rows = rt::Send(d, rt::Symbol("GetPrinters")).AsArray();
  ASSERT_EQ(rows.Len(), 4u);
  EXPECT_EQ(rows.At(4).AsArray().At(1).AsString(), gdi::PrinterCatalogue::kPdfPrinterName);
  const rt::Value paper[] = {rt::Value(9), rt::Value(false), rt::Value(true)};
  EXPECT_EQ(rt::Send(d, rt::Symbol("GetPaperSize"), paper).AsDouble(), 297);
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// The device over the window layer's own dialogs, driven by scripted responders.
TEST(DeviceDialogs, RealDialogsChangeTheDevice) {
  gui::ScopedDesktop desktop;
  test::Printers printers = test::MakePrinters();
  PtrDevice::Services s;
  s.catalogue = printers.catalogue.get();
  PtrDevice d(nullptr, nullptr, s);

  desktop->AddResponder("PrintSetupDlg", [](gui::ModalDriver& drv) {
    drv.Select(gui::kPaperCombo, 1);  // Letter
    drv.Check(gui::kLandscapeRadio, true);
    return drv.Click(gui::IDOK);
  });
  ASSERT_TRUE(d.ShowSetupDlg());
  EXPECT_EQ(d.PaperSize(), 1);
  EXPECT_TRUE(d.Landscape());
  EXPECT_EQ(d.LogPaperWidth(), LogicalUnits(11, d.LogPixelsPerInchX()));

  // The laser is the default; choosing the inkjet in the print dialog selects it. Later, with
  // the stored printer gone, the dialog opens on the default printer.
  int stage = 1;
  std::string shownPrinter;
  desktop->AddResponder("PrintDlg", [&](gui::ModalDriver& drv) {
    auto* combo = dynamic_cast<gui::ComboBox*>(drv.Modal().FindChild(gui::kPrinterCombo));
    if (combo) shownPrinter = combo->CurrentText();
    if (stage == 1) {
      drv.Select(gui::kPrinterCombo, 1);
      drv.SetText(gui::kCopiesEdit, "2");
    }
    return drv.Click(gui::IDOK);
  });
  ASSERT_TRUE(d.ShowPrintDlg()) << d.Error();
  EXPECT_EQ(d.PrinterName(), "Office Inkjet");
  EXPECT_EQ(d.Copies(), 2);
  EXPECT_TRUE(d.AmInstalled());

  stage = 2;
  const_cast<gdi::DevNames*>(d.DevNames())->device = "Removed Printer";
  ASSERT_TRUE(d.ShowPrintDlg());
  EXPECT_EQ(d.Error(), gui::PDERR_PRINTERNOTFOUND);
  EXPECT_EQ(shownPrinter, "Office Laser");
  EXPECT_EQ(d.PrinterName(), "Office Laser");
  EXPECT_EQ(d.Copies(), 2) << "the critical members went along";
}

TEST(DevicePrinters, ListRowsAreTrimmedAndThePdfPrinterIsAlwaysThere) {
  struct Case {
    std::vector<gdi::PrinterInfo> listed;
    std::vector<PrinterRow> rows;
  };
  const PrinterRow pdf{gdi::PrinterCatalogue::kPdfPrinterName,
                       gdi::PrinterCatalogue::kPdfPrinterDriver,
                       gdi::PrinterCatalogue::kPdfPrinterPort};
  const Case kCases[] = {
      {{}, {pdf}},
      {{{"  Spaced Name ", " Driver ", " ipp://q ", false}},
       {{"Spaced Name", "Driver", "ipp://q"}, pdf}},
      {{{"A", "", "", false}, {"B", "drv", "", false}}, {{"A", "", ""}, {"B", "drv", ""}, pdf}},
  };
  for (const Case& c : kCases) {
    auto source = std::make_unique<gdi::PrinterRecordingSource>();
    for (const gdi::PrinterInfo& p : c.listed) source->AddPrinter(p, test::InkjetCaps());
    gdi::PrinterCatalogue catalogue(std::move(source));
    PtrDevice::Services s;
    s.catalogue = &catalogue;
    PtrDevice d(nullptr, nullptr, s);
    EXPECT_EQ(d.GetPrinters(), c.rows);
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(d.PrinterName(), gdi::PrinterCatalogue::kPdfPrinterName) << "no default queue";
  }
}

}  // namespace
}  // namespace kw
