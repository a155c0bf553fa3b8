// String functions of the runtime library. Text is cp1252 bytes: every byte 0-255 is kept, case
// mapping and character classes follow Text.h.
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "platform/runtime/Format.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/RuntimeFunctions.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/detail/FunctionArgs.h"

namespace rt::detail {

namespace {

// Answers a view into the caller's text, which must outlive it. The npos test covers empty and
// all-blank text, where substr would throw.
std::string_view TrimLeft(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
  size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string_view() : s.substr(0, i + 1);
}

Value FnAllTrim(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("ALLTRIM", args);
  // Both trims only narrow a view, so no intermediate string is built.
  return Value(TrimRight(TrimLeft(*s)));
}

Value FnLTrim(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("LTRIM", args);
  return Value(TrimLeft(*s));
}

Value FnTrim(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("TRIM", args);
  return Value(TrimRight(*s));
}

Value FnAsc(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("ASC", args);
  // The cast to unsigned char makes bytes from 128 up come out as 128 to 255 instead of negative
  // numbers; an empty text gives 0.
  return Value(int32_t{s->empty() ? 0 : static_cast<unsigned char>((*s)[0])});
}

Value FnChr(Args args) {
  auto n = IntArg(args, 0);
  if (!n) return ArgError("CHR", args);
  // The remainder in C++ takes the sign of the dividend, so 256 is added and the remainder taken
  // again: -1 gives 255 and 256 gives 0.
  int64_t b = ((*n % 256) + 256) % 256;
  return Value(std::string(1, static_cast<char>(b)));
}

Value FnAt(Args args) {
  const std::string* needle = StringArg(args, 0);
  const std::string* hay = StringArg(args, 1);
  if (!needle || !hay) return ArgError("AT", args);
  // find reports an empty needle at offset 0, which would come out as position 1; this test makes
  // it "not found".
  if (needle->empty()) return Value(int32_t{0});
  size_t p = hay->find(*needle);
  return Value(int32_t{p == std::string::npos ? 0 : static_cast<int32_t>(p + 1)});
}

Value FnRAt(Args args) {
  const std::string* needle = StringArg(args, 0);
  const std::string* hay = StringArg(args, 1);
  if (!needle || !hay) return ArgError("RAT", args);
  // Without this test rfind would report an empty needle at the end of the text.
  if (needle->empty()) return Value(int32_t{0});
  // The last match may overlap an earlier one: "aa" in "aaa" is found at offset 1, so the answer
  // is 2.
  size_t p = hay->rfind(*needle);
  return Value(int32_t{p == std::string::npos ? 0 : static_cast<int32_t>(p + 1)});
}

// Position of needle in hay ignoring case, 0-based; npos when absent.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0) {
  if (needle.empty() || needle.size() > hay.size()) return std::string_view::npos;
  // The bound is written as a sum because size_t is unsigned and a difference could wrap around.
  // Both sides are folded with UpperChar, one byte at a time, so offsets stay those of the
  // original text.
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && UpperChar(hay[i + k]) == UpperChar(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

Value FnAtC(Args args) {
  const std::string* needle = StringArg(args, 0);
  const std::string* hay = StringArg(args, 1);
  if (!needle || !hay) return ArgError("ATC", args);
  // No test for an empty needle is needed here, as FindNoCase already answers npos for it.
  size_t p = FindNoCase(*hay, *needle);
  return Value(int32_t{p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1)});
}

Value FnOccurs(Args args) {
  const std::string* needle = StringArg(args, 0);
  const std::string* hay = StringArg(args, 1);
  if (!needle || !hay) return ArgError("OCCURS", args);
  // An empty needle would match at the same offset again and again and the loop below would not
  // end.
  if (needle->empty()) return Value(int32_t{0});
  int32_t count = 0;
  // The search resumes behind the whole match, so matches do not overlap: "aa" occurs twice in
  // "aaaa" and once in "aaa".
  for (size_t p = hay->find(*needle); p != std::string::npos;
       p = hay->find(*needle, p + needle->size()))
    ++count;
  return Value(count);
}

Value FnLeft(Args args) {
  const std::string* s = StringArg(args, 0);
  auto n = IntArg(args, 1);
  if (!s || !n) return ArgError("LEFT", args);
  // Must come before the cast, since a negative count would turn into a huge size_t and select the
  // whole text. A count beyond the end is cut by substr.
  if (*n <= 0) return Value("");
  return Value(std::string_view(*s).substr(0, static_cast<size_t>(*n)));
}

Value FnRight(Args args) {
  const std::string* s = StringArg(args, 0);
  auto n = IntArg(args, 1);
  if (!s || !n) return ArgError("RIGHT", args);
  if (*n <= 0) return Value("");
  // Capped at the text's size so that the subtraction below cannot wrap: 5 bytes of "abc" give len
  // 3 and start 0.
  size_t len = std::min(static_cast<size_t>(*n), s->size());
  return Value(std::string_view(*s).substr(s->size() - len));
}

// SubStr: start 0 counts as 1, a negative start counts from the end (-1 is the last byte);
// a missing length runs to the end.
Value FnSubStr(Args args) {
  const std::string* s = StringArg(args, 0);
  auto start = IntArg(args, 1);
  auto len = IntArgOr(args, 2, std::numeric_limits<int32_t>::max());
  if (!s || !start || !len) return ArgError("SUBSTR", args);
  int64_t size = static_cast<int64_t>(s->size());
  // Turns the position into a 0-based offset. For a text of 5 bytes start 2 gives 1, -2 gives 3,
  // and -9 is held at 0 instead of going below the beginning.
  int64_t from = *start > 0 ? *start - 1 : (*start == 0 ? 0 : std::max<int64_t>(size + *start, 0));
  // Also keeps substr from throwing on an offset past the end.
  if (from >= size || *len <= 0) return Value("");
  // The length counts from the adjusted offset, so "abcde" with start -9 and length 2 still gives
  // "ab".
  int64_t count = std::min(*len, size - from);
  return Value(std::string_view(*s).substr(static_cast<size_t>(from), static_cast<size_t>(count)));
}

// Counts bytes for a text and elements for an array; other types, NIL included, are argument
// errors.
Value FnLen(Args args) {
  const Value& v = Arg(args, 0);
  if (v.IsString()) return Value(static_cast<int64_t>(v.AsString().size()));
  if (v.IsArray()) return Value(static_cast<int64_t>(v.AsArray().Len()));
  return ArgError("LEN", args);
}

Value FnUpper(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("UPPER", args);
  return Value(Upper(*s));
}

Value FnLower(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("LOWER", args);
  return Value(Lower(*s));
}

Value FnSpace(Args args) {
  auto n = IntArg(args, 0);
  if (!n) return ArgError("SPACE", args);
  if (*n <= 0) return Value("");
  // The order matters: values of 0 or less are gone before the cast to unsigned, and the limit and
  // the memory charge both come before the string is allocated.
  if (static_cast<uint64_t>(*n) > MaxStringLength()) return TooLong("SPACE", args);
  ChargeEvalMemory(static_cast<uint64_t>(*n), "SPACE");
  return Value(std::string(static_cast<size_t>(*n), ' '));
}

Value FnReplicate(Args args) {
  const std::string* s = StringArg(args, 0);
  auto n = IntArg(args, 1);
  if (!s || !n) return ArgError("REPLICATE", args);
  if (*n <= 0 || s->empty()) return Value("");
  // Divides the limit instead of multiplying the sizes, which could overflow. If the limit were
  // 10, a 3-byte text could be repeated 10 / 3 = 3 times and a count of 4 would be refused. The
  // test above guarantees a divisor other than 0.
  if (static_cast<uint64_t>(*n) > MaxStringLength() / s->size()) return TooLong("REPLICATE", args);
  ChargeEvalMemory(s->size() * static_cast<uint64_t>(*n), "REPLICATE");
  std::string out;
  out.reserve(s->size() * static_cast<size_t>(*n));
  for (int64_t i = 0; i < *n; ++i) out += *s;
  return Value(std::move(out));
}

// Stuff: deletes count bytes at start and inserts the new text there; a start below 1 is 1, past
// the end appends.
Value FnStuff(Args args) {
  const std::string* s = StringArg(args, 0);
  auto start = IntArg(args, 1);
  // A missing count deletes nothing, which makes the call a plain insertion.
  auto del = IntArgOr(args, 2, 0);
  const Value& insV = Arg(args, 3);
  if (!s || !start || !del || !(insV.IsString() || insV.IsNil())) return ArgError("STUFF", args);
  const std::string& ins = insV.AsString();
  // from must be settled first, because the bytes left behind it bound count. "abcdef" with start
  // 3, count 2 and "XY" gives from 2 and "abXYef"; start 99 gives from 6 and count 0, which
  // appends.
  size_t from =
      static_cast<size_t>(std::clamp<int64_t>(*start - 1, 0, static_cast<int64_t>(s->size())));
  size_t count =
      static_cast<size_t>(std::clamp<int64_t>(*del, 0, static_cast<int64_t>(s->size() - from)));
  if (s->size() - count + ins.size() > MaxStringLength()) return TooLong("STUFF", args);
  ChargeEvalMemory(s->size() - count + ins.size(), "STUFF");
  std::string out = *s;
  out.replace(from, count, ins);
  return Value(std::move(out));
}

// StrTran(text, search, replace, first, count): replaces occurrences first, first + 1, ... of
// search (count of them, all when NIL); an empty search changes nothing.
Value FnStrTran(Args args) {
  const std::string* s = StringArg(args, 0);
  const std::string* search = StringArg(args, 1);
  const Value& replV = Arg(args, 2);
  auto first = IntArgOr(args, 3, 1);
  auto count = IntArgOr(args, 4, std::numeric_limits<int64_t>::max());
  if (!s || !search || !(replV.IsString() || replV.IsNil()) || !first || !count)
    return ArgError("STRTRAN", args);
  const std::string& repl = replV.AsString();
  // An empty search would be found at every position without moving forward, so the text is
  // answered as it is.
  if (search->empty() || *count <= 0) return Value(*s);
  // Number of matches to copy unchanged before replacing begins; a first below 1 counts as 1.
  int64_t skip = std::max<int64_t>(*first, 1) - 1;
  int64_t left = *count;
  std::string out;
  size_t pos = 0;
  // Searches the source and not out, so inserted text is not scanned again. With "aXbXcX", "X",
  // "-", first 2 and count 1, the first X is copied, the second becomes "-", left drops to 0 and
  // the tail "cX" follows: "aXb-cX".
  for (size_t p = s->find(*search); p != std::string::npos && left > 0; p = s->find(*search, pos)) {
    out.append(*s, pos, p - pos);
    if (skip > 0) {
      --skip;
      out += *search;
    } else {
      out += repl;
      --left;
    }
    pos = p + search->size();
    // Checked on each round so that a long replacement stops soon after the limit is passed; the
    // check after the loop covers the tail.
    if (out.size() > MaxStringLength()) return TooLong("STRTRAN", args);
  }
  out.append(*s, pos, std::string::npos);
  if (out.size() > MaxStringLength()) return TooLong("STRTRAN", args);
  ChargeEvalMemory(out.size(), "STRTRAN");
  return Value(std::move(out));
}

// Names the side that receives the fill, not the side the text is aligned to.
enum class PadSide { Right, Left, Center };

// Pad*: numbers, dates and logicals are turned into their plain text first; a longer text is cut
// to its first n characters.
Value Pad(Args args, PadSide side, std::string_view op) {
  const Value& v = Arg(args, 0);
  auto n = IntArg(args, 1);
  const Value& fillV = Arg(args, 2);
  bool convertible = v.IsString() || v.IsNumber() || v.IsDate() || v.IsLogical() || v.IsNil();
  if (!convertible || !n || !(fillV.IsString() || fillV.IsNil())) return ArgError(op, args);
  if (*n <= 0) return Value("");
  if (static_cast<uint64_t>(*n) > MaxStringLength()) return TooLong(op, args);
  ChargeEvalMemory(static_cast<uint64_t>(*n), op);
  // Only the first byte of the fill text is used; an empty one means a blank.
  char fill = fillV.AsString().empty() ? ' ' : fillV.AsString()[0];
  std::string text = v.IsString() ? v.AsString() : AsText(v);
  size_t width = static_cast<size_t>(*n);
  // The cut is at the end whatever the side, so PadL of "abcdef" to 4 gives "abcd".
  if (text.size() >= width) {
    text.resize(width);
    return Value(std::move(text));
  }
  size_t extra = width - text.size();
  // Centering rounds down, so an odd fill byte goes to the right: "abc" padded to 6 with "*" has
  // extra 3 and before 1, giving "*abc**".
  size_t before = side == PadSide::Right ? 0 : side == PadSide::Left ? extra : extra / 2;
  std::string out(before, fill);
  out += text;
  out.append(extra - before, fill);
  return Value(std::move(out));
}

Value FnPadR(Args args) {
  return Pad(args, PadSide::Right, "PADR");
}
Value FnPad(Args args) {
  return Pad(args, PadSide::Right, "PAD");
}
Value FnPadL(Args args) {
  return Pad(args, PadSide::Left, "PADL");
}
Value FnPadC(Args args) {
  return Pad(args, PadSide::Center, "PADC");
}

// The character tests look at the first byte; an empty text or a non-text answers FALSE.
template <bool (*Test)(char)>
Value FirstCharIs(Args args) {
  // The test is a template argument, so each instance is a plain function that can be registered.
  // A value that is not text raises no error here, unlike in most functions of this group.
  const std::string* s = StringArg(args, 0);
  return Value(s && !s->empty() && Test((*s)[0]));
}

// Descend: a value whose order is the reverse of the argument's, for descending index keys.
Value FnDescend(Args args) {
  const Value& v = Arg(args, 0);
  switch (v.type()) {
    case Type::String: {
      std::string out = v.AsString();
      // Bytes are taken as unsigned so that the whole range turns around evenly: "A" (65) becomes
      // 191 and "B" (66) becomes 190. Applying it twice gives the original text.
      for (char& c : out) c = static_cast<char>((256 - static_cast<unsigned char>(c)) & 0xFF);
      return Value(std::move(out));
    }
    case Type::Long:
      // Widened before the sign changes, as the lowest 32-bit number has no positive counterpart
      // in 32 bits.
      return Value(-static_cast<int64_t>(v.AsLong()));
    case Type::Float: {
      // Works on a copy and changes only its value, so whatever else the Float carries is kept.
      Float f = *v.FloatPtr();
      f.value = -f.value;
      return Value(f);
    }
    case Type::Date:
      // The answer is a number, not a date: a later day gives a smaller one.
      return Value(-static_cast<int64_t>(v.AsDate().julian));
    case Type::Logical:
      return Value(!v.AsLogical());
    case Type::Nil:
      return Value();
    default:
      return ArgError("DESCEND", args);
  }
}

bool IsWordChar(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '\'';
}

// Proper: a word starts at a letter that follows anything but a letter, a digit or an
// apostrophe, so "o'neil" stays one word and "smith-jones" is two.
Value FnProper(Args args) {
  const std::string* s = StringArg(args, 0);
  if (!s) return ArgError("PROPER", args);
  std::string out = *s;
  bool inWord = false;
  for (char& c : out) {
    if (IsAlpha(c)) {
      c = inWord ? LowerChar(c) : UpperChar(c);
      inWord = true;
    } else {
      // A digit or an apostrophe sets inWord even when no letter came before, so "3RD o'NEIL"
      // becomes "3rd O'neil". A blank or a hyphen clears it, and the next letter is raised.
      inWord = IsWordChar(c);
    }
  }
  return Value(std::move(out));
}

}  // namespace

// The number beside each function equals the count of arguments it reads, so the two must change
// together. RTrim and SLen are second names for Trim and Len, and their errors therefore report
// TRIM and LEN.
void RegisterStringFunctions(FunctionRegistry& r) {
  r.Register("AllTrim", FnAllTrim, 1);
  r.Register("LTrim", FnLTrim, 1);
  r.Register("Trim", FnTrim, 1);
  r.Register("RTrim", FnTrim, 1);
  r.Register("Asc", FnAsc, 1);
  r.Register("Chr", FnChr, 1);
  r.Register("At", FnAt, 2);
  r.Register("RAt", FnRAt, 2);
  r.Register("AtC", FnAtC, 2);
  r.Register("Occurs", FnOccurs, 2);
  r.Register("Left", FnLeft, 2);
  r.Register("Right", FnRight, 2);
  r.Register("SubStr", FnSubStr, 3);
  r.Register("Len", FnLen, 1);
  r.Register("SLen", FnLen, 1);
  r.Register("Upper", FnUpper, 1);
  r.Register("Lower", FnLower, 1);
  r.Register("Space", FnSpace, 1);
  r.Register("Replicate", FnReplicate, 2);
  r.Register("Stuff", FnStuff, 4);
  r.Register("StrTran", FnStrTran, 5);
  r.Register("PadR", FnPadR, 3);
  r.Register("Pad", FnPad, 3);
  r.Register("PadL", FnPadL, 3);
  r.Register("PadC", FnPadC, 3);
  r.Register("IsAlpha", FirstCharIs<IsAlpha>, 1);
  r.Register("IsDigit", FirstCharIs<IsDigit>, 1);
  r.Register("IsLower", FirstCharIs<IsLower>, 1);
  r.Register("IsUpper", FirstCharIs<IsUpper>, 1);
  r.Register("Descend", FnDescend, 1);
  r.Register("Proper", FnProper, 1);
}

}  // namespace rt::detail
