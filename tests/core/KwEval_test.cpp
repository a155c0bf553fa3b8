/*
 * Checks code-block evaluation with and without a guard. ExecuteCodeBlock answers NIL for a
 * failure and restores the evaluation depth, while Eval lets the error travel on to the caller.
 * Blocks are compiled from text or built from lambdas.
 */
#include "core/KwEval.h"

#include <gtest/gtest.h>

#include "CoreTestEnv.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/MacroCompiler.h"

namespace kwtest {
namespace {

class KwEvalTest : public CoreEnv {};

TEST_F(KwEvalTest, GuardedEvaluationAnswersNilForFailuresAndKeepsTheDepth) {
  struct Case {
    const char* text;      // nullptr: a NIL block
    const char* expected;  // AsText of the answer
    bool nil;
  };
  // NIL alone does not tell a failure from a block that yields NIL, as the fourth case shows.
  const Case cases[] = {
      {nullptr, "", true},       {"1 + 2", "3", false},
      {"1 / 0 + 'a'", "", true},  // a type error inside the region
      {"NIL", "", true},         {"Upper('ab') + 'c'", "ABc", false},
  };
  // Starts from a known depth, so the check after each case finds any level left behind.
  rt::SetEvalDepth(0);
  for (const Case& c : cases) {
    rt::Value block;
    if (c.text) block = rt::Value(rt::MacroCompile(c.text));
    rt::Value v = kw::ExecuteCodeBlock(block);
    EXPECT_EQ(v.IsNil(), c.nil) << (c.text ? c.text : "NIL");
    EXPECT_EQ(rt::AsText(v), c.expected) << (c.text ? c.text : "NIL");
    EXPECT_EQ(rt::EvalDepth(), 0);
  }
  EXPECT_TRUE(errorDialogs_.empty());
  EXPECT_TRUE(MessageBoxTexts().empty());
}

TEST_F(KwEvalTest, TransformEvaluationUsesThePictureWhenGiven) {
  kw::KwEval& e = kw::EvalObject();
  EXPECT_EQ(e.EvalTransform(rt::Value(), "999"), "");
  rt::Value block(rt::MacroCompile("12.5"));
  EXPECT_EQ(e.EvalTransform(block, ""), "12.5");
  // The picture is seven characters wide, so "12.50" gets two blanks in front.
  EXPECT_EQ(e.EvalTransform(block, "9999.99"), "  12.50");
  EXPECT_TRUE(e.Eval(rt::Value()).IsNil());
}

TEST_F(KwEvalTest, ErrorsOutsideARegionGoPastTheEvaluator) {
  // Eval itself is not guarded: the break reaches the caller's recover point.
  bool caught = false;
  rt::Sequence(
      [&] {
        // RaiseFatal does not return, so the lambda needs its result type spelled out.
        kw::EvalObject().Eval(rt::Value(rt::MakeBlock(
            [](rt::Args) -> rt::Value { rt::RaiseFatal(rt::MakeError(rt::EG_ARG, "x")); })));
      },
      [&](const rt::Value&) { caught = true; });
  EXPECT_TRUE(caught);
}

}  // namespace
}  // namespace kwtest
