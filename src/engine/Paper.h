// Paper sizes and page geometry of the output device: the exported paper-size lookup, the form
// query, and the arithmetic that turns a printer's settings, margins and logical resolution into
// sizes in inches and logical units. Everything here is pure apart from the form query, which is
// one process-wide function set at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/gdi/DevMode.h"
#include "platform/gdi/Paper.h"
#include "platform/gdi/Types.h"

namespace kw {

// Width (`width` true) or length of the standard paper `code` in inches, portrait; codes the
// table does not list (0, 24 to 26, 48, 49, above 68, negative) answer 8.5 x 11. With `metric`,
// the inches times 25.4 rounded to whole millimetres.
double GetPaperSize(int code, bool width, bool metric);

// The spooler's form query: fills `sizeMicrons` (thousandths of a millimetre, cx across, cy
// down) for the form `form` of printer `printer` and answers true, or answers false and writes
// nothing.
using FormQuery = bool (*)(const std::string& printer, const std::string& form,
                           gdi::SIZE* sizeMicrons);
// The query in force; a stub that always answers false until start-up installs the real one.
FormQuery GetFormQuery();
// Installs a query (null: the stub) and answers the previous one.
FormQuery SetFormQuery(FormQuery query);
// Start-up step: makes the drawing layer's form query the one in force.
void KwInitGetFormFunction();

// Default paper size when nothing better is known: Letter.
inline constexpr double kDefaultPaperWidthInches = 8.5;
inline constexpr double kDefaultPaperLengthInches = 11;

// The paper's length (`length` true) or width in inches as it lies with the orientation of `dm`:
// - code 256: the block's own length and width (tenths of a millimetre, the upright sheet),
//   swapped in landscape;
// - codes above 41: the size of the form `form` (thousandths of a millimetre, portrait) when
//   there is one, then the printer's paper list `papers`, then the Letter default;
// - codes 41 and below: the built-in table, swapped in landscape.
// Answers a fractional number, unrounded.
double PaperInches(const gdi::DevMode& dm, bool length, const std::optional<gdi::SIZE>& form,
                   std::span<const gdi::PaperInfo> papers);

// `inches` times `pixelsPerInch`, rounded to the nearest whole number, halves away from zero.
int32_t LogicalUnits(double inches, int32_t pixelsPerInch);

// The name a paper code takes in dmFormName: the trimmed name, cut to 31 bytes so that the
// 32-byte member always keeps its terminating NUL.
std::string FormNameOf(const std::string& paperName);

}  // namespace kw
