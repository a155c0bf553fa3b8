#include "objects/kwDrawText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "objects/GDIObjectCache.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"

namespace kw {

namespace {

constexpr int kMaxBreaks = 25;

// Filled as breaks are met; an entry is read only after it was written (c counts them).
struct BreakEntry {
  int32_t pos;
  int32_t spaces;  // spaces directly after the break character
  bool isSpace;
};

// Products first, quotient truncated toward zero, the result kept to 32 bits.
int32_t MulDivTrunc(int32_t a, int32_t b, int32_t d) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) / d);
}

unsigned char CharAt(const DrawTextState& s, int32_t pos) {
  return static_cast<unsigned char>(s.text[pos - 1]);
}

int TabCount(const DrawTextParagraph* p) {
  return p ? std::clamp(p->tabCount, 0, 20) : 0;
}

// The context lines are fitted on: the printer's, or the target when the caller gave no printer.
gdi::DC* FitDC(const DrawTextState& s) {
  return s.printer ? s.printer : s.target;
}

void ConvertTabStops(DrawTextState& s, const DrawTextParagraph* p) {
  const int n = TabCount(p);
  if (n <= 0) return;
  const bool twips = p->tabs[0] > 0;
  for (int i = 0; i < n; ++i)
    s.tabPos[i] = twips ? MulDivTrunc(s.ppiX, p->tabs[i], 1440) : -p->tabs[i];
}

// What one layout call has already selected. The same run asked for again in the same call
// (fitted, placed and drawn line by line) finds the cache holding its font and colour, as
// SelectRunFont left them, so it selects nothing: that answer is kept instead of asked again. It
// holds only while kwDrawText runs (the tables and the cache stay as they are for the call).
struct LayoutMemo {
  bool active = false;
  const DrawTextRun* run = nullptr;
  const GDIObjectCache* cache = nullptr;
  // The piece measured last: its characters' place, the face measured with, and the extent.
  // The text stays in place for the call, so the same place holds the same characters.
  const char* text = nullptr;
  int32_t count = 0;
  const gdi::FontInstance* font = nullptr;
  gdi::SIZE extent;
};

LayoutMemo& Memo() {
  static LayoutMemo memo;
  return memo;
}

// Opens the memo for one kwDrawText call and closes it when the call ends.
class LayoutCall {
 public:
  // A memo without a run or a face answers nothing, so those alone are cleared: the rest is
  // written together with them.
  LayoutCall() : outer_(Memo().active) {
    if (!outer_) Reset(true);
  }
  ~LayoutCall() {
    if (!outer_) Reset(false);
  }
  LayoutCall(const LayoutCall&) = delete;
  LayoutCall& operator=(const LayoutCall&) = delete;

 private:
  static void Reset(bool active) {
    LayoutMemo& memo = Memo();
    memo.active = active;
    memo.run = nullptr;
    memo.font = nullptr;
  }
  bool outer_;
};

bool SameFace(const std::array<char, 32>& a, const std::array<char, 32>& b) {
  uint64_t x[4], y[4];
  std::memcpy(x, a.data(), sizeof x);
  std::memcpy(y, b.data(), sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

// Makes the run's font, selects it into the contexts and keeps it in the cache. Out of line:
// consecutive texts mostly share their font, and the check for that is all they need.
[[gnu::noinline]] void MakeRunFont(DrawTextState& s, GDIObjectCache& cache, const DrawTextRun& run,
                                   const DrawTextFont& entry) {
  gdi::LOGFONT lf;
  lf.lfHeight = run.height > 0 ? -MulDivTrunc(s.ppiY, run.height, 144) : run.height;
  lf.lfWidth = 0;
  lf.lfEscapement = run.escapement;
  lf.lfOrientation = run.orientation;
  lf.lfWeight = run.bold ? gdi::FW_BOLD : gdi::FW_NORMAL;
  lf.lfItalic = run.italic ? 255 : 0;
  lf.lfUnderline = run.underline ? 255 : 0;
  lf.lfStrikeOut = run.strikeout ? 255 : 0;
  lf.lfCharSet = static_cast<uint8_t>(entry.charSet & 0xFF);
  lf.lfOutPrecision = gdi::OUT_TT_PRECIS;
  lf.lfClipPrecision = gdi::CLIP_TT_ALWAYS;
  lf.lfQuality = gdi::DEFAULT_QUALITY;
  lf.lfPitchAndFamily = static_cast<uint8_t>((entry.pitch | entry.family) & 0xFF);
  lf.lfFaceName.assign(entry.face.data(), strnlen(entry.face.data(), entry.face.size()));
  gdi::HFONT h = gdi::CreateFontIndirect(lf);
  if (s.target) s.target->SelectObject(h);
  if (s.target != s.printer) {
    if (s.printer) s.printer->SelectObject(h);
    if (s.screen) s.screen->SelectObject(h);
  }
  if (gdi::DC* fit = FitDC(s)) {
    gdi::TEXTMETRIC tm;
    if (fit->GetTextMetrics(&tm)) {
      s.aveCharWidth = tm.tmAveCharWidth;
      // The maximum starts afresh only on a line that begins exactly with this run.
      if (s.lineFirst == run.first || tm.tmDescent > s.maxDescent) s.maxDescent = tm.tmDescent;
    }
  }
  if (cache.font) gdi::DeleteObject(cache.font);
  cache.font = h;
  cache.height = run.height;
  cache.bold = run.bold != 0;
  cache.italic = run.italic != 0;
  cache.underline = run.underline != 0;
  cache.strikeout = run.strikeout != 0;
  cache.escapement = run.escapement;
  cache.orientation = run.orientation;
  cache.charSet = static_cast<uint8_t>(entry.charSet & 0xFF);
  std::memcpy(cache.faceName.data(), entry.face.data(), 32);
  cache.faceName[31] = 0;
}

[[gnu::noinline]] void CheckRunFont(DrawTextState& s, const DrawTextRun* run) {
  GDIObjectCache* cache = s.cache;
  if (!cache || !run) return;
  LayoutMemo& memo = Memo();
  const DrawTextFont* entry = s.fonts;
  while (entry && entry->number != run->font) entry = entry->next;
  if (!entry) entry = s.fallbackFont;
  if (entry) {
    const bool same =
        cache->font && cache->height == run->height && cache->bold == (run->bold != 0) &&
        cache->italic == (run->italic != 0) && cache->underline == (run->underline != 0) &&
        cache->strikeout == (run->strikeout != 0) && cache->escapement == run->escapement &&
        cache->orientation == run->orientation &&
        cache->charSet == static_cast<uint8_t>(entry->charSet & 0xFF) &&
        SameFace(cache->faceName, entry->face);
    if (!same) MakeRunFont(s, *cache, *run, *entry);
  }
  // A colour index beyond the table (or a negative one) keeps the text colour.
  const DrawTextColor* color = run->color >= 0 ? s.colors : nullptr;
  for (int32_t i = 0; color && i < run->color; ++i) color = color->next;
  if (color && (!cache->textColorKnown || cache->textColor[0] != color->red ||
                cache->textColor[1] != color->green || cache->textColor[2] != color->blue)) {
    if (s.target) s.target->SetTextColor(gdi::RGB(color->red, color->green, color->blue));
    cache->textColor = {color->red, color->green, color->blue};
    cache->textColorKnown = true;
  }
  if (memo.active) {
    memo.run = run;
    memo.cache = cache;
  }
}

// Selects the run's font and colour unless the contexts hold them. The run the layout call
// selected last is known to be held without a look at the cache (the run is asked for again
// and again as its lines are fitted, placed and drawn).
inline void SelectRunFont(DrawTextState& s, const DrawTextRun* run) {
  const LayoutMemo& memo = Memo();
  if (memo.active && memo.run == run && memo.cache == s.cache) return;
  CheckRunFont(s, run);
}

// Moves `run` on to the last run that starts at or before pos.
const DrawTextRun* RunAt(const DrawTextRun* run, int32_t pos) {
  while (run && run->next && run->next->first <= pos) run = run->next;
  return run;
}

int32_t PieceEnd(const DrawTextRun* run, int32_t last) {
  if (run && run->next) return std::min(run->next->first - 1, last);
  return last;
}

// Draws first..last and moves x past it; `advance` false: nothing follows on the line, so the
// segment is not measured again.
void DrawSegment(DrawTextState& s, int32_t first, int32_t last, int32_t& x, bool advance = true) {
  const int count = last - first + 1;
  if (count <= 0) return;
  const char* p = s.text + first - 1;
  if (s.target) {
    if (s.clip) {
      gdi::RECT r{s.left, s.top, s.right, s.bottom};
      s.target->ExtTextOut(0, 0, gdi::ETO_CLIPPED, &r, p, count, nullptr);
    } else {
      s.target->ExtTextOut(0, 0, 0, nullptr, p, count, nullptr);
    }
  }
  if (!advance) return;
  if (gdi::DC* fit = FitDC(s)) x += fit->GetTabbedTextExtent(p, count, 0, nullptr).cx;
}

// `lineEnds`: the span ends its line, so where its pen stops is never asked for (the next line
// is placed afresh).
void DrawTextSpan(DrawTextState& s, int32_t first, int32_t last, bool lineEnds) {
  const int tabs = TabCount(s.paragraph);
  int32_t interval = tabs > 0 ? s.tabPos[0] : 8 * s.aveCharWidth;
  // A stop of 0 (or a nonsensical negative one) would never move on.
  if (interval <= 0) interval = 48;
  int32_t x = s.penPos;
  int32_t segment = first;
  for (int32_t i = first; i <= last; ++i) {
    // The next tab, found by the library's scan (most lines have none).
    const char* tab =
        static_cast<const char*>(std::memchr(s.text + i - 1, 9, static_cast<size_t>(last - i + 1)));
    if (!tab) break;
    i = static_cast<int32_t>(tab - s.text) + 1;
    DrawSegment(s, segment, i - 1, x);
    segment = i + 1;
    if (tabs < 2) {
      const int64_t k = x < s.left ? 1 : (static_cast<int64_t>(x) - s.left) / interval + 1;
      x = static_cast<int32_t>(s.left + k * interval);
    } else {
      for (int j = 0; j < tabs; ++j) {
        if (s.tabPos[j] + s.left > x) {
          x = s.tabPos[j] + s.left;
          break;
        }
      }
    }
    if (s.target) s.target->MoveToEx(x, s.linePos);
  }
  DrawSegment(s, segment, last, x, !lineEnds);
  s.penPos = x;
}

void DrawTextLine(DrawTextState& s) {
  if (s.target) s.target->MoveToEx(s.penPos, s.linePos);
  const DrawTextRun* run = s.run;
  do {
    run = RunAt(run, s.lineFirst);
    const int32_t spanEnd = std::max(PieceEnd(run, s.lineLast), s.lineFirst - 1);
    if (spanEnd >= s.lineFirst && s.output) {
      SelectRunFont(s, run);
      DrawTextSpan(s, s.lineFirst, spanEnd, spanEnd >= s.lineLast);
    }
    // A run list out of order must not stall the line.
    s.lineFirst = std::max(spanEnd + 1, s.lineFirst + 1);
  } while (s.lineFirst <= s.lineLast);
  s.run = const_cast<DrawTextRun*>(run);
}

}  // namespace

TextExtent MeasureTextSpan(DrawTextState& s, gdi::DC& dc, int32_t first, int32_t last) {
  dc.SetTextJustification(0, 0);
  TextExtent out;
  const DrawTextRun* run = s.run;
  const int tabs = TabCount(s.paragraph);
  do {
    run = RunAt(run, first);
    const int32_t end = PieceEnd(run, last);
    SelectRunFont(s, run);
    gdi::SIZE ext;
    if (end >= first) {
      const int count = end - first + 1;
      const char* p = s.text + first - 1;
      if (tabs > 0) {
        ext = dc.GetTabbedTextExtent(p, count, tabs, s.tabPos.data());
      } else {
        // A line placed after it was fitted is measured again, on the screen's context: with
        // the same face there the extent is the one just measured.
        LayoutMemo& memo = Memo();
        const gdi::FontInstance* font = dc.currentFont();
        if (memo.active && memo.font == font && memo.text == p && memo.count == count && font) {
          ext = memo.extent;
        } else {
          dc.GetTextExtentPoint32(p, count, &ext);
          if (memo.active) {
            memo.text = p;
            memo.count = count;
            memo.font = font;
            memo.extent = ext;
          }
        }
      }
      out.width += ext.cx;
      first += count;
    } else {
      // An empty line takes the height of a space.
      ext = dc.GetTabbedTextExtent(" ", 1, 0, nullptr);
      out.height = std::max(out.height, ext.cy);
      break;
    }
    out.height = std::max(out.height, ext.cy);
  } while (first <= last);
  return out;
}

bool FitTextLine(DrawTextState& s) {
  gdi::DC* fit = FitDC(s);
  const int32_t W = s.lineWidth;
  s.lineFirst = s.current;
  s.lineUsed = 0;
  s.lineHeight = 0;
  s.breakCount = 0;
  s.hardEnd = 0;
  int32_t e = s.current;
  int c = 0;
  int32_t g = 0;
  BreakEntry brk[kMaxBreaks + 1];
  TextExtent m;
  auto measure = [&](int32_t first, int32_t last) {
    return fit ? MeasureTextSpan(s, *fit, first, last) : TextExtent{};
  };
  const int32_t len = s.length;
  int32_t a = s.current;
  // Widths never shrink as a span grows (advances are not negative). So while the line's first
  // word has no break yet and is already wider than the line, the line ends inside it whatever
  // follows: the scan stops there instead of running on to the word's end, and the character
  // back-off below finds the same place. Checked at doubling lengths, so checking costs no more
  // than one measure of the line.
  int32_t probe = 16;
  for (;;) {
    // A word's characters only step the scan on: they are passed in one go, up to the text's
    // last character or to where the probe below is due.
    const int64_t stop =
        c == 0 && !s.clip && fit ? std::min<int64_t>(len, int64_t{e} + probe) : len;
    while (a < stop && CharAt(s, a) > 32) ++a;
    if (c == 0 && !s.clip && fit && a - e >= probe && a < len) {
      probe *= 2;
      m = measure(e, a - 1);
      if (m.width > W) break;
      m = TextExtent{};
    }
    if (a >= len) {
      const unsigned char ch = CharAt(s, a);
      if (ch != 10 && ch != 13 && ch != 9) ++a;
      ++c;
      m = measure(e, a - 1);
      s.hardEnd = 1;
      break;
    }
    const unsigned char ch = CharAt(s, a);
    if (ch > 32) {
      ++a;
      continue;
    }
    if (ch == 10 || ch == 13) {
      ++c;
      m = measure(e, a - 1);
      s.hardEnd = 1;
      break;
    }
    if (ch != 32 && ch != 9) {
      ++a;
      continue;
    }
    if (c == s.breakGuess && c > 0) {
      const BreakEntry taken = brk[c - 1];
      a = taken.pos;
      s.breakCount -= taken.spaces + 1;
      m = measure(e, a - 1);
      if (m.width + s.lineUsed > W) break;
      s.lineUsed += m.width;
      s.lineHeight = std::max(s.lineHeight, m.height);
      s.breakCount += 1;
      e = a;
      brk[0] = {taken.pos, 0, taken.isSpace};
      c = 1;
      g += s.breakGuess;
      if (s.lineUsed > 0) {
        const double q = static_cast<double>(g) * W / s.lineUsed;
        const int32_t guess = static_cast<int32_t>(std::clamp(q, -1e9, 1e9)) - g;
        s.breakGuess = std::clamp(guess, 2, kMaxBreaks);
      }
      m = TextExtent{};
      ++a;
      continue;
    }
    if (ch == 32 && c > 0 && a == brk[c - 1].pos + brk[c - 1].spaces + 1) {
      // The spaces that follow join the same break as well (none of them is the text's last).
      int32_t end = a + 1;
      while (end < len && CharAt(s, end) == 32) ++end;
      brk[c - 1].spaces += end - a;
      s.breakCount += end - a;
      a = end;
      continue;
    }
    if (c < kMaxBreaks) {
      brk[c] = {a, 0, ch == 32};
      ++c;
      ++s.breakCount;
    }
    ++a;
  }

  // Settle.
  int32_t w = m.width + s.lineUsed;
  bool backed = false;
  while (w > W && c > 1) {
    --c;
    a = brk[c - 1].pos;
    s.breakCount -= brk[c - 1].spaces + 1;
    m = measure(e, a - 1);
    w = m.width + s.lineUsed;
    backed = true;
  }
  if (backed) s.hardEnd = 0;
  if (!s.clip) {
    bool chars = false;
    if (w > W && e < a) {
      // The last end (before a) whose span fits, or e when none does: one character at a time
      // from a would measure the span once per character; by doubling from e and halving
      // between the last end that fits and the first that does not it takes a few measures.
      auto fits = [&](int32_t end) { return measure(e, end - 1).width + s.lineUsed <= W; };
      int32_t lo = e, hi = a;
      for (int32_t step = 1; e + step < hi; step *= 2) {
        if (!fits(e + step)) {
          hi = e + step;
          break;
        }
        lo = e + step;
      }
      while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (fits(mid))
          lo = mid;
        else
          hi = mid;
      }
      a = lo;
      m = measure(e, a - 1);
      w = m.width + s.lineUsed;
      chars = true;
    }
    if (chars) {
      --a;
      s.hardEnd = 0;
      c = 0;
    }
  }
  s.lineHeight = std::max(s.lineHeight, m.height);
  if (!s.clip && s.linePos > s.top && s.linePos + s.lineHeight > s.bottom) return false;

  int32_t next;
  if (s.hardEnd) {
    next = (a < len && CharAt(s, a) == 13 && CharAt(s, a + 1) == 10) ? a + 2 : a + 1;
  } else if (c == 0) {
    next = a;
  } else if (brk[c - 1].isSpace) {
    next = a + brk[c - 1].spaces + 1;
  } else {
    next = a;
  }
  if (next <= s.lineFirst) {
    // Not even one character fitted (or a tab opened the line): the line takes its first
    // character so that the layout always moves on.
    a = s.lineFirst + 1;
    next = a;
    s.hardEnd = 0;
    if (a > len) {
      // That character was the text's last: the line ends the text as any last line does.
      next = a + 1;
      s.hardEnd = 1;
    }
    m = measure(s.lineFirst, s.lineFirst);
    w = m.width;
    s.lineUsed = 0;
    s.lineHeight = std::max(s.lineHeight, m.height);
  }
  s.current = next;
  s.lineLast = a - 1;
  s.lineUsed = w;
  if (g > 1) s.breakGuess = std::min(g, kMaxBreaks);
  return true;
}

DrawTextState& SharedDrawTextState() {
  static DrawTextState state;
  return state;
}

void ClearDrawTextState(DrawTextState& s) {
  const int32_t descent = s.maxDescent, average = s.aveCharWidth;
  static const DrawTextState fresh{};
  s = fresh;
  s.maxDescent = descent;
  s.aveCharWidth = average;
}

void kwDrawText(DrawTextState& s) {
  if (!s.text || (!s.target && !s.printer)) return;
  const LayoutCall call;
  // A recording that keeps nothing (the page count's) gets the layout without the drawing: the
  // lines, where the text goes on and how far it reached come from the printer's measures
  // alone, and only the drawing measures the lines again to place them.
  if (s.output && s.target && !s.target->KeepsDrawing()) {
    const int32_t output = s.output;
    s.output = 0;
    kwDrawText(s);
    s.output = output;
    return;
  }
  const int32_t rotation = s.run ? s.run->orientation : 0;
  s.lineFirst = s.current;
  s.linePos = s.top;
  s.breakGuess = 4;
  // Set only when it changes: on a page recording every call is a record.
  constexpr uint32_t kAlign = gdi::TA_BASELINE | gdi::TA_UPDATECP;
  if (s.target && s.target->GetTextAlign() != kAlign) s.target->SetTextAlign(kAlign);
  ConvertTabStops(s, s.paragraph);
  if (s.current < 1) s.current = 1;
  int32_t n = 0;
  while (s.current <= s.length) {
    ++n;
    const DrawTextParagraph* para = s.paragraph;
    if (para && para->last < s.current && para->next) {
      s.paragraph = para->next;
      ConvertTabStops(s, s.paragraph);
      continue;
    }
    int32_t Li = 0, Ri = 0, align = kAlignLeft;
    if (para) {
      Li = para->first == s.current
               ? MulDivTrunc(s.ppiX, para->leftIndent + para->firstIndent, 1440)
               : MulDivTrunc(s.ppiX, para->leftIndent, 1440);
      Ri =
          para->rightIndent > 0 ? MulDivTrunc(s.ppiX, para->rightIndent, 1440) : -para->rightIndent;
      align = para->alignment;
    }
    // A host may hand in any rectangle and indents: the sums are kept within 32 bits.
    constexpr int64_t kLimit = int64_t{1} << 30;
    Li = static_cast<int32_t>(std::clamp<int64_t>(Li, -kLimit / 4, kLimit / 4));
    Ri = static_cast<int32_t>(std::clamp<int64_t>(Ri, -kLimit / 4, kLimit / 4));
    const int32_t W = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{s.right} - s.left - Li - Ri + 1, -kLimit, kLimit));
    s.lineWidth = W;
    const int32_t start = s.current;
    if (!FitTextLine(s)) break;
    // A line that took no character would be tried again for ever: the layout ends there.
    if (s.current <= start) break;
    const int32_t Y = s.linePos + s.lineHeight;
    s.linePos = Y;
    if (s.lineLast < s.lineFirst) continue;
    if (s.target) s.target->SetTextJustification(0, 0);

    if (align != kAlignLeft && align != kAlignCentre && align != kAlignRight) {
      // Justified; under a rotation such a line is laid out left-aligned.
      align = rotation == 0 ? kAlignJustify : kAlignLeft;
    }
    const int32_t h = s.lineHeight, d = s.maxDescent;
    int32_t w = s.lineUsed;
    auto remeasure = [&] {
      if (s.target != s.printer && s.output && s.screen)
        w = MeasureTextSpan(s, *s.screen, s.lineFirst, s.lineLast).width;
    };
    if (align == kAlignCentre || align == kAlignRight) remeasure();
    int32_t x = s.penPos, y = Y;
    switch (rotation) {
      // Turned lines follow each other one line height further across the box.
      case 900:
        x = s.left + n * h;
        y = s.bottom;
        break;
      case 2700:
        x = s.left + (n - 1) * h;
        y = s.top + d;
        break;
      case 1800:
        if (align == kAlignLeft) {
          x = s.right - Li;
          y = s.bottom - n * h + d;
        } else if (align == kAlignCentre) {
          x = w > W ? s.right : s.right - (W - w) / 2;
          y = s.bottom - n * (h - d);
        } else {
          x = s.left + Ri + w;
          y = s.bottom - n * (h - d);
        }
        break;
      default:
        // Rotation 0, and any rotation the layout has no placement for.
        y = Y - d;
        if (align == kAlignLeft) {
          x = s.left + Li;
        } else if (align == kAlignCentre) {
          x = w > W ? s.left : s.left + (W - w) / 2;
        } else if (align == kAlignRight) {
          x = s.right - w - Ri;
        } else {
          x = s.left + Li;
          if (!s.hardEnd && s.breakCount > 0) {
            remeasure();
            if (s.target) s.target->SetTextJustification(W - w, s.breakCount);
          }
        }
        break;
    }
    s.penPos = x;
    s.linePos = y;
    DrawTextLine(s);
    s.linePos = Y;
  }
}

void WriteTextComment(gdi::DC& dc, uint32_t mark, uint32_t alignment, int32_t left, int32_t top,
                      int32_t width, int32_t height) {
  const uint32_t words[6] = {mark,
                             alignment,
                             static_cast<uint32_t>(left),
                             static_cast<uint32_t>(top),
                             static_cast<uint32_t>(width),
                             static_cast<uint32_t>(height)};
  // Each word least significant byte first; on a little-endian machine that is the words' own
  // memory.
  unsigned char bytes[24];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, words, sizeof bytes);
  } else {
    for (int i = 0; i < 6; ++i)
      for (int b = 0; b < 4; ++b)
        bytes[i * 4 + b] = static_cast<unsigned char>(words[i] >> (8 * b));
  }
  dc.GdiComment(sizeof bytes, bytes);
}

}  // namespace kw
