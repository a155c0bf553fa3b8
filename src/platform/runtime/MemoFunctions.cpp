// Memo functions of the runtime library: word wrapping of long texts into lines, line search and
// line-break translation.
//
// Line breaks are CR LF (hard), chr(141) LF (soft, as an editor's word wrap leaves them), a lone
// LF and a lone CR; a break at the very end of the text does not open another line. Tabs expand
// to the next multiple of the tab size. With wrapping on, a line longer than the width breaks
// after its last blank that fits (that blank is dropped), or at the width when a word is longer.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/runtime/Format.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/detail/FunctionArgs.h"

namespace rt::detail {

namespace {

constexpr char kSoftCR = static_cast<char>(141);

struct MemoLayout {
  size_t width = 79;
  size_t tab = 4;
  bool wrap = true;
};

// Reads width, tab size and wrap from the arguments at the given positions.
bool ReadLayout(Args args, size_t widthAt, size_t tabAt, size_t wrapAt, MemoLayout& out) {
  auto width = IntArgOr(args, widthAt, 79);
  auto tab = IntArgOr(args, tabAt, 4);
  auto wrap = LogicalArgOr(args, wrapAt, true);
  if (!width || !tab || !wrap) return false;
  out.width = static_cast<size_t>(*width < 1 ? 79 : std::min<int64_t>(*width, 65535));
  // A tab never fills a whole line, and wide tabs only multiply blanks.
  int64_t maxTab = std::max<int64_t>(std::min<int64_t>(static_cast<int64_t>(out.width) - 1, 64), 1);
  out.tab = static_cast<size_t>(std::clamp<int64_t>(*tab < 1 ? 4 : *tab, 1, maxTab));
  out.wrap = *wrap;
  return true;
}

// Length of the line break at i (0 when there is none).
size_t BreakAt(std::string_view t, size_t i) {
  char c = t[i];
  if (c == '\r') return (i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
  if (c == '\n') return 1;
  if (c == kSoftCR && i + 1 < t.size() && t[i + 1] == '\n') return 2;
  return 0;
}

// Calls emit(line) for every display line of the text until emit answers false. Answers false
// when a line would grow beyond the text limit.
template <class Emit>
bool ForEachLine(std::string_view text, const MemoLayout& lay, Emit&& emit) {
  size_t pos = 0;
  std::string line;
  while (pos < text.size()) {
    size_t eol = pos;
    size_t brk = 0;
    while (eol < text.size() && (brk = BreakAt(text, eol)) == 0) ++eol;
    line.clear();
    for (size_t i = pos; i < eol; ++i) {
      if (text[i] == '\t')
        line.append(lay.tab - line.size() % lay.tab, ' ');
      else
        line += text[i];
      if (line.size() > MaxStringLength()) return false;
    }
    std::string_view s(line);
    if (!lay.wrap) {
      if (!emit(s.substr(0, lay.width))) return true;
    } else if (s.empty()) {
      if (!emit(s)) return true;
    } else {
      size_t i = 0;
      while (i < s.size()) {
        if (s.size() - i <= lay.width) {
          if (!emit(s.substr(i))) return true;
          break;
        }
        size_t cut = std::string_view::npos;
        for (size_t k = i + lay.width; k > i; --k)
          if (s[k] == ' ') {
            cut = k;
            break;
          }
        if (cut == std::string_view::npos) {
          if (!emit(s.substr(i, lay.width))) return true;
          i += lay.width;
        } else {
          if (!emit(s.substr(i, cut - i))) return true;
          i = cut + 1;
        }
      }
    }
    pos = eol + brk;
  }
  return true;
}

// MemoLine(text, width, line, tab, wrap): the line padded to the width; "" past the last line.
Value FnMemoLine(Args args) {
  const std::string* s = StringArg(args, 0);
  auto lineNo = IntArgOr(args, 2, 1);
  MemoLayout lay;
  if (!s || !lineNo || !ReadLayout(args, 1, 3, 4, lay)) return ArgError("MEMOLINE", args);
  if (*lineNo < 1) return Value("");
  int64_t n = 0;
  std::string found;
  bool have = false;
  if (!ForEachLine(*s, lay, [&](std::string_view line) {
        if (++n < *lineNo) return true;
        found.assign(line);
        have = true;
        return false;
      }))
    return TooLong("MEMOLINE", args);
  if (!have) return Value("");
  found.resize(lay.width, ' ');
  return Value(std::move(found));
}

// MLCount(text, width, tab, wrap): the number of display lines.
Value FnMLCount(Args args) {
  const std::string* s = StringArg(args, 0);
  MemoLayout lay;
  if (!s || !ReadLayout(args, 1, 2, 3, lay)) return ArgError("MLCOUNT", args);
  int64_t n = 0;
  if (!ForEachLine(*s, lay, [&](std::string_view) {
        ++n;
        return true;
      }))
    return TooLong("MLCOUNT", args);
  return Value(n);
}

// The hard line (1-based) on which the match at byte offset p lies.
int64_t LineOfOffset(std::string_view t, size_t p) {
  int64_t line = 1;
  for (size_t i = 0; i < p;) {
    size_t b = BreakAt(t, i);
    if (b > 0) {
      ++line;
      i += b;
    } else {
      ++i;
    }
  }
  return line;
}

Value AtLine(Args args, bool ignoreCase, std::string_view op) {
  const std::string* needle = StringArg(args, 0);
  const std::string* hay = StringArg(args, 1);
  if (!needle || !hay) return ArgError(op, args);
  if (needle->empty()) return Value(int32_t{0});
  size_t p;
  if (ignoreCase) {
    std::string h = Upper(*hay), n = Upper(*needle);
    p = h.find(n);
  } else {
    p = hay->find(*needle);
  }
  if (p == std::string::npos) return Value(int32_t{0});
  return Value(LineOfOffset(*hay, p));
}

Value FnATLine(Args args) {
  return AtLine(args, false, "ATLINE");
}
Value FnATCLine(Args args) {
  return AtLine(args, true, "ATCLINE");
}

// MemoTran(text, hard, soft): CR LF becomes hard (";"), chr(141) LF becomes soft (" ").
Value FnMemoTran(Args args) {
  const std::string* s = StringArg(args, 0);
  const Value& hardV = Arg(args, 1);
  const Value& softV = Arg(args, 2);
  if (!s || !(hardV.IsString() || hardV.IsNil()) || !(softV.IsString() || softV.IsNil()))
    return ArgError("MEMOTRAN", args);
  std::string hard = hardV.IsNil() ? ";" : hardV.AsString();
  std::string soft = softV.IsNil() ? " " : softV.AsString();
  std::string out;
  out.reserve(s->size());
  for (size_t i = 0; i < s->size(); ++i) {
    char c = (*s)[i];
    bool pair = i + 1 < s->size() && (*s)[i + 1] == '\n';
    if (c == '\r' && pair) {
      out += hard;
      ++i;
    } else if (c == kSoftCR && pair) {
      out += soft;
      ++i;
    } else {
      out += c;
    }
    if (out.size() > MaxStringLength()) return TooLong("MEMOTRAN", args);
  }
  ChargeEvalMemory(out.size(), "MEMOTRAN");
  return Value(std::move(out));
}

// HardCR: every soft line break becomes a hard one.
Value FnHardCR(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("HARDCR", args);
  std::string out = *s;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == kSoftCR && out[i + 1] == '\n') out[i] = '\r';
  return Value(std::move(out));
}

}  // namespace

void RegisterMemoFunctions(FunctionRegistry& r) {
  r.Register("MemoLine", FnMemoLine, 3);
  r.Register("MLCount", FnMLCount, 2);
  r.Register("ATLine", FnATLine, 2);
  r.Register("ATCLine", FnATCLine, 2);
  r.Register("MemoTran", FnMemoTran, 3);
  r.Register("HardCR", FnHardCR, 1);
}

}  // namespace rt::detail
