#include "objects/PureExpression.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace kw {

namespace {

// Functions that compute their answer from their arguments and the state they read, and change
// nothing; upper case. Rand (it moves its seed), Type (it compiles text), the work-area
// functions that move, select, seek or write and the functions that run blocks are not here.
constexpr std::string_view kPureFunctions[] = {
    "ABS",          "ADDRESSBLK",
    "ALIAS",        "ALLTRIM",
    "ASC",          "AT",
    "ATC",          "ATCLINE",
    "ATLINE",       "ATLINENOCASE",
    "ATLINENUM",    "ATNOCASE",
    "BETWEEN",      "BOF",
    "CDOW",         "CEIL",
    "CEILING",      "CHR",
    "CMONTH",       "CONDATE",
    "CONTIME",      "COS",
    "COSINE",       "COT",
    "COTANGENT",    "CTOD",
    "DATE",         "DAY",
    "DELETED",      "DESCEND",
    "DOW",          "DTOC",
    "DTOS",         "ELAPSEDTIME",
    "ELAPTIME",     "EMPTY",
    "EOF",          "EXP",
    "FCOUNT",       "FIELDGET",
    "FIELDNAME",    "FIELDPOS",
    "FLOOR",        "FOUND",
    "HARDCR",       "HOURSBETWEEN",
    "IIF",          "INT",
    "INTEGER",      "ISALPHA",
    "ISBETWEEN",    "ISDIGIT",
    "ISLOWER",      "ISNIL",
    "ISUPPER",      "KWEOF",
    "KWFIELDGET",   "KWNUM2STR",
    "KWSECTIONEOF", "KWVARVALUE",
    "LASTREC",      "LEFT",
    "LEN",          "LOG",
    "LOWER",        "LTOC",
    "LTRIM",        "MAKEDATE",
    "MAKETIME",     "MAX",
    "MEMOLINE",     "MEMOTRAN",
    "MIN",          "MINUTESBETWEEN",
    "MLCOUNT",      "MOD",
    "MODULUS",      "MONTH",
    "NTOCDOW",      "NTOCMONTH",
    "NUM2CDOW",     "NUM2CMONTH",
    "NUMTRIM",      "OCCURS",
    "OCCURSIN",     "PAD",
    "PADC",         "PADL",
    "PADR",         "PGCOUNT",
    "PGNO",         "POWER",
    "PROPER",       "PROPERIZE",
    "RAT",          "RECCOUNT",
    "RECNO",        "REPLICATE",
    "RIGHT",        "ROUND",
    "RTRIM",        "SEC2DAYS",
    "SIN",          "SINE",
    "SLEN",         "SPACE",
    "SQRT",         "STOD",
    "STR",          "STRTRAN",
    "STRZERO",      "STUFF",
    "SUBSTR",       "TAN",
    "TANGENT",      "TIME",
    "TIME24",       "TODAY",
    "TRANSFORM",    "TRIM",
    "UPPER",        "VAL",
    "VALTYPE",      "YEAR",
};

// The dot words: the literals answer values, the others are the logical operators.
constexpr std::string_view kDotLiterals[] = {"T", "F", "Y", "N"};
constexpr std::string_view kDotOperators[] = {"AND", "OR", "NOT"};

template <size_t N>
bool Among(const std::string_view (&list)[N], const std::string& word) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The body of "{|| body }", or the text itself when it is no block; false for a block with
// parameters or one that is not closed.
bool BlockBody(std::string_view text, std::string_view& body) {
  text = Trimmed(text);
  if (text.empty() || text.front() != '{') {
    body = text;
    return true;
  }
  std::string_view rest = Trimmed(text.substr(1));
  if (rest.size() < 3 || rest[0] != '|') return false;
  rest = Trimmed(rest.substr(1));
  if (rest.empty() || rest[0] != '|' || rest.back() != '}') return false;
  body = rest.substr(1, rest.size() - 2);
  return true;
}

}  // namespace

bool IsPureExpression(std::string_view text) {
  std::string_view body;
  if (!BlockBody(text, body)) return false;
  const size_t n = body.size();
  // A [ opens a string where an operand is expected and an index after one.
  bool operandExpected = true;
  size_t i = 0;
  auto peek = [&](size_t at) { return at < n ? body[at] : '\0'; };
  while (i < n) {
    const char c = body[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '\'' || c == '"' || (c == '[' && operandExpected)) {
      const char close = c == '[' ? ']' : c;
      const size_t end = body.find(close, i + 1);
      if (end == std::string_view::npos) return false;
      i = end + 1;
      operandExpected = false;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && std::isdigit(static_cast<unsigned char>(peek(i + 1))))) {
      // Numbers, decimals and dates (0d20240131).
      while (i < n && (IsNameChar(body[i]) ||
                       (body[i] == '.' && std::isdigit(static_cast<unsigned char>(peek(i + 1))))))
        ++i;
      operandExpected = false;
      continue;
    }
    if (c == '.') {
      size_t end = i + 1;
      while (end < n && std::isalpha(static_cast<unsigned char>(body[end]))) ++end;
      if (end >= n || body[end] != '.') return false;
      const std::string word = Upper(body.substr(i + 1, end - i - 1));
      if (Among(kDotLiterals, word))
        operandExpected = false;
      else if (Among(kDotOperators, word))
        operandExpected = true;
      else
        return false;
      i = end + 1;
      continue;
    }
    if (IsNameStart(c)) {
      size_t end = i;
      while (end < n && IsNameChar(body[end])) ++end;
      const std::string name = Upper(body.substr(i, end - i));
      size_t next = end;
      while (next < n && IsBlank(body[next])) ++next;
      if (peek(next) == '(') {
        if (name != "IF" && !Among(kPureFunctions, name)) return false;
        operandExpected = true;
        i = next + 1;
        continue;
      }
      // A name that is read: a field, a variable, NIL, or an alias in front of "->".
      operandExpected = false;
      i = end;
      continue;
    }
    const char d = peek(i + 1);
    // Assignments and increments change what they name; ":" sends a message, "&" compiles and
    // runs text, "@" passes a reference, braces make blocks and arrays.
    if (c == ':' || (d == '=' && (c == '+' || c == '-' || c == '*' || c == '/')) ||
        (c == '+' && d == '+') || (c == '-' && d == '-'))
      return false;
    if (c == '-' && d == '>') {
      operandExpected = true;
      i += 2;
      continue;
    }
    switch (c) {
      case ')':
      case ']':
        operandExpected = false;
        ++i;
        continue;
      case '(':
      case '[':
      case ',':
      case '+':
      case '-':
      case '*':
      case '/':
      case '%':
      case '^':
      case '=':
      case '!':
      case '<':
      case '>':
      case '#':
      case '$':
        operandExpected = true;
        ++i;
        continue;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace kw
