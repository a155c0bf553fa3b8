/*
 * Checks kw::IsPureExpression against two lists of expression texts. Those that just read fields
 * or compute must be accepted; those that assign, send to an object, expand a macro, call a
 * function not known to be harmless or do not parse must be refused.
 */
#include "objects/PureExpression.h"

#include <gtest/gtest.h>

namespace {

TEST(PureExpression, ReadsAndComputationsArePure) {
  const char* const kPure[] = {
      "{ || kwFieldGet(1,3) }",
      "{||kwFieldGet(1,3) * kwFieldGet(1,4)}",
      "'Page ' + LTrim(Str(PgNo())) + ' of ' + LTrim(Str(PgCount()))",
      "{ || If(kwFieldGet(1,6), 'yes', 'no') }",
      "IIF(.NOT. lDone .AND. n <> 3 .OR. m != 2, [a b], \"c\")",
      "Orders->CUST + (2)->NAME",
      "Orders->(RecNo()) > 0",
      "aList[2] + [text]",
      "0d20240131 >= Date() .and. 1.5 ** 2 > .5",
      "Transform(kwVarValue(3,1), '9,999.99') $ 'xyz'",
      "x == y, -z % 2 ^ 3 # 4 <= 5",
      "  ",
  };
  for (const char* text : kPure) EXPECT_TRUE(kw::IsPureExpression(text)) << text;
}

// One doubtful part spoils the whole text: Str is accepted in the list above, so Str(Rand()) is
// refused for its inner call.
TEST(PureExpression, AnythingThatMayChangeSomethingIsNot) {
  const char* const kChanging[] = {
      "{ || n := n + 1 }",
      "n += 1",
      "n -= 1",
      "n *= 2",
      "n /= 2",
      "n++",
      "--n",
      "oReport:Refresh()",
      "oField:Value",
      "&cMacro",
      "Tick(@n)",
      "MyUserFunction(kwFieldGet(1,2))",
      "Str(Rand())",
      "Type('x')",
      "Eval(bBlock)",
      "DbSkip()",
      "FieldPut(1, 2)",
      "{|x| x + 1}",
      "{ || {1, 2} }",
      "{ || kwFieldGet(1,3)",
      "'not closed",
      "[not closed",
      ".FOO. x",
      "a; b",
      "Upper(Name) \\ 2",
  };
  for (const char* text : kChanging) EXPECT_FALSE(kw::IsPureExpression(text)) << text;
}

}  // namespace
