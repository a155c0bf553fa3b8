// Codeblocks: compiled expressions (from the macro compiler) and blocks made in C++.
#pragma once

#include <functional>
#include <string>

#include "Value.h"

namespace rt {

class CodeBlock {
 public:
  virtual ~CodeBlock() = default;
  // Evaluates the block with the given parameters (missing ones are NIL). Run-time errors are
  // raised through the error block (see Error.h).
  virtual Value Eval(Args args) = 0;
  Value Eval() { return Eval(Args{}); }
  // The number of declared parameters ({|a,b| ...} has 2).
  virtual int ParamCount() const { return 0; }
  // The source text the block was compiled from ("" for blocks made in C++).
  virtual const std::string& Text() const;
};

// A block whose body is a C++ callable (used for constant blocks and synthetic blocks).
BlockRef MakeBlock(std::function<Value(Args)> body, std::string text = {});
// {|| value }: answers the same value on every evaluation.
BlockRef ConstBlock(Value value);

// Evaluates a value that may hold a block: blocks are run, other values answered as they are.
Value EvalIfBlock(const Value& v);

}  // namespace rt
