/*
 * Cuts macro source into tokens on demand. Next skips blanks, looks at one character and the one
 * after it, and either takes an operator or name itself or hands over to LexNumber, LexDot or
 * LexString. Those helpers move pos_ past what they accept and otherwise answer a message, which
 * Next reports at the token's start. Token texts are views into the source, so the source must
 * outlive them. The only context carried from one token to the next is afterOperand_, which
 * settles what "[" means.
 */
#include "platform/runtime/detail/MacroLexer.h"

namespace rt::detail {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Plain ASCII ranges, so the result does not depend on the locale. A byte above 127 starts no
// token and is accepted only inside a string.
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsDigit(c);
}

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Case-insensitive test that src[at..] begins with word (word is upper case).
bool MatchesWord(std::string_view src, size_t at, std::string_view word) {
  // at must not exceed src.size(), or this unsigned subtraction wraps round. Both callers keep to
  // that: one passes 0, the other the position of a "." just seen.
  if (src.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (UpperAscii(src[at + i]) != word[i]) return false;
  return true;
}

// Tokens after which a value is complete. In a[1][2] the second "[" follows RBracket and so
// indexes too, while after "(" or "," it opens a string.
bool EndsOperand(Tok t) {
  switch (t) {
    case Tok::Ident:
    case Tok::Number:
    case Tok::String:
    case Tok::Date:
    case Tok::True:
    case Tok::False:
    case Tok::Nil:
    case Tok::RParen:
    case Tok::RBracket:
    case Tok::RBrace:
      return true;
    default:
      return false;
  }
}

}  // namespace

void MacroLexer::SkipBlanks() {
  while (pos_ < src_.size()) {
    char c = src_[pos_];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    ++pos_;
  }
}

bool MacroLexer::Next(Token& out, std::string& error, size_t& errorPos) {
  SkipBlanks();
  out = Token{};
  // Taken after the blanks, so an error points at the token and not at the space before it.
  out.pos = pos_;
  if (pos_ >= src_.size()) {
    out.kind = Tok::End;
    return true;
  }
  const char c = src_[pos_];
  // At the end of the text n is NUL, which matches no second character below, so a final "<" comes
  // out as Less.
  const char n = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
  auto single = [&](Tok t, size_t len) {
    out.kind = t;
    out.text = src_.substr(pos_, len);
    pos_ += len;
  };
  const char* failure = nullptr;
  if (IsIdentStart(c)) {
    size_t start = pos_;
    while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
    out.kind = Tok::Ident;
    out.text = src_.substr(start, pos_ - start);
    // The length test keeps longer names that begin with these letters, such as NILS, as Ident.
    if (out.text.size() == 3 && MatchesWord(out.text, 0, "NIL")) out.kind = Tok::Nil;
  } else if (IsDigit(c)) {
    failure = LexNumber(out);
  } else if (c == '.') {
    failure = LexDot(out);
  } else if (c == '"' || c == '\'') {
    failure = LexString(c, out);
  } else if (c == '[') {
    if (afterOperand_)
      single(Tok::LBracket, 1);
    else
      failure = LexString(']', out);
  } else {
    switch (c) {
      case '(':
        single(Tok::LParen, 1);
        break;
      case ')':
        single(Tok::RParen, 1);
        break;
      case ']':
        single(Tok::RBracket, 1);
        break;
      case '{':
        single(Tok::LBrace, 1);
        break;
      case '}':
        single(Tok::RBrace, 1);
        break;
      // Two bars in a row give two Pipe tokens, which lets the parser read {|| x} as a block with
      // an empty parameter list.
      case '|':
        single(Tok::Pipe, 1);
        break;
      case ',':
        single(Tok::Comma, 1);
        break;
      case '%':
        single(Tok::Percent, 1);
        break;
      case '^':
        single(Tok::Power, 1);
        break;
      case '$':
        single(Tok::Dollar, 1);
        break;
      case '#':
        single(Tok::NotEqual, 1);
        break;
      case ':':
        n == '=' ? single(Tok::Assign, 2) : single(Tok::Colon, 1);
        break;
      case '+':
        if (n == '+')
          single(Tok::Inc, 2);
        else if (n == '=')
          single(Tok::PlusAssign, 2);
        else
          single(Tok::Plus, 1);
        break;
      case '-':
        if (n == '-')
          single(Tok::Dec, 2);
        else if (n == '=')
          single(Tok::MinusAssign, 2);
        else if (n == '>')
          single(Tok::Arrow, 2);
        else
          single(Tok::Minus, 1);
        break;
      case '*':
        if (n == '*')
          single(Tok::Power, 2);
        else if (n == '=')
          single(Tok::StarAssign, 2);
        else
          single(Tok::Star, 1);
        break;
      case '/':
        n == '=' ? single(Tok::SlashAssign, 2) : single(Tok::Slash, 1);
        break;
      case '=':
        n == '=' ? single(Tok::ExactEqual, 2) : single(Tok::Equal, 1);
        break;
      case '!':
        n == '=' ? single(Tok::NotEqual, 2) : single(Tok::Not, 1);
        break;
      case '<':
        if (n == '=')
          single(Tok::LessEqual, 2);
        else if (n == '>')
          single(Tok::NotEqual, 2);
        else
          single(Tok::Less, 1);
        break;
      case '>':
        n == '=' ? single(Tok::GreaterEqual, 2) : single(Tok::Greater, 1);
        break;
      default:
        failure = "unexpected character";
        break;
    }
  }
  if (failure) {
    // out.pos is where the token began: for an unterminated string that is the opening quote, not
    // the end of the text.
    error = failure;
    errorPos = out.pos;
    out = Token{Tok::End, {}, errorPos};
    return false;
  }
  afterOperand_ = EndsOperand(out.kind);
  return true;
}

const char* MacroLexer::LexNumber(Token& out) {
  size_t start = pos_;
  // 0dYYYYMMDD is a date literal.
  if (src_[pos_] == '0' && pos_ + 1 < src_.size() &&
      (src_[pos_ + 1] == 'd' || src_[pos_ + 1] == 'D')) {
    // Counting stops at nine digits, enough to tell a run that is too long from the eight wanted.
    // 0d20240131 yields the text "20240131"; only the shape is checked here, the calendar in the
    // parser's DateLiteral.
    size_t p = pos_ + 2;
    size_t digits = 0;
    while (p < src_.size() && IsDigit(src_[p]) && digits < 9) ++p, ++digits;
    if (digits != 8 || (p < src_.size() && IsIdentChar(src_[p]))) return "bad date literal";
    out.kind = Tok::Date;
    out.text = src_.substr(pos_ + 2, 8);
    pos_ = p;
    return nullptr;
  }
  while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
  // The point belongs to the number only when a digit follows. So 1.5 is one token, while 1.AND.2
  // gives 1, .AND. and 2.
  if (pos_ + 1 < src_.size() && src_[pos_] == '.' && IsDigit(src_[pos_ + 1])) {
    ++pos_;
    while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
  }
  // "12abc" is neither a number nor a name.
  if (pos_ < src_.size() && IsIdentStart(src_[pos_])) return "bad number";
  out.kind = Tok::Number;
  out.text = src_.substr(start, pos_ - start);
  return nullptr;
}

const char* MacroLexer::LexDot(Token& out) {
  if (pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1])) {
    // start keeps the point, so ".5" is passed on whole and the parser can count its decimals from
    // it.
    size_t start = pos_++;
    while (pos_ < src_.size() && IsDigit(src_[pos_])) ++pos_;
    if (pos_ < src_.size() && IsIdentStart(src_[pos_])) return "bad number";
    out.kind = Tok::Number;
    out.text = src_.substr(start, pos_ - start);
    return nullptr;
  }
  struct Word {
    std::string_view text;
    Tok kind;
  };
  static constexpr Word kWords[] = {
      {".T.", Tok::True},  {".F.", Tok::False}, {".Y.", Tok::True},  {".N.", Tok::False},
      {".AND.", Tok::And}, {".OR.", Tok::Or},   {".NOT.", Tok::Not},
  };
  // No word here is the beginning of another, so the order of the table does not affect the
  // result.
  for (const Word& w : kWords) {
    if (MatchesWord(src_, pos_, w.text)) {
      out.kind = w.kind;
      out.text = src_.substr(pos_, w.text.size());
      pos_ += w.text.size();
      return nullptr;
    }
  }
  return "unexpected \".\"";
}

const char* MacroLexer::LexString(char close, Token& out) {
  size_t start = pos_ + 1;
  // There are no escapes: the first closing character ends the string, and a quote of the other
  // kind is ordinary content. For "" start and end coincide and the text is empty.
  size_t end = src_.find(close, start);
  if (end == std::string_view::npos) return "unterminated string";
  out.kind = Tok::String;
  out.text = src_.substr(start, end - start);
  pos_ = end + 1;
  return nullptr;
}

}  // namespace rt::detail
