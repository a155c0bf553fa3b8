#include "engine/Paper.h"

#include <cmath>

#include "platform/gdi/PrinterCatalogue.h"
#include "platform/runtime/Format.h"

namespace kw {

namespace {

// Until start-up installs the real query, forms are unknown and the paper list answers.
bool NoForm(const std::string&, const std::string&, gdi::SIZE*) {
  return false;
}

FormQuery& CurrentQuery() {
  static FormQuery query = &NoForm;
  return query;
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

double GetPaperSize(int code, bool width, bool metric) {
  return gdi::PaperSizeInches(code, width, metric);
}

FormQuery GetFormQuery() {
  return CurrentQuery();
}

FormQuery SetFormQuery(FormQuery query) {
  FormQuery previous = CurrentQuery();
  CurrentQuery() = query ? query : &NoForm;
  return previous;
}

void KwInitGetFormFunction() {
  SetFormQuery(&gdi::PrinterCatalogue::GetForm);
}

double PaperInches(const gdi::DevMode& dm, bool length, const std::optional<gdi::SIZE>& form,
                   std::span<const gdi::PaperInfo> papers) {
  const bool landscape = dm.orientation == gdi::DMORIENT_LANDSCAPE;
  const int code = dm.paperSize;
  if (code == gdi::DMPAPER_USER) {
    // The block holds the upright sheet; landscape turns it as it turns every paper.
    const bool down = length != landscape;
    return (down ? dm.paperLength : dm.paperWidth) / 254.0;
  }
  if (code > 41) {
    if (form) {
      // The form is portrait: its cy runs down the sheet unless the sheet is turned.
      const bool down = length != landscape;
      return (down ? form->cy : form->cx) / 25400.0;
    }
    for (const gdi::PaperInfo& p : papers) {
      if (p.code != code) continue;
      const bool down = length != landscape;
      return (down ? p.length : p.width) / 254.0;
    }
    return length ? kDefaultPaperLengthInches : kDefaultPaperWidthInches;
  }
  // In landscape the length is the table's width and the width its length.
  const bool tableWidth = length ? landscape : !landscape;
  return GetPaperSize(code, tableWidth, false);
}

int32_t LogicalUnits(double inches, int32_t pixelsPerInch) {
  const double v = rt::RoundHalfAway(inches * pixelsPerInch, 0);
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string FormNameOf(const std::string& paperName) {
  return Trimmed(paperName).substr(0, gdi::DevMode::kNameSize - 1);
}

}  // namespace kw
