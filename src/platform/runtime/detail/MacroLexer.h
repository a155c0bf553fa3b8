// Splits xBase expression text into tokens, one at a time, for the macro parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt::detail {

enum class Tok {
  End,
  Ident,   // text: the name as written
  Number,  // text: the digits as written
  String,  // text: the contents without delimiters
  Date,    // text: "YYYYMMDD"
  True,
  False,
  Nil,
  LParen,
  RParen,
  LBracket,  // only after an operand: indexing
  RBracket,
  LBrace,
  RBrace,
  Pipe,
  Comma,
  Colon,   // message send
  Arrow,   // ->
  Assign,  // :=
  PlusAssign,
  MinusAssign,
  StarAssign,
  SlashAssign,
  Inc,  // ++
  Dec,  // --
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Power,       // ** or ^
  Equal,       // =
  ExactEqual,  // ==
  NotEqual,    // != <> #
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Dollar,
  And,  // .AND.
  Or,   // .OR.
  Not,  // .NOT. or !
};

struct Token {
  Tok kind = Tok::End;
  std::string_view text;  // a view into the source (for strings: the contents)
  size_t pos = 0;         // byte offset of the token in the source
};

class MacroLexer {
 public:
  explicit MacroLexer(std::string_view source) : src_(source) {}

  // Reads the next token. Answers false and sets error (with the offset in errorPos) on a
  // character that begins no token or on an unterminated string; the token is then End.
  bool Next(Token& out, std::string& error, size_t& errorPos);

 private:
  void SkipBlanks();
  // Each answers nullptr on success, else what is wrong.
  const char* LexDot(Token& out);
  const char* LexNumber(Token& out);
  const char* LexString(char close, Token& out);

  std::string_view src_;
  size_t pos_ = 0;
  // After an operand a "[" indexes; anywhere else it opens a string.
  bool afterOperand_ = false;
};

}  // namespace rt::detail
