/*
 * Runs the print and print-setup dialogs over a caller's PrintDlgData block. PrintDlg settles the
 * cases that need no window or can't open one, picks the starting printer and shows a
 * PrintDialogWindow built from one of two templates. The window works on its own copy of the
 * printer settings, adapts it through SettingsFor when another printer is chosen, and in setup
 * mode refills the paper lists from it. Accept checks the entries before it writes to the block,
 * so on Cancel or a refused entry the dialog writes nothing back.
 */
#include "platform/gui/PrintDialog.h"

#include <algorithm>
#include <charconv>

#include "platform/gui/Button.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/DialogWindow.h"
#include "platform/gui/Edit.h"
#include "platform/gui/FixedText.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/TextBox.h"

namespace gui {

namespace {

constexpr std::uint32_t kTab = WS_VISIBLE | WS_TABSTOP;

// Trims blanks and then needs the whole rest to be a number: " 12 " gives 12, while "", "12a" and
// "+5" fail, as does a value too big for int. A minus sign is accepted, so range checks are up to
// the caller. After "12a" *out already holds 12, so it must not be used when the answer is false.
bool ParseInt(const std::string& s, int* out) {
  const char* b = s.data();
  const char* e = s.data() + s.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  if (b == e) return false;
  auto r = std::from_chars(b, e, *out);
  return r.ec == std::errc() && r.ptr == e;
}

DialogTemplate PrintTemplate() {
  DialogTemplate t;
  t.name = "PrintDlg";
  t.caption = "Print";
  t.dlu = Rect::FromXYWH(0, 0, 260, 150);
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls = {
      {0x440, ControlKind::FixedText, Rect::FromXYWH(8, 8, 40, 10), WS_VISIBLE, "&Printer:", ""},
      {kPrinterCombo, ControlKind::ComboBox, Rect::FromXYWH(50, 6, 200, 60), kTab, "", ""},
      {kPrintToFileCheck, ControlKind::CheckBox, Rect::FromXYWH(50, 24, 120, 10),
       kTab | BS_AUTOCHECKBOX, "Print to fi&le", ""},
      {0x430, ControlKind::GroupBox, Rect::FromXYWH(8, 40, 120, 80), WS_VISIBLE, "Print range", ""},
      {kAllPagesRadio, ControlKind::RadioButton, Rect::FromXYWH(14, 52, 100, 10),
       kTab | WS_GROUP | BS_AUTORADIOBUTTON, "&All", ""},
      {kSelectionRadio, ControlKind::RadioButton, Rect::FromXYWH(14, 64, 100, 10),
       WS_VISIBLE | BS_AUTORADIOBUTTON, "&Selection", ""},
      {kPagesRadio, ControlKind::RadioButton, Rect::FromXYWH(14, 76, 100, 10),
       WS_VISIBLE | BS_AUTORADIOBUTTON, "Pa&ges", ""},
      {0x441, ControlKind::FixedText, Rect::FromXYWH(14, 92, 20, 10), WS_VISIBLE | WS_GROUP,
       "&from:", ""},
      {kFromEdit, ControlKind::SingleLineEdit, Rect::FromXYWH(36, 90, 30, 12), kTab | WS_BORDER, "",
       ""},
      {0x442, ControlKind::FixedText, Rect::FromXYWH(70, 92, 14, 10), WS_VISIBLE, "&to:", ""},
      {kToEdit, ControlKind::SingleLineEdit, Rect::FromXYWH(86, 90, 30, 12), kTab | WS_BORDER, "",
       ""},
      {0x431, ControlKind::GroupBox, Rect::FromXYWH(136, 40, 116, 80), WS_VISIBLE, "Copies", ""},
      {0x443, ControlKind::FixedText, Rect::FromXYWH(142, 54, 60, 10), WS_VISIBLE,
       "Number of &copies:", ""},
      {kCopiesEdit, ControlKind::SingleLineEdit, Rect::FromXYWH(206, 52, 36, 12), kTab | WS_BORDER,
       "", ""},
      {kCollateCheck, ControlKind::CheckBox, Rect::FromXYWH(142, 72, 100, 10),
       kTab | BS_AUTOCHECKBOX, "C&ollate", ""},
      {IDOK, ControlKind::DefPushButton, Rect::FromXYWH(146, 128, 50, 14), kTab, "OK", ""},
      {IDCANCEL, ControlKind::PushButton, Rect::FromXYWH(202, 128, 50, 14), kTab, "Cancel", ""},
  };
  return t;
}

// The setup dialog reuses ids of the print dialog: 0x420 is Portrait here and All there, 0x421
// Landscape here and Selection there. Code that looks up either id must know from setup_ which
// template is in use.
DialogTemplate SetupTemplate() {
  DialogTemplate t;
  t.name = "PrintSetupDlg";
  t.caption = "Print Setup";
  t.dlu = Rect::FromXYWH(0, 0, 260, 124);
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls = {
      {0x440, ControlKind::FixedText, Rect::FromXYWH(8, 8, 40, 10), WS_VISIBLE, "&Printer:", ""},
      {kPrinterCombo, ControlKind::ComboBox, Rect::FromXYWH(50, 6, 200, 60), kTab, "", ""},
      {0x430, ControlKind::GroupBox, Rect::FromXYWH(8, 26, 150, 62), WS_VISIBLE, "Paper", ""},
      {0x441, ControlKind::FixedText, Rect::FromXYWH(14, 40, 30, 10), WS_VISIBLE, "Si&ze:", ""},
      {kPaperCombo, ControlKind::ComboBox, Rect::FromXYWH(46, 38, 106, 60), kTab, "", ""},
      {0x442, ControlKind::FixedText, Rect::FromXYWH(14, 60, 30, 10), WS_VISIBLE, "&Source:", ""},
      {kSourceCombo, ControlKind::ComboBox, Rect::FromXYWH(46, 58, 106, 60), kTab, "", ""},
      {0x431, ControlKind::GroupBox, Rect::FromXYWH(164, 26, 88, 62), WS_VISIBLE, "Orientation",
       ""},
      {kPortraitRadio, ControlKind::RadioButton, Rect::FromXYWH(170, 42, 76, 10),
       kTab | WS_GROUP | BS_AUTORADIOBUTTON, "P&ortrait", ""},
      {kLandscapeRadio, ControlKind::RadioButton, Rect::FromXYWH(170, 60, 76, 10),
       WS_VISIBLE | BS_AUTORADIOBUTTON, "L&andscape", ""},
      {IDOK, ControlKind::DefPushButton, Rect::FromXYWH(146, 102, 50, 14), kTab, "OK", ""},
      {IDCANCEL, ControlKind::PushButton, Rect::FromXYWH(202, 102, 50, 14), kTab, "Cancel", ""},
  };
  return t;
}

// The default mark matters on a later call: PrintDlg refuses names that carry it once another
// printer has become the default.
gdi::DevNames NamesOf(const gdi::PrinterInfo& p, bool isDefault) {
  gdi::DevNames n;
  n.driver = p.driver;
  n.device = p.name;
  n.output = p.port;
  n.flags = isDefault ? gdi::DN_DEFAULTPRN : 0;
  return n;
}

// Settings for `printer`: the caller's when they are for it, else the printer's defaults with
// the caller's critical members carried over.
std::optional<gdi::DevMode> SettingsFor(const gdi::PrinterCatalogue& cat, const gdi::PrinterInfo& p,
                                        const std::optional<gdi::DevMode>& current) {
  if (current && UpperName(current->deviceName) == UpperName(p.name)) return current;
  auto def = cat.DefaultSettings(p.name);
  if (!def) return std::nullopt;
  gdi::DevMode dm = def.value();
  if (current) dm.CopyCriticalMembers(*current);
  dm.deviceName = p.name;
  return dm;
}

// Keeps references to the caller's block and the catalogue, so both must outlive the window;
// PrintDlg meets this by making it a local.
class PrintDialogWindow : public DialogWindow {
 public:
  PrintDialogWindow(PrintDlgData& data, const gdi::PrinterCatalogue& cat, bool setup,
                    const gdi::PrinterInfo& current)
      : DialogWindow(data.owner, setup ? SetupTemplate() : PrintTemplate()),
        data_(data),
        cat_(cat),
        setup_(setup) {
    Center();
    printers_ = cat.Printers();
    auto* combo = Control<ComboBox>(kPrinterCombo);
    // Rows are added in the order of printers_, because Chosen uses the combo's index to look up
    // printers_. If no name equals current's, no row is selected here.
    for (std::size_t i = 0; i < printers_.size(); ++i) {
      combo->AddItem(printers_[i].name, printers_[i].name);
      if (UpperName(printers_[i].name) == UpperName(current.name))
        combo->SelectItem(static_cast<int>(i));
    }
    // Set before the fill calls, which read it. It may still belong to another printer than the
    // one selected; Accept settles that through SettingsFor.
    settings_ = data.devMode;
    if (setup)
      FillPaper();
    else
      FillPrint();
  }
  std::string ClassName() const override { return setup_ ? "PrintSetupDialog" : "PrintDialog"; }

  Result Dispatch(Message& m) override {
    // The hook gets WM_INITDIALOG at the first show, when the constructor has already filled the
    // controls, so FillPrint does not overwrite what it changes in them. initDone_ is set before
    // the call so that a show caused by the hook does not run it again.
    if (m.msg == WM_SHOWWINDOW && m.wParam && !initDone_) {
      initDone_ = true;
      if ((data_.flags & PD_ENABLEPRINTHOOK) && data_.hook && !setup_) {
        Message hm{GetHandle(), WM_INITDIALOG, 0, 0};
        data_.hook(hm);
      }
    }
    if (m.msg == WM_COMMAND) {
      const int id = static_cast<int>(LoWord(static_cast<std::intptr_t>(m.wParam)));
      const int code = static_cast<int>(HiWord(static_cast<std::intptr_t>(m.wParam)));
      if (id == IDOK) {
        Accept();
        return Result::Handled(0);
      }
      if (id == IDCANCEL) {
        EndDialog(IDCANCEL);
        return Result::Handled(0);
      }
      if (id == kPrinterCombo && code == CBN_SELCHANGE) {
        // SettingsFor answers nothing when the catalogue has no settings for the printer.
        // settings_ is then empty, FillPaper falls back to default choices, and Accept asks the
        // catalogue once more.
        if (const gdi::PrinterInfo* p = Chosen()) settings_ = SettingsFor(cat_, *p, settings_);
        if (setup_) FillPaper();
        return Result::Handled(0);
      }
      // filling_ keeps text set by FillPrint from counting as typing, which would move the choice
      // from All or Selection to Pages before the user has done anything.
      if ((id == kFromEdit || id == kToEdit) && code == EN_CHANGE && !filling_) {
        // Typing a page number chooses the page range, as the window system's dialog does.
        if (auto* r = Control<RadioButton>(kPagesRadio); r && r->IsEnabled() && !r->Checked())
          r->Click();
      }
    }
    return DialogWindow::Dispatch(m);
  }

 private:
  const gdi::PrinterInfo* Chosen() const {
    auto* combo = Control<ComboBox>(kPrinterCombo);
    const int i = combo ? combo->CurrentIndex() : -1;
    return i >= 0 && i < static_cast<int>(printers_.size()) ? &printers_[i] : nullptr;
  }

  void FillPrint() {
    filling_ = true;
    const std::uint32_t f = data_.flags;
    // Copies and collation come from the settings when the caller asked for that and there are
    // settings, else from the block. A count of 0 or less is shown as 1.
    const bool dmCopies = (f & PD_USEDEVMODECOPIESANDCOLLATE) && settings_;
    const int copies = dmCopies ? std::max<int>(1, settings_->copies) : std::max(1, data_.copies);
    const bool collate =
        dmCopies ? settings_->collate == gdi::DMCOLLATE_TRUE : (f & PD_COLLATE) != 0;
    Control<SingleLineEdit>(kCopiesEdit)->SetLimit(4);
    Control<SingleLineEdit>(kCopiesEdit)->SetText(std::to_string(copies));
    Control<CheckBox>(kCollateCheck)->SetChecked(collate);
    Control<SingleLineEdit>(kFromEdit)->SetText(std::to_string(data_.fromPage));
    Control<SingleLineEdit>(kToEdit)->SetText(std::to_string(data_.toPage));
    Control<RadioButton>(kSelectionRadio)->Enable((f & PD_NOSELECTION) == 0);
    const bool pages = (f & PD_NOPAGENUMS) == 0;
    for (int id : {int{kPagesRadio}, int{kFromEdit}, int{kToEdit}}) FindChild(id)->Enable(pages);
    // Selection goes before Pages and Pages before All, and a flag whose button is disabled is
    // passed over. With PD_SELECTION, PD_PAGENUMS and PD_NOSELECTION set (0x1 + 0x2 + 0x4 = 0x7)
    // the first test fails and Pages is checked.
    const int range = (f & PD_SELECTION) && !(f & PD_NOSELECTION) ? kSelectionRadio
                      : (f & PD_PAGENUMS) && pages                ? kPagesRadio
                                                                  : kAllPagesRadio;
    Control<RadioButton>(range)->SetChecked(true);
    auto* file = Control<CheckBox>(kPrintToFileCheck);
    // The check is set even when the box is then hidden or disabled: Accept reads it back, so the
    // caller's PD_PRINTTOFILE survives.
    file->SetChecked((f & PD_PRINTTOFILE) != 0);
    if (f & PD_HIDEPRINTTOFILE) file->Hide();
    if (f & PD_DISABLEPRINTTOFILE) file->Disable();
    filling_ = false;
  }

  // The lists are emptied before the early returns, so a printer without capabilities does not
  // keep the papers and bins of the one before. Accept then finds no valid index and leaves those
  // settings alone.
  void FillPaper() {
    auto* paper = Control<ComboBox>(kPaperCombo);
    auto* source = Control<ComboBox>(kSourceCombo);
    paper->Clear();
    source->Clear();
    papers_.clear();
    bins_.clear();
    const gdi::PrinterInfo* p = Chosen();
    if (!p) return;
    auto caps = cat_.Capabilities(p->name);
    if (!caps) return;
    papers_ = caps->papers;
    bins_ = caps->bins;
    const int wantPaper = settings_ ? settings_->paperSize : caps->defaultPaper;
    // papers_ and the combo share their indices, which Accept relies on. When the wanted code is
    // not listed, the first paper is taken: with codes 1 and 5 and a wanted 9, no row matches and
    // SelectFirst picks 1.
    for (std::size_t i = 0; i < papers_.size(); ++i) {
      paper->AddItem(papers_[i].name);
      if (papers_[i].code == wantPaper) paper->SelectItem(static_cast<int>(i));
    }
    if (paper->CurrentIndex() < 0) paper->SelectFirst();
    const int wantBin = settings_ ? settings_->defaultSource : gdi::DMBIN_AUTO;
    for (std::size_t i = 0; i < bins_.size(); ++i) {
      source->AddItem(bins_[i].name);
      if (bins_[i].code == wantBin) source->SelectItem(static_cast<int>(i));
    }
    if (source->CurrentIndex() < 0) source->SelectFirst();
    const bool landscape = settings_ && settings_->orientation == gdi::DMORIENT_LANDSCAPE;
    Control<RadioButton>(landscape ? kLandscapeRadio : kPortraitRadio)->SetChecked(true);
    Control<RadioButton>(landscape ? kPortraitRadio : kLandscapeRadio)->SetChecked(false);
  }

  void Tell(const std::string& text) {
    TextBox(this, Caption(), text, MB_OK | MB_ICONEXCLAMATION).Show();
  }

  // Whatever can be refused is checked first and the block is written after that, so no
  // half-updated page range or flags are left behind. A refusal returns without EndDialog and the
  // dialog stays open for a correction.
  void Accept() {
    const gdi::PrinterInfo* p = Chosen();
    if (!p) {
      Tell("Choose a printer.");
      return;
    }
    std::optional<gdi::DevMode> dm = SettingsFor(cat_, *p, settings_);
    if (!dm) {
      Tell(p->name + "\nThe printer is not available.");
      return;
    }
    if (setup_) {
      const int pi = Control<ComboBox>(kPaperCombo)->CurrentIndex();
      if (pi >= 0 && pi < static_cast<int>(papers_.size())) {
        dm->paperSize = static_cast<std::int16_t>(papers_[pi].code);
        dm->paperWidth = static_cast<std::int16_t>(papers_[pi].width);
        dm->paperLength = static_cast<std::int16_t>(papers_[pi].length);
        dm->formName = papers_[pi].name;
      }
      const int bi = Control<ComboBox>(kSourceCombo)->CurrentIndex();
      if (bi >= 0 && bi < static_cast<int>(bins_.size()))
        dm->defaultSource = static_cast<std::int16_t>(bins_[bi].code);
      dm->orientation = Control<RadioButton>(kLandscapeRadio)->Checked() ? gdi::DMORIENT_LANDSCAPE
                                                                         : gdi::DMORIENT_PORTRAIT;
    } else {
      int copies = 0, from = 0, to = 0;
      if (!ParseInt(Control<SingleLineEdit>(kCopiesEdit)->Text(), &copies) || copies < 1 ||
          copies > 9999) {
        Tell("Enter a number of copies between 1 and 9999.");
        return;
      }
      const bool pages = Control<RadioButton>(kPagesRadio)->Checked();
      if (pages) {
        // With from <= to required, testing from against minPage and to against maxPage bounds
        // both ends. For pages 1 to 20, 5 to 20 passes, while 0 to 3, 5 to 21 and 7 to 4 are
        // refused.
        if (!ParseInt(Control<SingleLineEdit>(kFromEdit)->Text(), &from) ||
            !ParseInt(Control<SingleLineEdit>(kToEdit)->Text(), &to) || from < data_.minPage ||
            to > data_.maxPage || from > to) {
          Tell("The page range must lie between " + std::to_string(data_.minPage) + " and " +
               std::to_string(data_.maxPage) + ".");
          return;
        }
        data_.fromPage = from;
        data_.toPage = to;
      }
      const bool collate = Control<CheckBox>(kCollateCheck)->Checked();
      // Clears the bits this dialog decides and keeps the others, such as PD_NOSELECTION, as the
      // caller set them.
      std::uint32_t f = data_.flags & ~(PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE);
      if (pages) f |= PD_PAGENUMS;
      if (Control<RadioButton>(kSelectionRadio)->Checked()) f |= PD_SELECTION;
      if (Control<CheckBox>(kPrintToFileCheck)->Checked()) f |= PD_PRINTTOFILE;
      // For 3 collated copies, the flag puts 3 and DMCOLLATE_TRUE into dm, leaves PD_COLLATE clear
      // and sets the block's count to 1, so the two counts can't multiply to 9. Without the flag
      // the block gets 3 and PD_COLLATE, and dm's own copies stay as they were.
      if (data_.flags & PD_USEDEVMODECOPIESANDCOLLATE) {
        // The settings carry copies and collation; the block's own count stays 1.
        dm->copies = static_cast<std::int16_t>(copies);
        dm->collate = collate ? gdi::DMCOLLATE_TRUE : gdi::DMCOLLATE_FALSE;
        dm->fields |= gdi::DM_COPIES | gdi::DM_COLLATE;
        data_.copies = 1;
      } else {
        data_.copies = copies;
        if (collate) f |= PD_COLLATE;
      }
      data_.flags = f;
    }
    data_.devMode = dm;
    data_.devNames = NamesOf(*p, UpperName(p->name) == UpperName(cat_.DefaultPrinter().name));
    EndDialog(IDOK);
  }

 protected:
  std::string RecordKind() const override { return setup_ ? "printsetup" : "print"; }

 private:
  PrintDlgData& data_;
  const gdi::PrinterCatalogue& cat_;
  bool setup_;
  bool initDone_ = false;
  bool filling_ = false;
  std::vector<gdi::PrinterInfo> printers_;
  std::vector<gdi::PaperInfo> papers_;
  std::vector<gdi::BinInfo> bins_;
  std::optional<gdi::DevMode> settings_;
};

}  // namespace

// PD_RETURNDEFAULT is looked at first and returns without a window, even when PD_PRINTSETUP is set
// too. The error returns come before the first write to data, so a failed call leaves it
// unchanged.
PrintDlgOutcome PrintDlg(PrintDlgData& data, const gdi::PrinterCatalogue& cat) {
  PrintDlgOutcome out;
  if (data.flags & PD_RETURNDEFAULT) {
    if (data.devMode || data.devNames) {
      out.error = PDERR_RETDEFFAILURE;
      return out;
    }
    const gdi::PrinterInfo p = cat.DefaultPrinter();
    auto dm = cat.DefaultSettings(p.name);
    if (!dm) {
      out.error = PDERR_NODEFAULTPRN;
      return out;
    }
    data.devMode = dm.value();
    data.devNames = NamesOf(p, true);
    out.accepted = true;
    return out;
  }
  gdi::PrinterInfo current = cat.DefaultPrinter();
  // Names given by the caller replace the default printer as the starting choice. If they are
  // marked as the default and name A while the default is now B, the call fails before a window
  // opens.
  if (data.devNames) {
    auto found = cat.Find(data.devNames->device);
    if (!found) {
      out.error = PDERR_PRINTERNOTFOUND;
      return out;
    }
    if (data.devNames->isDefault() && UpperName(found->name) != UpperName(current.name)) {
      out.error = PDERR_DEFAULTDIFFERENT;
      return out;
    }
    current = *found;
  }
  PrintDialogWindow w(data, cat, (data.flags & PD_PRINTSETUP) != 0, current);
  // GetResult is read after Show, which has to return with the dialog ended. A result other than
  // IDOK counts as cancelled and leaves out.error at 0.
  w.Show();
  out.accepted = w.GetResult() == IDOK;
  return out;
}

}  // namespace gui
