// The macro compiler: turns xBase expression text into a codeblock.
//
// Accepted text is an expression ("Upper(NAME) = 'A'"), a comma list of expressions (answering
// the last), or a block literal ("{|a, b| a + b}", "{ || kwFieldGet(3,12) * 2 }"). A plain
// expression becomes a block without parameters. The text is parsed once; evaluating the block
// walks the compiled tree and never parses again.
//
// The language:
// - Literals: integers (a LONG when the value fits, otherwise a float), decimals (a float that
//   keeps the literal's number of decimals), strings in '...', "..." or [...] (brackets open a
//   string only where an operand is expected; after an operand they index), .T. .F. .Y. .N.,
//   NIL, dates written 0dYYYYMMDD (0d00000000 is the empty date), arrays {a, b}, blocks {|x| ...}.
// - Operators, from the tightest binding to the loosest: postfix ++ -- a[i] a[i,j] obj:Msg(...)
//   obj:Var; prefix ++ -- - +; ** and ^; * / %; + -; the comparisons = == != <> # < <= > >= and
//   $; .NOT. and !; .AND.; .OR.; the assignments := += -= *= /= (right to left). Binary operators
//   of one level group left to right. A .NOT. or ! that begins an operand of .AND./.OR. (or the
//   whole text) negates the comparison after it (!a == b is !(a == b)); one that follows another
//   operator negates only the operand after it (a == !b). .AND., .OR. and IIf()/If() evaluate
//   only what decides the result. Operator semantics are those of Operators.h (exact setting
//   included).
// - Names are case-insensitive. A name followed by "(" is a function of FunctionRegistry::Global(),
//   resolved when compiling: an unknown function fails the compile, and functions registered
//   after a compile are not seen by that block. Any other name is a parameter of an enclosing
//   block, else a field of the work area selected when the block runs (no such field: an
//   EG_NOVAR error). Nested blocks keep the parameters they use, also after the enclosing block
//   has returned.
// - Work areas: alias->field, FIELD->field and _FIELD->field (the selected area), (n)->field,
//   alias->(expr) and (n)->(expr) (n a work-area number or an alias text). The last two select
//   the area, evaluate, and select the previous area again on every path, errors included.
// - Nesting is limited (parentheses, calls, blocks: EG_COMPLEXITY); long flat text compiles in
//   time proportional to its length. Evaluation nesting across blocks is limited too (a block that
//   reaches itself through a function raises EG_COMPLEXITY), and + and - refuse to build a text
//   longer than 16 MiB (EG_STROVERFLOW).
// - Values are reference-counted: a block kept in a parameter it captures, or an array holding
//   itself, is never freed.
//
// Errors: compile errors are EG_SYNTAX (bad text), EG_NOFUNC (unknown function) or
// EG_COMPLEXITY (nested too deeply); the description says what is wrong, at which column, and
// ends with the text (cut after 200 bytes); the operation is "&" and the text is the error's
// argument. Run-time errors (type mismatch, missing field or alias, bad index) are
// raised through rt::RaiseError; when the error block answers a value instead of breaking, the
// failing operation answers that value and evaluation goes on. Failures of the C++ library inside
// a called function or method (std::bad_alloc: EG_MEM; std::logic_error, std::system_error:
// EG_ARG) become runtime errors of that call; other C++ exceptions pass through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/CodeBlock.h"
#include "platform/runtime/FunctionRegistry.h"
#include "platform/runtime/Value.h"

namespace rt {

// Compiles text into a block whose Text() is text; never answers null. A compile error is raised
// through the error block (rt::RaiseFatal): inside a guarded region it breaks to the recover
// point, and when the error block answers instead of breaking, it breaks all the same.
BlockRef MacroCompile(std::string_view text);

// Compiles without raising: answers true and the block in out, or false with out reset and the
// error's description (naming the text) in error.
bool MacroCompileNoRaise(std::string_view text, BlockRef& out, std::string& error);

// A call of a registered function with literal arguments, as a block's whole body holds it.
struct ConstantCall {
  NativeFunction fn = nullptr;
  Args args;  // valid while the block lives
};

// For a block compiled by MacroCompile whose whole body is one call of a registered function with
// literal arguments ("{ || kwFieldGet(1,4) }"): that function and its arguments; evaluating the
// block answers what the function answers for them. nullopt for every other block.
std::optional<ConstantCall> ConstantCallOf(const CodeBlock& block);

}  // namespace rt
