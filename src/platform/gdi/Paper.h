#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gdi {

struct DevMode;

// One paper a printer offers: a DMPAPER_ code, its name and its portrait size in tenths of a
// millimetre.
struct PaperInfo {
  int code = 0;
  std::string name;
  int width = 0;   // tenths of a millimetre
  int length = 0;  // tenths of a millimetre
  bool operator==(const PaperInfo&) const = default;
};

// One paper source: a DMBIN_ code and its name.
struct BinInfo {
  int code = 0;
  std::string name;
  bool operator==(const BinInfo&) const = default;
};

// The standard papers by DMPAPER_ code (the list a printer without its own media answers).
std::span<const PaperInfo> StandardPapers();
// The standard paper sources by DMBIN_ code.
std::span<const BinInfo> StandardBins();

// The standard paper with this code, or nullptr.
const PaperInfo* FindStandardPaper(int code);
// The standard paper whose portrait size is within `toleranceTenthsMm` of width x length
// (either way round is not accepted: sizes are portrait), or nullptr.
const PaperInfo* FindStandardPaperBySize(int width, int length, int toleranceTenthsMm = 10);

// Width (`width` true) or length of paper `code` in inches from the built-in inch table, which
// answers 8.5 x 11 for codes it does not list; with `metric` the inches times 25.4 rounded to
// whole millimetres.
double PaperSizeInches(int code, bool width, bool metric = false);

// The page a DevMode describes, in tenths of a millimetre, as the paper lies: landscape swaps
// every size. Code 256 takes the block's width and length (the upright sheet) when both are
// positive and plausible; other codes are looked up in `printerPapers` first, then in the
// standard list; unknown codes and implausible sizes give Letter.
struct PageSize {
  int width = 0;
  int length = 0;
  bool operator==(const PageSize&) const = default;
};
PageSize ResolvePageSize(const DevMode& dm, std::span<const PaperInfo> printerPapers = {});

// Largest page side the layer accepts, in tenths of a millimetre (200 inches).
inline constexpr int kMaxPaperSide = 50800;

}  // namespace gdi
