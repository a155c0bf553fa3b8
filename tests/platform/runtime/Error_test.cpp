/*
 * Checks how a raised error travels: to the installed error block first, and from there either
 * back to the raising code as a substitute value or, by a break, to a recover part of Sequence.
 * The error block and the evaluation depth are state shared between tests, so the fixture resets
 * them and the guards must put them back on each way out. Later tests cover handlers that chain or
 * fail, Guarded regions, and the error object's fields and message text.
 */
#include "platform/runtime/Error.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/runtime/CodeBlock.h"

namespace rt {
namespace {

// Every test starts and ends with no error block and depth 0, so a leak shows in the next test.
class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorBlock(nullptr);
    SetEvalDepth(0);
  }
  void TearDown() override {
    // The expectations come before the resets, so a leaked block or depth is reported in the test
    // that caused it and is then cleared.
    EXPECT_EQ(ErrorBlock(), nullptr);
    EXPECT_EQ(EvalDepth(), 0);
    SetErrorBlock(nullptr);
    SetEvalDepth(0);
  }
};

TEST_F(ErrorTest, ErrorUnderTrapBlockBreaksToTheRecoverWithTheErrorObject) {
  // The guard is declared outside Sequence, so the trap is still installed when the recover part
  // runs and is removed at the end of the test.
  ErrorBlockGuard trap(TrapErrorBlock());
  bool after = false;
  Value recovered = Sequence(
      [&]() -> Value {
        RaiseArgError("+", {});
        after = true;  // never reached: the trap breaks
        return Value("body");
      },
      [](const Value& v) { return v; });
  EXPECT_FALSE(after);
  ErrorRef e = AsError(recovered);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->genCode, EG_ARG);
  EXPECT_EQ(e->operation, "+");
  EXPECT_EQ(e->tries, 1);
  EXPECT_EQ(e->Description(), "Argument error");
}

TEST_F(ErrorTest, WithoutAnErrorBlockAnErrorBreaksToTheInnermostRecover) {
  Value recovered =
      Sequence([]() -> Value { return RaiseBoundError("x[5]"); }, [](const Value& v) { return v; });
  ASSERT_NE(AsError(recovered), nullptr);
  EXPECT_EQ(AsError(recovered)->genCode, EG_BOUND);
}

TEST_F(ErrorTest, ASubstitutingBlockDecidesTheResult) {
  // Whatever the block returns becomes the result of the raising call, so execution goes on after
  // RaiseArgError with 42. The block answers 42 only if the error allows substitution.
  ErrorBlockGuard guard(MakeBlock([](Args args) -> Value {
    EXPECT_EQ(args.size(), 1u);
    ErrorRef e = AsError(args[0]);
    return e && e->canSubstitute ? Value(int32_t(42)) : Value();
  }));
  Value v = RaiseArgError("*", {});
  EXPECT_TRUE(v.ExactlyEquals(Value(int32_t(42))));
}

TEST_F(ErrorTest, ABreakWithNoValueIsACancel) {
  bool recovered = false;
  Sequence([] { Break(); },
           [&](const Value& v) {
             recovered = true;
             EXPECT_TRUE(v.IsNil());
           });
  EXPECT_TRUE(recovered);
  // There is no Sequence around this Break, so it surfaces as an ordinary C++ BreakException. With
  // no value it carries NIL and no error object.
  try {
    Break();
  } catch (const BreakException& e) {
    EXPECT_TRUE(e.value().IsNil());
    EXPECT_EQ(e.error(), nullptr);
    EXPECT_EQ(AsError(Value("not an error")), nullptr);
  }
}

TEST_F(ErrorTest, NestedSequencesRecoverInnermostFirst) {
  std::string trail;
  Value outer = Sequence(
      [&]() -> Value {
        // The inner recover part's return value becomes the value of the inner Sequence, and the
        // outer body carries on with "recovered".
        Value inner = Sequence([]() -> Value { Break(Value("inner")); },
                               [&](const Value& v) -> Value {
                                 trail += "inner-recover:" + v.AsString() + ";";
                                 return Value("recovered");
                               });
        trail += "after-inner:" + inner.AsString() + ";";
        // A break from inside a recover part travels to the next recover point out.
        Sequence([]() -> Value { Break(Value("second")); },
                 [](const Value& v) -> Value { Break(Value("re-" + v.AsString())); });
        trail += "not reached;";
        return Value();
      },
      [&](const Value& v) -> Value { return v; });
  EXPECT_EQ(trail, "inner-recover:inner;after-inner:recovered;");
  EXPECT_EQ(outer.AsString(), "re-second");
}

TEST_F(ErrorTest, CxxExceptionsPassThroughASequence) {
  bool recovered = false;
  // Only breaks are recovered here: a std::runtime_error must leave Sequence with its type
  // unchanged and without running the recover part.
  EXPECT_THROW(Sequence([]() -> Value { throw std::runtime_error("io"); },
                        [&](const Value&) -> Value {
                          recovered = true;
                          return Value();
                        }),
               std::runtime_error);
  EXPECT_FALSE(recovered);
}

TEST_F(ErrorTest, GuardsRestoreBlockAndDepthOnEveryPath) {
  BlockRef outerBlock = MakeBlock([](Args) { return Value(); });
  ErrorBlockGuard outer(outerBlock);
  enum class Exit { Normal, Break, Exception };
  // The three rounds leave the nested guards by falling through, by a break that Sequence
  // recovers, and by a logic_error that passes Sequence and is caught outside it.
  for (Exit how : {Exit::Normal, Exit::Break, Exit::Exception}) {
    try {
      Sequence(
          [&] {
            EvalDepthGuard depth;
            ErrorBlockGuard trap(TrapErrorBlock());
            EXPECT_EQ(EvalDepth(), 1);
            {
              EvalDepthGuard nested;
              EXPECT_EQ(EvalDepth(), 2);
              if (how == Exit::Break) RaiseArgError("-", {});
              if (how == Exit::Exception) throw std::logic_error("fault");
            }
            EXPECT_EQ(EvalDepth(), 1);
          },
          [](const Value&) {});
    } catch (const std::logic_error&) {
    }
    // Two depth guards were open at the exit, so 0 shows that both counted down. The block must be
    // the one installed before the loop, not the trap and not null.
    EXPECT_EQ(EvalDepth(), 0) << int(how);
    EXPECT_EQ(ErrorBlock(), outerBlock) << int(how);
  }
}

TEST_F(ErrorTest, HandlerThatChainsToTheSavedBlock) {
  // An installed handler that breaks while a guarded evaluation runs and otherwise passes the
  // error on to the block it replaced.
  int passedOn = 0;
  ErrorBlockGuard host(MakeBlock([&](Args) {
    ++passedOn;
    return Value(false);
  }));
  // Read before the library handler is installed. Read afterwards, ErrorBlock() would return the
  // library handler itself and the chain would call itself.
  BlockRef saved = ErrorBlock();
  ErrorBlockGuard library(MakeBlock([saved](Args args) -> Value {
    if (EvalDepth() > 0) Break(args[0]);
    return saved->Eval(args);
  }));
  // The depth is 0 here, so the library handler passes the error to the host block, whose false
  // comes back as the result of the raise.
  Value unguarded = RaiseArgError("$", {});
  EXPECT_EQ(passedOn, 1);
  EXPECT_TRUE(unguarded.ExactlyEquals(Value(false)));
  Value guarded = Sequence(
      [] {
        // The depth is 1 while the error is raised, so the library handler breaks before it
        // reaches the host block and passedOn stays at 1.
        EvalDepthGuard depth;
        return RaiseArgError("$", {});
      },
      [](const Value& v) { return v; });
  EXPECT_EQ(passedOn, 1);
  EXPECT_NE(AsError(guarded), nullptr);
}

TEST_F(ErrorTest, AHandlerThatFailsInItselfEndsAtTheRecoverPoint) {
  int calls = 0;
  // Each raise enters the same handler again, one level deeper. The eighth call is the last: its
  // own raise ends in a break to the recover point instead of a ninth call.
  ErrorBlockGuard faulty(MakeBlock([&](Args) {
    ++calls;
    return RaiseArgError("handler", {});  // raises again, through this same block
  }));
  Value recovered =
      Sequence([] { return RaiseArgError("+", {}); }, [](const Value& v) { return v; });
  ASSERT_NE(AsError(recovered), nullptr);
  EXPECT_EQ(calls, 8);
  // The handler can be used again afterwards: the nesting count unwound with the break.
  calls = 0;
  Sequence([] { return RaiseArgError("+", {}); }, [](const Value& v) { return v; });
  EXPECT_EQ(calls, 8);
}

TEST_F(ErrorTest, GuardedRegionAnswersItsFailureValue) {
  // A handler that breaks only inside guarded regions, as a library's handler does.
  ErrorBlockGuard handler(MakeBlock([](Args args) -> Value {
    if (EvalDepth() > 0) Break(args[0]);
    return Value("passed on");
  }));
  struct Case {
    bool trap;
    bool fail;
    const char* expected;
  };
  const Case kCases[] = {
      {false, false, "ok"}, {false, true, "failed"}, {true, false, "ok"}, {true, true, "failed"}};
  for (const Case& c : kCases) {
    BlockRef before = ErrorBlock();
    // Guarded runs the body at depth 1 and answers the failure value if a break arrives. With trap
    // set, the trap block is in force inside; without it, the handler above stays and breaks
    // because the depth is above 0.
    Value v = Guarded(
        [&]() -> Value {
          EXPECT_EQ(EvalDepth(), 1);
          EXPECT_EQ(ErrorBlock() == TrapErrorBlock(), c.trap);
          if (c.fail) RaiseArgError("x", {});
          return Value("ok");
        },
        Value("failed"), c.trap);
    EXPECT_EQ(v.AsString(), c.expected);
    EXPECT_EQ(ErrorBlock(), before);
  }
  // The comma expression gives the lambda a bool result although Break does not return, so Guarded
  // can answer a plain bool as well as a Value.
  EXPECT_FALSE(Guarded([] { return Break(), true; }, false));
  // Outside the guarded region the depth is 0 again, so the handler answers instead of breaking.
  EXPECT_EQ(RaiseArgError("x", {}).AsString(), "passed on");
}

TEST_F(ErrorTest, ArrayBoundErrorsCannotBeIgnored) {
  // Even a handler that answers a value cannot make a missing element appear.
  ErrorBlockGuard lenient(MakeBlock([](Args) { return Value(int32_t(0)); }));
  Array a = Array::New(2);
  Value recovered = Sequence(
      [&]() -> Value {
        // At yields a reference to an element, so the handler's 0 cannot stand in for position 3
        // of a two-element array. The error must break to the recover part, with the array still
        // at length 2.
        a.At(3) = Value("x");
        return Value("written");
      },
      [](const Value& v) { return v; });
  ErrorRef e = AsError(recovered);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->genCode, EG_BOUND);
  EXPECT_EQ(e->args.Len(), 2u);
  EXPECT_EQ(a.Len(), 2u);
}

TEST_F(ErrorTest, ErrorIsAnObjectReachableByName) {
  ErrorRef e = MakeError(EG_OPEN, "DbUseArea", "Cannot open", {});
  e->fileName = "CUST.DBF";
  e->subCodeText = "file not found";
  // The Value refers to the same object as e, so fields set through e are read by name below, and
  // IVarPut shows up in e. Names are matched without regard to case.
  Value v{ObjectRef(e)};
  EXPECT_EQ(v.ValType(), 'O');
  EXPECT_TRUE(IsInstanceOf(v, "ERROR"));
  EXPECT_EQ(IVarGet(v, Symbol("gencode")).AsLong(), EG_OPEN);
  EXPECT_EQ(IVarGet(v, Symbol("FileName")).AsString(), "CUST.DBF");
  EXPECT_EQ(IVarGet(v, Symbol("SubCodeText")).AsString(), "file not found");
  EXPECT_EQ(e->Description(), "Cannot open");
  // The field itself reads back as set; the shown text falls back to the subcode text.
  IVarPut(v, Symbol("Description"), Value(""));
  EXPECT_EQ(IVarGet(v, Symbol("Description")).AsString(), "");
  EXPECT_EQ(e->Description(), "file not found");
  // With the description and the subcode text both empty, the text falls back once more, to the
  // one that belongs to the generic code.
  e->subCodeText.clear();
  EXPECT_EQ(e->Description(), "Open error");
  IVarPut(v, Symbol("CanRetry"), Value(true));
  EXPECT_TRUE(e->canRetry);
  ObjectRef made = ClassRegistry::Global().CreateInstance("error");
  ASSERT_NE(std::dynamic_pointer_cast<Error>(made), nullptr);
}

TEST_F(ErrorTest, MessageNamesSubsystemCodeOperationAndFile) {
  ErrorRef ref = MakeError(EG_ZERODIV, "/");
  Error& e = *ref;
  // No description was passed, so the message takes its text from the subcode text, which
  // MakeError filled in for this code.
  EXPECT_EQ(e.description, "");
  EXPECT_EQ(e.subCodeText, "Zero divide");
  EXPECT_EQ(e.Message(), "BASE/5  Zero divide: /");
  e.fileName = "A.DBF";
  // A subcode adds a third part after the generic code, and a file name is added in parentheses at
  // the end.
  e.subCode = 1001;
  EXPECT_EQ(e.Message(), "BASE/5/1001  Zero divide: /  (A.DBF)");
}

}  // namespace
}  // namespace rt
