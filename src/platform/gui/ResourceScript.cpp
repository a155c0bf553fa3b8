/*
 * Turns a resource script into dialogs, menus and strings in a single pass. The Lexer cuts the
 * text into tokens and the Parser looks at one token at a time, tok_; its grammar methods move
 * past what they have read and leave tok_ on the next token. A method answers false on the first
 * error, and its callers pass that straight up. Finished resources wait inside the Parser and go
 * to the module once the whole text has been read, so a bad script adds nothing.
 */
#include "platform/gui/ResourceScript.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gui {

namespace {

// Limits that keep hostile text from making huge or deep structures.
constexpr std::size_t kMaxText = 4096;
constexpr std::size_t kMaxControls = 1024;
// Counts the entries of all menus in the script together, popups and separators included. The
// string tables together may hold 4 * 4096 = 16384 strings.
constexpr std::size_t kMaxItems = 4096;
// Level 1 is the bar itself, so popups can nest seven deep.
constexpr int kMaxMenuDepth = 8;
constexpr long long kMaxCoordinate = 32767;

struct Token {
  enum Kind { End, Word, Number, String, Comma } kind = End;
  std::string text;
  long long number = 0;
  int line = 1;
};

// Keeps a view of the text, which must outlive it.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // Answers false with `error` set on a malformed token.
  bool Next(Token& t, std::string& error) {
    SkipSpace();
    t = Token{};
    // Taken after SkipSpace, so the token carries the line it starts on. At the end of the text
    // the kind stays End and the answer is still true, however often Next is called.
    t.line = line_;
    if (i_ >= s_.size()) return true;
    const char c = s_[i_];
    if (c == ',') {
      ++i_;
      t.kind = Token::Comma;
      return true;
    }
    if (c == '"') return String(t, error);
    // Digits are tested before words, though IsWordChar accepts them too, so an unquoted name
    // can't start with a digit: 4th is a bad number.
    if (c == '-' || (c >= '0' && c <= '9')) return Number(t, error);
    if (IsWordChar(c)) {
      t.kind = Token::Word;
      while (i_ < s_.size() && IsWordChar(s_[i_])) t.text += s_[i_++];
      if (t.text.size() > kMaxText) return Fail(error, "name too long");
      return true;
    }
    return Fail(error, std::string("unexpected character '") + c + "'");
  }

 private:
  static bool IsWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
  }
  bool Fail(std::string& error, const std::string& what) {
    error = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  void SkipSpace() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == ';') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        break;
      }
    }
  }
  bool String(Token& t, std::string& error) {
    t.kind = Token::String;
    ++i_;
    for (;;) {
      if (i_ >= s_.size() || s_[i_] == '\n') return Fail(error, "unterminated string");
      if (s_[i_] == '"') {
        // A doubled quote stands for one: "a""b" yields a"b. A line end inside a string is an
        // error, so a missing closing quote is reported on its own line.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
          t.text += '"';
          i_ += 2;
          continue;
        }
        ++i_;
        return true;
      }
      t.text += s_[i_++];
      if (t.text.size() > kMaxText) return Fail(error, "string too long");
    }
  }
  bool Number(Token& t, std::string& error) {
    t.kind = Token::Number;
    bool neg = false;
    if (s_[i_] == '-') {
      neg = true;
      ++i_;
    }
    int base = 10;
    if (i_ + 1 < s_.size() && s_[i_] == '0' && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
      base = 16;
      i_ += 2;
    }
    unsigned long long v = 0;
    int digits = 0;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      int d = -1;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      if (d < 0) break;
      v = v * base + d;
      // Tested at each digit, so v is at most 0xFFFFFFFF before the next multiplication and can't
      // overflow 64 bits. A full 32-bit style such as 0x80C80080 still fits.
      if (v > 0xFFFFFFFFull) return Fail(error, "number too large");
      ++digits;
      ++i_;
    }
    if (digits == 0) return Fail(error, "bad number");
    // Stops 12ab from being read as 12 followed by the word ab.
    if (i_ < s_.size() && IsWordChar(s_[i_])) return Fail(error, "bad number");
    t.number = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : lex_(text) {}

  bool Run(ResourceModule& out) {
    if (!Advance()) return false;
    while (tok_.kind != Token::End) {
      if (!IsWord("DIALOG") && !IsWord("MENU") && !IsWord("STRINGTABLE"))
        return Fail("DIALOG, MENU or STRINGTABLE expected");
      // Copied because Advance overwrites tok_.
      const std::string kw = UpperName(tok_.text);
      if (!Advance()) return false;
      if (kw == "DIALOG" ? !Dialog() : kw == "MENU" ? !Menu() : !Strings()) return false;
    }
    // Nothing above touches out, so this is where the script takes effect. Resources of a kind are
    // added in script order, and a later one with the same name or id replaces the earlier.
    for (auto& d : dialogs_) out.AddDialog(std::move(d));
    for (auto& m : menus_) out.AddMenu(std::move(m));
    for (auto& [id, s] : strings_) out.AddString(id, std::move(s));
    return true;
  }
  const std::string& Error() const { return error_; }

 private:
  bool Advance() { return lex_.Next(tok_, error_); }
  bool Fail(const std::string& what) {
    // An error already set is kept, so the first one found is the one reported.
    if (error_.empty()) error_ = "line " + std::to_string(tok_.line) + ": " + what;
    return false;
  }
  // w must be given in capitals, since just the token is folded. A quoted "END" is a String and
  // does not match a keyword.
  bool IsWord(const char* w) const { return tok_.kind == Token::Word && UpperName(tok_.text) == w; }
  bool Expect(const char* w) {
    if (!IsWord(w)) return Fail(std::string(w) + " expected");
    return Advance();
  }
  bool Name(std::string& out) {
    if (tok_.kind != Token::Word && tok_.kind != Token::String) return Fail("name expected");
    out = tok_.text;
    return Advance();
  }
  // Both bounds are inclusive. Callers choose them so that the later cast to a narrower type keeps
  // the value.
  bool Int(long long& out, long long lo, long long hi) {
    if (tok_.kind != Token::Number) return Fail("number expected");
    if (tok_.number < lo || tok_.number > hi) return Fail("number out of range");
    out = tok_.number;
    return Advance();
  }
  bool Text(std::string& out) {
    if (tok_.kind != Token::String) return Fail("string expected");
    out = tok_.text;
    return Advance();
  }
  bool Comma() {
    if (tok_.kind != Token::Comma) return Fail("',' expected");
    return Advance();
  }
  bool Box(Rect& r) {
    long long x = 0, y = 0, w = 0, h = 0;
    if (!Int(x, -kMaxCoordinate, kMaxCoordinate) || !Comma() ||
        !Int(y, -kMaxCoordinate, kMaxCoordinate) || !Comma() || !Int(w, 0, kMaxCoordinate) ||
        !Comma() || !Int(h, 0, kMaxCoordinate))
      return false;
    r = Rect::FromXYWH(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                       static_cast<int>(h));
    return true;
  }

  bool Dialog() {
    DialogTemplate d;
    if (!Name(d.name) || !Box(d.dlu)) return false;
    // STYLE, CAPTION and FONT may come in any order or be missing; a repeated one overrides. The
    // end of the text lands in the last branch, so the loop can't run on.
    while (!IsWord("BEGIN")) {
      long long v = 0;
      if (IsWord("STYLE")) {
        if (!Advance() || !Int(v, 0, 0xFFFFFFFFll)) return false;
        d.style = static_cast<std::uint32_t>(v);
      } else if (IsWord("CAPTION")) {
        if (!Advance() || !Text(d.caption)) return false;
      } else if (IsWord("FONT")) {
        if (!Advance() || !Int(v, 1, 72) || !Comma() || !Text(d.fontFace)) return false;
        d.fontPoints = static_cast<int>(v);
      } else {
        return Fail("STYLE, CAPTION, FONT or BEGIN expected");
      }
    }
    if (!Advance()) return false;
    while (!IsWord("END")) {
      if (tok_.kind == Token::End) return Fail("END expected");
      if (d.controls.size() >= kMaxControls) return Fail("too many controls");
      ControlTemplate c;
      if (tok_.kind != Token::Word) return Fail("control kind expected");
      const auto kind = ControlKindFromName(tok_.text);
      if (!kind) return Fail("unknown control kind " + tok_.text);
      c.kind = *kind;
      long long id, style;
      // The id range takes in both signed and unsigned 16-bit numbers; -1 and 65535 are kept as
      // different ids.
      if (!Advance() || !Int(id, -32768, 65535) || !Comma() || !Box(c.dlu) || !Comma() ||
          !Int(style, 0, 0xFFFFFFFFll) || !Comma() || !Text(c.text))
        return false;
      c.id = static_cast<int>(id);
      c.style = static_cast<std::uint32_t>(style);
      // No other comma may follow a control's text, so this one can be taken as the start of the
      // IMAGE part.
      if (tok_.kind == Token::Comma) {
        if (!Advance() || !Expect("IMAGE") || !Text(c.image)) return false;
      }
      d.controls.push_back(std::move(c));
    }
    if (!Advance()) return false;
    dialogs_.push_back(std::move(d));
    return true;
  }

  bool Items(std::vector<MenuItemTemplate>& items, int depth) {
    // Items calls itself for each popup, so this limit also bounds the stack that a script can
    // use.
    if (depth > kMaxMenuDepth) return Fail("menu nested too deeply");
    if (!Expect("BEGIN")) return false;
    while (!IsWord("END")) {
      if (tok_.kind == Token::End) return Fail("END expected");
      if (++itemCount_ > kMaxItems) return Fail("too many menu items");
      MenuItemTemplate m;
      if (IsWord("SEPARATOR")) {
        if (!Advance()) return false;
      } else if (IsWord("ITEM")) {
        long long id = 0;
        if (!Advance() || !Int(id, 1, 65535) || !Comma() || !Text(m.text)) return false;
        m.id = static_cast<int>(id);
      } else if (IsWord("POPUP")) {
        if (!Advance() || !Text(m.text) || !Items(m.items, depth + 1)) return false;
        // The item list is what sets a popup apart from an item here, so an empty one is refused.
        if (m.items.empty()) return Fail("empty popup");
      } else {
        return Fail("ITEM, POPUP, SEPARATOR or END expected");
      }
      items.push_back(std::move(m));
    }
    return Advance();
  }

  bool Menu() {
    MenuTemplate m;
    if (!Name(m.name)) return false;
    if (IsWord("LANGUAGE")) {
      long long lang = 0;
      if (!Advance() || !Int(lang, 0, 65535)) return false;
      m.language = static_cast<int>(lang);
    }
    if (!Items(m.items, 1)) return false;
    menus_.push_back(std::move(m));
    return true;
  }

  bool Strings() {
    if (!Expect("BEGIN")) return false;
    while (!IsWord("END")) {
      if (tok_.kind == Token::End) return Fail("END expected");
      if (strings_.size() >= kMaxItems * 4) return Fail("too many strings");
      long long id = 0;
      std::string s;
      if (!Int(id, 0, 65535) || !Comma() || !Text(s)) return false;
      strings_.emplace_back(static_cast<int>(id), std::move(s));
    }
    return Advance();
  }

  Lexer lex_;
  Token tok_;
  std::string error_;
  std::vector<DialogTemplate> dialogs_;
  std::vector<MenuTemplate> menus_;
  std::vector<std::pair<int, std::string>> strings_;
  std::size_t itemCount_ = 0;
};

}  // namespace

ScriptResult LoadResourceScript(std::string_view text, ResourceModule& module) {
  Parser p(text);
  ScriptResult r;
  if (!p.Run(module)) {
    r.ok = false;
    // A result that is not ok thus comes with a message even if the parser left none.
    r.error = p.Error().empty() ? "bad resource script" : p.Error();
  }
  return r;
}

}  // namespace gui
