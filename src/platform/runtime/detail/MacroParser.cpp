/*
 * Compiles macro text into a Program of node trees by recursive descent, with one method per
 * precedence level from assignment down to primaries. ParseMacro copies the text into the Program
 * and runs a Parser over that copy; the Parser pulls tokens from the lexer one ahead, builds nodes
 * through the Make functions and adds a BlockDef for the text itself and for each codeblock in it.
 * While it parses, scopes_ resolves names to block parameters and sets the captured and
 * writesParams flags that MacroBlock::Eval uses to choose where parameters live. Errors travel as
 * ParseError exceptions and become a ParseFailure in ParseMacro.
 */
#include "platform/runtime/detail/MacroParser.h"

#include <charconv>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/detail/MacroLexer.h"

namespace rt::detail {

namespace {

// Thrown from any depth of the parse and caught only in ParseMacro, so the grammar methods need no
// error results. pos is a zero-based byte offset into the source.
struct ParseError {
  int32_t genCode;
  std::string message;
  size_t pos;
};

std::string UpperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

// Wording for "unexpected ..." messages. Tokens without a case of their own, such as := or .AND.,
// are all reported as "operator".
const char* TokenName(Tok t) {
  switch (t) {
    case Tok::End:
      return "end of text";
    case Tok::Ident:
      return "name";
    case Tok::Number:
      return "number";
    case Tok::String:
      return "string";
    case Tok::Date:
      return "date";
    case Tok::True:
    case Tok::False:
      return "logical";
    case Tok::Nil:
      return "NIL";
    case Tok::LParen:
      return "\"(\"";
    case Tok::RParen:
      return "\")\"";
    case Tok::LBracket:
      return "\"[\"";
    case Tok::RBracket:
      return "\"]\"";
    case Tok::LBrace:
      return "\"{\"";
    case Tok::RBrace:
      return "\"}\"";
    case Tok::Pipe:
      return "\"|\"";
    case Tok::Comma:
      return "\",\"";
    case Tok::Colon:
      return "\":\"";
    case Tok::Arrow:
      return "\"->\"";
    default:
      return "operator";
  }
}

// Good for one Run over one text. text must stay alive and unmoved meanwhile, because the current
// token and the slices taken for block texts are views into it.
class Parser {
 public:
  Parser(std::string_view text, Program& program) : text_(text), lexer_(text), program_(program) {}

  // Answers the block the text stands for.
  const BlockDef* Run() {
    // The text as a whole becomes a level 0 block without parameters, so blocks written inside it
    // start at level 1.
    BlockDef* outer = NewBlock(0, text_);
    scopes_.push_back(Scope{outer, {}});
    Advance();
    if (cur_.kind == Tok::End) Fail("empty expression");
    NodePtr body = ParseList(Tok::End);
    if (cur_.kind != Tok::End) Unexpected();
    // Compared before body is moved away. When the text is nothing but a codeblock, such as {|a| a
    // + 1}, the caller gets that block itself instead of a block that would answer it. In {|| {||
    // 1}} the outer literal is finished last and overwrites the inner one, so the comparison sees
    // the right node.
    const bool wholeBlock = body.get() == lastBlockNode_ && lastBlockNode_ != nullptr;
    outer->height = body->Height();
    outer->body = std::move(body);
    scopes_.pop_back();
    return wholeBlock ? lastBlockDef_ : outer;
  }

 private:
  // One block whose source is still being read. Its index in scopes_ equals def->level, and a
  // name's index in params is its slot number at run time; both go into the nodes ParseName makes.
  struct Scope {
    BlockDef* def;
    std::vector<std::string> params;  // upper case
  };

  // ---- tokens -----------------------------------------------------------------------------------

  void Advance() {
    std::string error;
    size_t errorPos = 0;
    if (!lexer_.Next(cur_, error, errorPos)) throw ParseError{EG_SYNTAX, error, errorPos};
  }
  bool Accept(Tok t) {
    if (cur_.kind != t) return false;
    Advance();
    return true;
  }
  void Expect(Tok t) {
    if (cur_.kind != t) Unexpected();
    Advance();
  }
  [[noreturn]] void Fail(std::string message) {
    throw ParseError{EG_SYNTAX, std::move(message), cur_.pos};
  }
  [[noreturn]] void Unexpected() { Fail(std::string("unexpected ") + TokenName(cur_.kind)); }

  // ---- limits -----------------------------------------------------------------------------------

  class DepthGuard {
   public:
    explicit DepthGuard(Parser& p) : p_(p) {
      // When this throws, the destructor does not run and depth_ stays one too high. That does no
      // harm, since the exception ends the whole parse.
      if (++p_.depth_ > kMaxParseDepth)
        throw ParseError{EG_COMPLEXITY, "expression nested too deeply", p_.cur_.pos};
    }
    ~DepthGuard() { --p_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Parser& p_;
  };

  // Bounds the height of the finished tree, which DepthGuard cannot do: 1 + 1 + 1 + ... is read by
  // a loop at constant parse depth, yet each step puts the tree so far under a new node. A null
  // node is turned into a syntax error here as well.
  NodePtr Checked(NodePtr n) {
    if (!n) Fail("bad expression");
    if (n->Height() > kMaxTreeHeight)
      throw ParseError{EG_COMPLEXITY, "expression too complex", cur_.pos};
    return n;
  }

  BlockDef* NewBlock(int level, std::string_view text) {
    auto def = std::make_unique<BlockDef>();
    def->level = level;
    def->text = std::string(text);
    // The Program owns the block. Each BlockDef is a separate allocation, so the pointer answered
    // here stays valid when later blocks are added.
    program_.blocks.push_back(std::move(def));
    return program_.blocks.back().get();
  }

  // ---- grammar ----------------------------------------------------------------------------------

  // expr {, expr} up to (not including) the closing token; answers the last value.
  NodePtr ParseList(Tok close) {
    std::vector<NodePtr> items;
    items.push_back(ParseExpr());
    while (cur_.kind == Tok::Comma) {
      Advance();
      items.push_back(ParseExpr());
    }
    // The closing token is left as the current one. Callers step over it themselves, and
    // ParseBrace first reads its position to find where the block's text ends.
    if (cur_.kind != close) Unexpected();
    return Checked(MakeSequence(std::move(items)));
  }

  // Assignment, right to left: a := b := c.
  NodePtr ParseExpr() {
    DepthGuard depth(*this);
    // The left side is read as an ordinary expression, because the operator that makes it a target
    // comes only afterwards. MakeAssign then decides whether it can be assigned to and answers
    // null if not.
    NodePtr lhs = ParseOr();
    AssignOp op;
    switch (cur_.kind) {
      case Tok::Assign:
        op = AssignOp::Set;
        break;
      case Tok::PlusAssign:
        op = AssignOp::Add;
        break;
      case Tok::MinusAssign:
        op = AssignOp::Sub;
        break;
      case Tok::StarAssign:
        op = AssignOp::Mul;
        break;
      case Tok::SlashAssign:
        op = AssignOp::Div;
        break;
      default:
        return lhs;
    }
    // Has to come before lhs is moved into MakeAssign, since the parameter is recognised by its
    // node's address.
    MarkWrite(lhs.get());
    Advance();
    NodePtr rhs = ParseExpr();
    NodePtr n = MakeAssign(std::move(lhs), op, std::move(rhs), false);
    if (!n) Fail("cannot assign to this expression");
    return Checked(std::move(n));
  }

  NodePtr ParseOr() {
    NodePtr n = ParseAnd();
    while (cur_.kind == Tok::Or) {
      Advance();
      n = Checked(MakeOr(std::move(n), ParseAnd()));
    }
    return n;
  }

  NodePtr ParseAnd() {
    NodePtr n = ParseNot();
    while (cur_.kind == Tok::And) {
      Advance();
      n = Checked(MakeAnd(std::move(n), ParseNot()));
    }
    return n;
  }

  // .NOT. binds looser than the comparisons: !a == b is !(a == b).
  NodePtr ParseNot() {
    if (cur_.kind != Tok::Not) return ParseRelation();
    DepthGuard depth(*this);
    Advance();
    return Checked(MakeNot(ParseNot()));
  }

  // Comparisons share one level and group from the left: a < b == c is (a < b) == c.
  NodePtr ParseRelation() {
    NodePtr n = ParseAdditive();
    for (;;) {
      BinOp op;
      switch (cur_.kind) {
        case Tok::Equal:
          op = BinOp::Equal;
          break;
        case Tok::ExactEqual:
          op = BinOp::ExactEqual;
          break;
        case Tok::NotEqual:
          op = BinOp::NotEqual;
          break;
        case Tok::Less:
          op = BinOp::Less;
          break;
        case Tok::LessEqual:
          op = BinOp::LessEq;
          break;
        case Tok::Greater:
          op = BinOp::Greater;
          break;
        case Tok::GreaterEqual:
          op = BinOp::GreaterEq;
          break;
        case Tok::Dollar:
          op = BinOp::Contains;
          break;
        default:
          return n;
      }
      Advance();
      n = Checked(MakeBinary(op, std::move(n), ParseAdditive()));
    }
  }

  // The loop, rather than recursion on the right, is what makes 10 - 3 - 2 come out as (10 - 3) -
  // 2.
  NodePtr ParseAdditive() {
    NodePtr n = ParseMultiplicative();
    for (;;) {
      BinOp op;
      if (cur_.kind == Tok::Plus)
        op = BinOp::Add;
      else if (cur_.kind == Tok::Minus)
        op = BinOp::Sub;
      else
        return n;
      Advance();
      n = Checked(MakeBinary(op, std::move(n), ParseMultiplicative()));
    }
  }

  NodePtr ParseMultiplicative() {
    NodePtr n = ParsePower();
    for (;;) {
      BinOp op;
      if (cur_.kind == Tok::Star)
        op = BinOp::Mul;
      else if (cur_.kind == Tok::Slash)
        op = BinOp::Div;
      else if (cur_.kind == Tok::Percent)
        op = BinOp::Mod;
      else
        return n;
      Advance();
      n = Checked(MakeBinary(op, std::move(n), ParsePower()));
    }
  }

  // Left to right like the other binary operators: 2 ** 3 ** 2 is (2 ** 3) ** 2.
  NodePtr ParsePower() {
    // Both operands are unary expressions, so a sign binds tighter than the power: -2 ** 2 is (-2)
    // ** 2, and 2 ** -1 needs no parentheses.
    NodePtr n = ParseUnary();
    while (cur_.kind == Tok::Power) {
      Advance();
      n = Checked(MakeBinary(BinOp::Pow, std::move(n), ParseUnary()));
    }
    return n;
  }

  NodePtr ParseUnary() {
    switch (cur_.kind) {
      case Tok::Minus: {
        DepthGuard depth(*this);
        Advance();
        return Checked(MakeNegate(ParseUnary()));
      }
      case Tok::Plus: {
        DepthGuard depth(*this);
        Advance();
        return Checked(MakeUnaryPlus(ParseUnary()));
      }
      // Reached when .NOT. stands after a tighter operator, where ParseNot has no say. It takes
      // just the next unary operand: a + !b == c is (a + (!b)) == c.
      case Tok::Not: {
        DepthGuard depth(*this);
        Advance();
        return Checked(MakeNot(ParseUnary()));
      }
      case Tok::Inc:
      case Tok::Dec: {
        DepthGuard depth(*this);
        AssignOp op = cur_.kind == Tok::Inc ? AssignOp::Inc : AssignOp::Dec;
        Advance();
        NodePtr target = ParseUnary();
        // Marked while target still owns the node, as in ParseExpr.
        MarkWrite(target.get());
        NodePtr n = MakeAssign(std::move(target), op, nullptr, false);
        if (!n) Fail("++ and -- need a variable");
        return Checked(std::move(n));
      }
      default:
        return ParsePostfix();
    }
  }

  NodePtr ParsePostfix() {
    NodePtr n = ParsePrimary();
    for (;;) {
      switch (cur_.kind) {
        case Tok::LBracket: {
          DepthGuard depth(*this);
          Advance();
          n = Checked(MakeIndex(std::move(n), ParseExpr()));
          while (Accept(Tok::Comma)) n = Checked(MakeIndex(std::move(n), ParseExpr()));
          Expect(Tok::RBracket);
          break;
        }
        case Tok::Colon: {
          Advance();
          if (cur_.kind != Tok::Ident) Unexpected();
          // Taken before Advance, which replaces cur_. The "(" after the name then separates a
          // send with arguments from an instance variable.
          Symbol name(cur_.text);
          Advance();
          if (cur_.kind == Tok::LParen)
            n = Checked(MakeSend(std::move(n), name, ParseArgs()));
          else
            n = Checked(MakeIVar(std::move(n), name));
          break;
        }
        case Tok::Inc:
        case Tok::Dec: {
          AssignOp op = cur_.kind == Tok::Inc ? AssignOp::Inc : AssignOp::Dec;
          MarkWrite(n.get());
          NodePtr target = std::move(n);
          n = MakeAssign(std::move(target), op, nullptr, true);
          // Tested before Advance, so that the error names the column of the operator and not of
          // what follows it.
          if (!n) Fail("++ and -- need a variable");
          Advance();
          n = Checked(std::move(n));
          break;
        }
        default:
          return n;
      }
    }
  }

  // ( [arg] {, [arg]} ); an omitted argument is NIL (a null node).
  std::vector<NodePtr> ParseArgs() {
    DepthGuard depth(*this);
    Expect(Tok::LParen);
    std::vector<NodePtr> args;
    // Handled apart from the loop because f() has no arguments, whereas f(,) has two omitted ones
    // and f(1,) has a second that is omitted.
    if (Accept(Tok::RParen)) return args;
    for (;;) {
      if (cur_.kind == Tok::Comma || cur_.kind == Tok::RParen)
        args.push_back(nullptr);
      else
        args.push_back(ParseExpr());
      if (Accept(Tok::RParen)) return args;
      Expect(Tok::Comma);
    }
  }

  NodePtr ParsePrimary() {
    switch (cur_.kind) {
      case Tok::Number:
        return NumberLiteral();
      case Tok::String: {
        NodePtr n = MakeLiteral(Value(std::string(cur_.text)));
        Advance();
        return n;
      }
      case Tok::Date:
        return DateLiteral();
      case Tok::True:
        Advance();
        return MakeLiteral(Value(true));
      case Tok::False:
        Advance();
        return MakeLiteral(Value(false));
      case Tok::Nil:
        Advance();
        return MakeLiteral(Value());
      case Tok::Ident:
        return ParseName();
      case Tok::LParen: {
        DepthGuard depth(*this);
        Advance();
        NodePtr inner = ParseList(Tok::RParen);
        // Steps over the ")" that ParseList left. Only now can an arrow show that the parentheses
        // held a work area and not a value: (x)->name reads a field there, and (x)->(expr)
        // evaluates an expression there.
        Advance();
        if (cur_.kind != Tok::Arrow) return inner;
        Advance();
        if (cur_.kind == Tok::LParen)
          return Checked(MakeAreaExpr(std::move(inner), ParseParenList()));
        if (cur_.kind != Tok::Ident) Unexpected();
        std::string field = UpperAscii(cur_.text);
        Advance();
        return Checked(MakeAreaField(std::move(inner), std::move(field)));
      }
      case Tok::LBrace:
        return ParseBrace();
      default:
        Unexpected();
    }
  }

  // ( expr {, expr} )
  NodePtr ParseParenList() {
    DepthGuard depth(*this);
    Expect(Tok::LParen);
    NodePtr n = ParseList(Tok::RParen);
    Advance();
    return n;
  }

  NodePtr NumberLiteral() {
    std::string_view t = cur_.text;
    size_t dot = t.find('.');
    NodePtr n;
    // Ten digits fit an int64_t with room to spare, so this conversion cannot overflow. 2147483647
    // becomes an integer; 2147483648 fails the next test and falls through to the floating branch,
    // as does any longer literal or one with a point.
    if (dot == std::string_view::npos && t.size() <= 10) {
      int64_t v = 0;
      std::from_chars(t.data(), t.data() + t.size(), v);
      if (v <= std::numeric_limits<int32_t>::max()) n = MakeLiteral(Value(static_cast<int32_t>(v)));
    }
    if (!n) {
      double d = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), d);
      if (r.ec != std::errc()) Fail("bad number");
      // The decimals written are kept with the value: "1.50" has size 4 and its point at 1, giving
      // 4 - 1 - 1 = 2.
      int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(t.size() - dot - 1);
      n = MakeLiteral(Value::FromFloat(d, -1, decimals));
    }
    Advance();
    return n;
  }

  NodePtr DateLiteral() {
    std::string_view t = cur_.text;  // YYYYMMDD
    // The lexer has already made sure of eight digits, so no character needs testing. For 20240131
    // the three calls give 2024, 1 and 31.
    auto num = [&](size_t from, size_t len) {
      int v = 0;
      for (size_t i = from; i < from + len; ++i) v = v * 10 + (t[i] - '0');
      return v;
    };
    int y = num(0, 4), m = num(4, 2), d = num(6, 2);
    Date date;
    // 0d00000000 is accepted and keeps the default-constructed Date. Any other combination must be
    // a real day, so 0d20240230 is refused.
    if (y != 0 || m != 0 || d != 0) {
      date = Date::FromYmd(y, m, d);
      if (date.IsEmpty()) Fail("bad date literal");
    }
    Advance();
    return MakeLiteral(Value(date));
  }

  NodePtr ParseName() {
    std::string_view name = cur_.text;
    std::string upper = UpperAscii(name);
    Advance();
    if (cur_.kind == Tok::LParen) return ParseCall(upper);
    if (cur_.kind == Tok::Arrow) {
      Advance();
      // FIELD and _FIELD stand for the current area and not for an alias, so FIELD->(expr) is just
      // expr and FIELD->name a plain field.
      const bool current = upper == "FIELD" || upper == "_FIELD";
      if (cur_.kind == Tok::LParen) {
        NodePtr body = ParseParenList();
        if (current) return body;
        return Checked(MakeAliasExpr(std::move(upper), std::move(body)));
      }
      if (cur_.kind != Tok::Ident) Unexpected();
      std::string field = UpperAscii(cur_.text);
      Advance();
      if (current) return MakeField(std::move(field));
      return MakeAliasField(std::move(upper), std::move(field));
    }
    // Block parameters, innermost block first; every other name is a field of the area
    // selected when the block runs.
    for (size_t level = scopes_.size(); level-- > 0;) {
      const auto& params = scopes_[level].params;
      for (size_t i = 0; i < params.size(); ++i) {
        if (params[i] != upper) continue;
        // True when the name belongs to a block outside the one being read. In {|a| {|| a}} a is
        // at level 1 while scopes_ holds 3 entries, so the outer block is marked. MacroBlock::Eval
        // then puts its parameters in a shared store, which the inner block can keep after the
        // outer evaluation has ended.
        if (level + 1 < scopes_.size()) scopes_[level].def->captured = true;
        NodePtr n = MakeLocal(static_cast<int>(level), static_cast<int>(i));
        // Lets MarkWrite find the declaring block from the node alone, once the name itself has
        // been read and forgotten.
        localLevels_[n.get()] = static_cast<int>(level);
        return n;
      }
    }
    return MakeField(std::move(upper));
  }

  NodePtr ParseCall(const std::string& upper) {
    // IIF gets a node of its own and is decided before the registry is asked, so a registered
    // function of either name is not reached from macro text. The third value may be missing and
    // the second left blank, but the condition must be there.
    if (upper == "IIF" || upper == "IF") {
      size_t pos = cur_.pos;
      std::vector<NodePtr> args = ParseArgs();
      if (args.size() < 2 || args.size() > 3 || !args[0])
        throw ParseError{EG_SYNTAX, "IIF needs a condition and two values", pos};
      NodePtr otherwise = args.size() == 3 ? std::move(args[2]) : nullptr;
      return Checked(MakeIIf(std::move(args[0]), std::move(args[1]), std::move(otherwise)));
    }
    const FunctionRegistry& registry = FunctionRegistry::Global();
    // Looked up before the arguments are parsed, so an unknown function is reported ahead of any
    // error inside its parentheses.
    NativeFunction fn = registry.Find(upper);
    if (!fn) throw ParseError{EG_NOFUNC, "Undefined function: " + upper, cur_.pos};
    const size_t pos = cur_.pos;
    std::vector<NodePtr> args = ParseArgs();
    const int most = registry.MaxArgs(upper);
    // Omitted arguments count too: f(1,) passes two.
    if (most != FunctionRegistry::kAnyArgs && args.size() > static_cast<size_t>(most))
      throw ParseError{EG_ARG, "Too many arguments: " + upper, pos};
    return Checked(MakeCall(fn, upper, std::move(args)));
  }

  // {a, b} (array) or {|params| body} (block).
  NodePtr ParseBrace() {
    DepthGuard depth(*this);
    const size_t start = cur_.pos;
    Advance();
    if (cur_.kind != Tok::Pipe) {
      std::vector<NodePtr> items;
      // {} must be caught here, because the loop would read the "}" as an omitted element and make
      // an array of one. By the same rule {1,} has two elements, the second omitted.
      if (Accept(Tok::RBrace)) return MakeArrayLiteral(std::move(items));
      for (;;) {
        if (cur_.kind == Tok::Comma || cur_.kind == Tok::RBrace)
          items.push_back(nullptr);
        else
          items.push_back(ParseExpr());
        if (Accept(Tok::RBrace)) return Checked(MakeArrayLiteral(std::move(items)));
        Expect(Tok::Comma);
      }
    }
    Advance();
    // The size before the push is the new block's level. Its text stays empty for now, since its
    // end is not known yet.
    BlockDef* def = NewBlock(static_cast<int>(scopes_.size()), {});
    scopes_.push_back(Scope{def, {}});
    std::vector<std::string>& params = scopes_.back().params;
    if (cur_.kind != Tok::Pipe) {
      for (;;) {
        if (cur_.kind != Tok::Ident) Unexpected();
        std::string p = UpperAscii(cur_.text);
        for (const std::string& q : params)
          if (q == p) Fail("parameter " + p + " declared twice");
        params.push_back(std::move(p));
        Advance();
        if (!Accept(Tok::Comma)) break;
      }
    }
    // Set before the body is parsed, while params can still be used.
    def->paramCount = static_cast<int>(params.size());
    // Nested blocks in the body grow scopes_; nothing below may hold on to its elements.
    Expect(Tok::Pipe);
    NodePtr body;
    // {|a| } is allowed: body stays null and MacroBlock::Eval answers NIL for it.
    if (cur_.kind != Tok::RBrace) body = ParseList(Tok::RBrace);
    // One past the "}", read before Advance replaces the token. For {|a| a} at the start of the
    // text the brace is at 6, so the slice runs from 0 to 7.
    const size_t end = cur_.pos + 1;
    Advance();
    // Must precede the move of body. MacroBlock::Eval charges this height against the nesting
    // limit before it runs the block.
    def->height = body ? body->Height() : 0;
    def->body = std::move(body);
    def->text = std::string(text_.substr(start, end - start));
    scopes_.pop_back();
    NodePtr n = MakeBlockLiteral(def);
    lastBlockNode_ = n.get();
    lastBlockDef_ = def;
    return n;
  }

  // A parameter that is assigned needs slots of its own while its block runs.
  void MarkWrite(const Node* target) {
    // Only nodes made for a parameter name are in the map, so other targets, such as fields, pass
    // without effect. For {|a| a := 1} the flag makes MacroBlock::Eval give the block slots of its
    // own; without it the block reads the caller's arguments in place and the assignment would
    // land in them.
    auto it = localLevels_.find(target);
    if (it != localLevels_.end()) scopes_[static_cast<size_t>(it->second)].def->writesParams = true;
  }

  std::string_view text_;
  MacroLexer lexer_;
  Program& program_;
  Token cur_;
  int depth_ = 0;
  std::vector<Scope> scopes_;
  // Parameter nodes by address, with the level of the block that declares each. The nodes are
  // owned by the tree, and the pointers serve as keys only.
  std::unordered_map<const Node*, int> localLevels_;
  // The codeblock literal finished last and its definition. Run compares the node with the whole
  // body.
  const Node* lastBlockNode_ = nullptr;
  const BlockDef* lastBlockDef_ = nullptr;
};

}  // namespace

// Keeps error messages short: up to 200 bytes pass unchanged, and longer text is cut to 200 bytes
// plus "...".
std::string MacroTextForMessage(std::string_view text) {
  constexpr size_t kMax = 200;
  if (text.size() <= kMax) return std::string(text);
  return std::string(text.substr(0, kMax)) + "...";
}

// Answers true and sets program and top, or answers false and sets failure, leaving program and
// top as they were. top points into the Program's own blocks, so it is valid only while the
// Program lives.
bool ParseMacro(std::string_view text, std::shared_ptr<Program>& program, const BlockDef*& top,
                ParseFailure& failure) {
  auto p = std::make_shared<Program>();
  // Copied first, since the parser works on views and the caller's text may not last.
  p->source = std::string(text);
  try {
    Parser parser(p->source, *p);
    top = parser.Run();
  } catch (const ParseError& e) {
    failure.genCode = e.genCode;
    // An undefined function is reported by its message alone. Other errors get the text of their
    // code in front and a column counted from 1, so offset 0 reads "at column 1".
    failure.description = e.genCode == EG_NOFUNC
                              ? e.message
                              : std::string(GenCodeText(e.genCode)) + ": " + e.message +
                                    " at column " + std::to_string(e.pos + 1);
    failure.description += " in: " + MacroTextForMessage(text);
    return false;
  }
  program = std::move(p);
  return true;
}

}  // namespace rt::detail
