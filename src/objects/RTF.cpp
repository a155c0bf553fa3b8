/*
 * Reads rich text byte by byte into a text buffer plus lists of fonts, colours, and the runs and
 * paragraphs that refer to the text by 1-based position. The loaders obtain the bytes and hand
 * them to RunParse, which frees the old model before Parse walks the input. Parse sends braces to
 * the state stack, keywords through a table lookup to their action, and what remains to
 * DispatchChar, which acts by the destination of the current group. The top of the stack holds the
 * formatting in force, so closing a group brings back its parent's. A non-zero code stops the
 * loop, and ParseEnd may still replace it.
 */
#include "objects/RTF.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>

#include "objects/detail/RtfTables.h"
#include "platform/rdd/DataServer.h"
#include "platform/runtime/WorkAreaAccess.h"

namespace kw {
namespace {

// Every brace opens a state of a few hundred bytes; deeper nesting than this is no document
// anyone writes and is refused as memory exhaustion, so damaged input cannot pile up states.
constexpr int32_t kMaxGroupDepth = 4096;
// A file larger than this is refused rather than read into memory whole.
constexpr std::streamoff kMaxFileSize = std::streamoff{1} << 30;
// Keywords are short; longer letter runs match no row and are not kept whole.
constexpr size_t kMaxKeyword = 32;

bool IsLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Answers a reference so that ApplyPropChange can store through it; a field number without a case
// of its own lands in the colour.
int32_t& CharField(DrawTextRun& r, int32_t field) {
  switch (field) {
    case kRtfChrFont:
      return r.font;
    case kRtfChrBold:
      return r.bold;
    case kRtfChrItalic:
      return r.italic;
    case kRtfChrUnderline:
      return r.underline;
    case kRtfChrHeight:
      return r.height;
    default:
      return r.color;
  }
}

int32_t& ParaField(DrawTextParagraph& p, int32_t field) {
  switch (field) {
    case kRtfParLeft:
      return p.leftIndent;
    case kRtfParRight:
      return p.rightIndent;
    case kRtfParFirst:
      return p.firstIndent;
    default:
      return p.alignment;
  }
}

int32_t& FontField(DrawTextFont& f, int32_t field) {
  switch (field) {
    case kRtfFontFamily:
      return f.family;
    case kRtfFontCharSet:
      return f.charSet;
    default:
      return f.pitch;
  }
}

// The position `first` must stay out of this comparison: it differs between a state and a stored
// run, so including it would start a new run at every character.
bool SameLook(const DrawTextRun& a, const DrawTextRun& b) {
  return a.font == b.font && a.bold == b.bold && a.italic == b.italic &&
         a.underline == b.underline && a.height == b.height && a.color == b.color;
}

// Appends to a list whose entries are linked by `next`; the deque keeps addresses stable.
template <class T>
T& Append(std::deque<T>& list, const T& entry) {
  list.push_back(entry);
  // The copy may bring a link from its source, and the newest entry has to end the chain.
  list.back().next = nullptr;
  if (list.size() > 1) list[list.size() - 2].next = &list.back();
  return list.back();
}

// The bottom state, in force outside all braces: what stands there is read as ordinary text.
RtfGroupState FirstState() {
  RtfGroupState s;
  s.chr = DrawTextRun{};
  s.chr.first = 0;
  s.par = DrawTextParagraph{};
  s.par.first = 0;
  s.par.last = 0;
  s.dest = kRtfDestText;
  s.mode = 1;
  return s;
}

}  // namespace

RTF::RTF() {
  BuildRtfTables();
}

RTF::~RTF() {
  Axit();
}

bool RTF::LoadRTFFromDynaString(std::string_view text) {
  if (text.substr(0, 5) != "{\\rtf") return false;
  // The caller's view may point into this object's own text buffer, which RunParse frees before it
  // parses, so the bytes are copied first.
  const std::string copy(text);
  return RunParse(copy);
}

bool RTF::LoadRTFFromField(const rt::Value& field, const rt::Value& area) {
  rt::WorkAreaAccess* access = rt::GetWorkAreaAccess();
  if (!access) return false;
  int32_t n = 0;
  if (area.IsNil()) {
    n = access->Selected();
  } else if (area.IsString()) {
    n = access->AreaOfAlias(area.AsString());
  } else if (area.IsObject()) {
    if (auto server = std::dynamic_pointer_cast<rdd::DataServer>(area.AsObject()))
      n = access->AreaOfAlias(server->Alias());
  } else if (area.IsNumber()) {
    n = area.AsLong();
  }
  int32_t pos = 0;
  if (field.IsString())
    pos = n > 0 ? access->FieldPos(n, field.AsString()) : 0;
  else if (field.IsNumber())
    pos = field.AsLong();
  // An alias, object or field name that did not resolve leaves 0 here, and both numbers count from
  // 1, so the previous model is still untouched when this answers false.
  if (n <= 0 || pos <= 0) return false;
  const rt::Value value = access->FieldGet(n, pos);
  return LoadRTFFromDynaString(value.AsString());
}

bool RTF::LoadRTFFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed tellg gives -1 and is caught here together with the empty file. The old model
  // survives each refusal in this method, because only RunParse frees it.
  if (size <= 0 || size > kMaxFileSize) return false;
  in.seekg(0, std::ios::beg);
  std::string block;
  try {
    block.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  in.read(block.data(), size);
  const std::streamsize got = in.gcount();
  if (got <= 0) return false;
  // A file that shrank while being read is parsed as far as it was read.
  block.resize(static_cast<size_t>(got));
  return RunParse(block);
}

// Shared end of the loaders. The input must stay alive during the call only: input_ is a view and
// is emptied before returning, while error_ keeps the result for Error().
bool RTF::RunParse(std::string_view input) {
  Destroy();
  input_ = input;
  const int32_t rc = Parse();
  input_ = {};
  pos_ = 0;
  valid_ = rc == kRtfOk;
  return valid_;
}

int32_t RTF::NextChar() {
  if (!parsing_ || pos_ >= input_.size()) {
    error_ = kRtfEndInKeyword;
    return -1;
  }
  return static_cast<unsigned char>(input_[pos_++]);
}

int32_t RTF::Parse() {
  if (ParseBegin() != kRtfOk) return error_;
  parsing_ = true;
  int32_t rc = kRtfOk;
  try {
    while (pos_ < input_.size()) {
      const unsigned char ch = static_cast<unsigned char>(input_[pos_]);
      // Fetched anew for each byte, because PushState can move the stack's storage and PopState
      // removes the entry.
      RtfGroupState& top = Top();
      // Data bytes are tested before everything else, so a brace, backslash or line end inside
      // \bin data is not taken as markup.
      if (top.mode == 2) {
        rc = DispatchChar(ch);
      } else if (ch == '{') {
        rc = PushState();
      } else if (ch == '}') {
        rc = PopState();
      } else if (ch == '\\') {
        rc = ParseKeyword();
      } else if (ch == 13 || ch == 10) {
        // Line ends of the source are layout of the file, never text.
      } else if (top.mode == 1) {
        rc = DispatchChar(ch);
      } else if (top.mode == 3) {
        // Two digits make one byte: for \'e4 the first gives 14, times 16 is 224, and the second
        // adds 4 for 228. Line ends were passed over above, so they may stand between the digits.
        const int up = (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
        int digit;
        if (up >= '0' && up <= '9')
          digit = up - '0';
        else if (up >= 'A' && up <= 'F')
          digit = up - 'A' + 10;
        else
          rc = error_ = kRtfBadHex;
        if (rc == kRtfOk) {
          hexValue_ += digit;
          if (++hexDigits_ < 2) {
            hexValue_ *= 16;
          } else {
            const int32_t value = hexValue_;
            hexValue_ = 0;
            hexDigits_ = 0;
            // Normal mode returns before the byte is sent on; the value is dispatched directly, so
            // \'7b yields a brace as text and opens no group.
            Top().mode = 1;
            rc = DispatchChar(value);
          }
        }
      } else {
        rc = error_ = kRtfBadMode;
      }
      if (rc != kRtfOk) {
        if (error_ == kRtfOk) error_ = rc;
        break;
      }
      // Each handler leaves pos_ on the last byte it used, so this one step reaches the next
      // unread byte in every case.
      ++pos_;
    }
  } catch (const std::bad_alloc&) {
    error_ = kRtfNoMemory;
  }
  parsing_ = false;
  return ParseEnd();
}

int32_t RTF::ParseBegin() {
  error_ = kRtfOk;
  valid_ = false;
  pos_ = 0;
  stack_.clear();
  try {
    // This entry stays below all groups, so Top() is valid throughout the parse and the stack
    // holds depth_ + 1 states.
    stack_.push_back(FirstState());
  } catch (const std::bad_alloc&) {
    return error_ = kRtfNoState;
  }
  depth_ = 0;
  skipUnlisted_ = false;
  dataLeft_ = 0;
  hexValue_ = 0;
  hexDigits_ = 0;
  text_.clear();
  fonts_.clear();
  colors_.clear();
  paragraphs_.clear();
  runs_.clear();
  defaultTab_ = 720;
  defaultFont_ = 0;
  plainSize_ = 22;
  plainColor_ = 0;
  return kRtfOk;
}

int32_t RTF::ParseEnd() {
  stack_.clear();
  stack_.shrink_to_fit();
  // The depth outranks the code that stopped the loop: a bad hex digit inside an open group ends
  // as kRtfOpenGroups, not kRtfBadHex. Only a stop at depth 0 keeps its own code.
  if (depth_ < 0)
    error_ = kRtfUnmatchedClose;
  else if (depth_ > 0)
    error_ = kRtfOpenGroups;
  depth_ = 0;
  text_.shrink_to_fit();
  return error_;
}

// Entered with pos_ on the backslash and left with pos_ on the last byte that belongs to the
// keyword, as the step at the end of the loop in Parse requires.
int32_t RTF::ParseKeyword() {
  const size_t last = input_.size() - 1;
  if (pos_ >= last) return error_ = kRtfEndInKeyword;
  ++pos_;
  unsigned char c = static_cast<unsigned char>(input_[pos_]);
  if (!IsLetter(c)) {
    // A control symbol; the loop goes on after it.
    const char symbol = static_cast<char>(c);
    // The symbol's single byte is the whole name; \' for instance finds the hex row and leaves its
    // two digits to the loop.
    return TranslateKeyword(std::string_view(&symbol, 1), 0, false);
  }
  std::string keyword;
  bool tooLong = false;
  while (IsLetter(c)) {
    if (keyword.size() < kMaxKeyword)
      keyword += static_cast<char>(c);
    else
      tooLong = true;
    // A keyword needs a byte after it to show where it ends, so input that stops right behind \par
    // gives kRtfEndInKeyword.
    if (pos_ >= last) return error_ = kRtfEndInKeyword;
    c = static_cast<unsigned char>(input_[++pos_]);
  }
  bool negative = false;
  if (c == '-') {
    negative = true;
    if (pos_ >= last) return error_ = kRtfEndInKeyword;
    c = static_cast<unsigned char>(input_[++pos_]);
  }
  bool hasNumber = false;
  int64_t number = 0;
  while (IsDigit(c)) {
    hasNumber = true;
    // Saturate: a damaged document may carry any number of digits.
    number = std::min<int64_t>(number * 10 + (c - '0'), int64_t{1} << 32);
    if (pos_ >= last) return error_ = kRtfEndInKeyword;
    c = static_cast<unsigned char>(input_[++pos_]);
  }
  if (negative) number = -number;
  // The 64-bit number is cut to the 32-bit range before the cast: 99999999999 becomes 2147483647,
  // and its negative becomes -2147483648.
  number = std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
  // A space ends the keyword and belongs to it; any other byte is read next by the loop.
  if (c != ' ') --pos_;
  if (tooLong) keyword += '~';  // matches no row, so it is ignored like any unlisted keyword
  return TranslateKeyword(keyword, static_cast<int32_t>(number), hasNumber);
}

int32_t RTF::TranslateKeyword(std::string_view keyword, int32_t number, bool hasNumber) {
  const RtfKeywordRow* row = FindRtfKeyword(keyword);
  if (!row) {
    // After \* an unlisted keyword makes the rest of its group skipped; without \* only the
    // keyword itself is dropped and the text behind it stays.
    if (skipUnlisted_) Top().dest = kRtfDestSkip;
    skipUnlisted_ = false;
    return kRtfOk;
  }
  // Cleared before the row acts, because the row of \* sets the flag again for the keyword that
  // follows it.
  skipUnlisted_ = false;
  switch (row->kind) {
    case RtfKind::Prop:
      // \b has no number and takes 1 from its row, \b0 keeps its 0, and \qr takes 2 whatever
      // number it carries.
      if (row->useDefault || !hasNumber) number = row->defaultNumber;
      return ApplyPropChange(row->value, number);
    case RtfKind::Char:
      return DispatchChar(row->value);
    case RtfKind::Dest:
      return ChangeDest(row->value);
    case RtfKind::Spec:
      return ParseSpecialKeyword(row->value, number);
  }
  return error_ = kRtfBadRow;
}

int32_t RTF::ApplyPropChange(int32_t r, int32_t n) {
  RtfGroupState& top = Top();
  // A skipped group must not change fonts or other shared lists; its own state is thrown away at
  // the closing brace anyway.
  if (top.dest == kRtfDestSkip) return kRtfOk;
  const RtfPropertyRow* row = RtfProperty(r);
  if (!row) return error_ = kRtfBadRow;
  if (row->action == RtfAction::Special) return ParseSpecialProperty(r, n);
  if (row->action != RtfAction::Byte && row->action != RtfAction::Word) return error_ = kRtfBadRow;
  switch (row->target) {
    case RtfTarget::Character:
      CharField(top.chr, row->field) = n;
      break;
    case RtfTarget::Paragraph:
      ParaField(top.par, row->field) = n;
      break;
    case RtfTarget::SpareA:
      top.spareA[static_cast<size_t>(std::clamp(row->field, 1, 5) - 1)] = n;
      break;
    case RtfTarget::SpareB:
      top.spareB[static_cast<size_t>(std::clamp(row->field, 1, 9) - 1)] = n;
      break;
    case RtfTarget::TabStop: {
      // The slot stays within 0 to 19. After \pard the default tab fills slot 0, so a following
      // \tx1440 goes to slot 1 and the count becomes 2.
      const int32_t slot = std::clamp(top.par.tabCount, 0, 19);
      top.par.tabs[static_cast<size_t>(slot)] = n;
      if (top.par.tabCount < 19) ++top.par.tabCount;
      break;
    }
    case RtfTarget::FontEntry:
      // In a font table \f3 first sets the current font number, and the next \froman, \fcharset or
      // \fprq then finds or creates the entry numbered 3.
      FontField(CurrentFontOrNew(), row->field) = n;
      break;
    default:
      return error_ = kRtfBadRow;
  }
  return kRtfOk;
}

// Handles the rows that change several fields at once or are marked Special; the case labels are
// 1-based row numbers of the property table and have to move with it.
int32_t RTF::ParseSpecialProperty(int32_t r, int32_t n) {
  RtfGroupState& top = Top();
  switch (r) {
    case 18:
      top.par.leftIndent = top.par.rightIndent = top.par.firstIndent = 0;
      top.par.alignment = top.par.reserved1 = top.par.reserved2 = 0;
      top.par.tabCount = 1;
      top.par.tabs[0] = defaultTab_;
      // The paragraph starts at the next character to be stored; with 10 characters in the text
      // that is position 11.
      top.par.first = static_cast<int32_t>(text_.size()) + 1;
      // \pard also resets the character look, just as \plain does.
      [[fallthrough]];
    case 19:
      top.chr.font = defaultFont_;
      top.chr.bold = top.chr.italic = top.chr.underline = 0;
      top.chr.height = plainSize_;
      top.chr.color = plainColor_;
      return kRtfOk;
    case 22:
      top.spareA.fill(0);
      return kRtfOk;
    case 9:
      top.chr.height = plainSize_ = n;
      return kRtfOk;
    case 4:
      top.par.firstIndent = n;
      return kRtfOk;
    default:
      return error_ = kRtfBadRow;
  }
}

int32_t RTF::ParseSpecialKeyword(int32_t code, int32_t n) {
  // \bin is obeyed even in a skipped group, since its raw bytes may contain braces that would
  // otherwise upset the nesting. The digits of a skipped \' simply arrive as normal bytes and are
  // dropped.
  if (Top().dest == kRtfDestSkip && code != kRtfSpecBin) return kRtfOk;
  switch (code) {
    case kRtfSpecBin:
      // Zero or fewer data bytes take none of the following input as data.
      if (n > 0) {
        Top().mode = 2;
        dataLeft_ = n;
      }
      return kRtfOk;
    case kRtfSpecSkipUnlisted:
      skipUnlisted_ = true;
      return kRtfOk;
    case kRtfSpecHex:
      Top().mode = 3;
      return kRtfOk;
    case kRtfSpecDeftab:
      defaultTab_ = n;
      return kRtfOk;
    case kRtfSpecDeff:
      defaultFont_ = n;
      return kRtfOk;
    case kRtfSpecRed:
    case kRtfSpecGreen:
    case kRtfSpecBlue: {
      if (colors_.empty()) return kRtfOk;
      // The components go to the newest colour, the one opened by \colortbl or by the last
      // semicolon.
      DrawTextColor& c = colors_.back();
      const auto byte = static_cast<uint8_t>(n & 0xFF);
      (code == kRtfSpecRed ? c.red : code == kRtfSpecGreen ? c.green : c.blue) = byte;
      return kRtfOk;
    }
    default:
      return error_ = kRtfBadRow;
  }
}

int32_t RTF::ChangeDest(int32_t dest) {
  RtfGroupState& top = Top();
  // Skipping holds for the whole group and is inherited by the groups inside it, so a table nested
  // in a skipped group is not read.
  if (top.dest == kRtfDestSkip) return kRtfOk;
  if (dest == kRtfDestFontTable) {
    top.dest = kRtfDestFontTable;
  } else if (dest == kRtfDestColorTable) {
    top.dest = kRtfDestColorTable;
    // A colour table starts the colour list afresh.
    colors_.clear();
    // One entry stands ready before the first semicolon. For "{\colortbl;\red255;}" it stays at
    // its defaults, the first semicolon opens a second that receives the red, and the last
    // semicolon leaves a third at its defaults.
    AppendColor();
  } else {
    top.dest = kRtfDestSkip;
  }
  return kRtfOk;
}

int32_t RTF::DispatchChar(int32_t ch) {
  RtfGroupState& top = Top();
  // With \bin3 the count goes 3, 2, 1, 0, so the third data byte already restores normal mode, yet
  // is itself still sent on by destination.
  if (top.mode == 2 && --dataLeft_ <= 0) top.mode = 1;
  switch (top.dest) {
    case kRtfDestSkip:
      return kRtfOk;
    case kRtfDestFontTable:
      if (ch != ';') {
        // Face bytes count only once a font property has created the entry for the current number;
        // before that they are dropped.
        if (DrawTextFont* f = GetCurrentFontTable()) {
          // The face keeps its first 31 bytes and its terminator.
          const size_t len = strnlen(f->face.data(), f->face.size());
          if (len + 1 < f->face.size()) f->face[len] = static_cast<char>(ch);
        }
      }
      return kRtfOk;
    case kRtfDestColorTable:
      if (ch == ';') AppendColor();
      return kRtfOk;
    case kRtfDestText:
      return AddTextChar(ch);
    default:
      return kRtfOk;
  }
}

int32_t RTF::AddTextChar(int32_t ch) {
  if (text_.size() == text_.capacity()) text_.reserve(text_.size() + 1000);
  text_.push_back(static_cast<char>(ch));
  const auto length = static_cast<int32_t>(text_.size());
  RtfGroupState& top = Top();
  // A run starts where the look changes: "ab" plain and "c" bold give runs with first 1 and 3. The
  // first character always opens one, so text never lacks a run; after that a look without a
  // positive height opens none.
  if (runs_.empty() || (top.chr.height > 0 && !SameLook(top.chr, runs_.back()))) {
    DrawTextRun run = top.chr;
    run.first = length;
    run.strikeout = run.escapement = run.orientation = 0;
    Append(runs_, run);
  }
  // Any 10 that reaches the text ends the paragraph, whether it came from \par, \line or \'0a. The
  // entry is stored only now because its last position, which includes the break itself, is known
  // only now.
  if (ch == 10) {
    DrawTextParagraph para = top.par;
    para.last = length;
    // A paragraph that set no tab stop is stored with a count of one, so the value still lying in
    // tabs[0] applies to it.
    if (para.tabCount == 0) para.tabCount = 1;
    Append(paragraphs_, para);
    // The next \tx starts at slot 0 again, while indents and alignment carry over until \pard or a
    // change.
    top.par.tabCount = 0;
    top.par.first = length + 1;
  }
  return error_;
}

int32_t RTF::PushState() {
  if (depth_ >= kMaxGroupDepth) return error_ = kRtfNoMemory;
  RtfGroupState copy = Top();
  // The new group reads normally even if its parent was waiting for hex digits; the parent's own
  // mode is left alone.
  copy.mode = 1;
  stack_.push_back(copy);
  ++depth_;
  return kRtfOk;
}

int32_t RTF::PopState() {
  // The bottom state belongs to no brace and must stay, so a surplus closing brace is an error.
  if (stack_.size() < 2) return error_ = kRtfUnmatchedClose;
  const int32_t dest = Top().dest;
  if (dest != stack_[stack_.size() - 2].dest) {
    if (const int32_t rc = EndGroupAction(dest); rc != kRtfOk) {
      error_ = rc;
      return kRtfOk;
    }
  }
  stack_.pop_back();
  if (--depth_ < 0) return error_ = kRtfUnmatchedClose;
  return kRtfOk;
}

int32_t RTF::EndGroupAction(int32_t) {
  // Leaving a font or colour table needs no tidying: their entries are complete as read.
  return kRtfOk;
}

DrawTextFont* RTF::GetCurrentFontTable() {
  const int32_t number = Top().chr.font;
  for (DrawTextFont& f : fonts_)
    if (f.number == number) return &f;
  return nullptr;
}

// A new entry starts with zero attributes and an empty or default face; the reference stays valid
// as the deque grows, until the list is cleared.
DrawTextFont& RTF::CurrentFontOrNew() {
  if (DrawTextFont* f = GetCurrentFontTable()) return *f;
  DrawTextFont entry{};
  entry.number = Top().chr.font;
  entry.family = entry.charSet = entry.pitch = 0;
  return Append(fonts_, entry);
}

DrawTextColor& RTF::AppendColor() {
  return Append(colors_, DrawTextColor{});
}

void RTF::Destroy() {
  Axit();
  valid_ = false;
}

// Leaves the valid flag and the error code as they are; Destroy is the call that also clears the
// flag.
void RTF::Axit() {
  stack_.clear();
  text_.clear();
  text_.shrink_to_fit();
  fonts_.clear();
  colors_.clear();
  paragraphs_.clear();
  runs_.clear();
}

}  // namespace kw
