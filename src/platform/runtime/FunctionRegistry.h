// Functions callable by name from compiled expressions (case-insensitive names).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "Value.h"

namespace rt {

// A registered function takes its evaluated arguments and answers a value. It raises run-time
// errors through the error block (rt::RaiseError) like any runtime function.
using NativeFunction = Value (*)(Args args);

class FunctionRegistry {
 public:
  // The process-wide registry that the macro compiler resolves names against.
  static FunctionRegistry& Global();

  // Adds or replaces a function. The name is matched without regard to case.
  void Register(std::string_view name, NativeFunction fn);
  // Answers nullptr when no function of that name is registered.
  NativeFunction Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  void Unregister(std::string_view name);

 private:
  std::unordered_map<std::string, NativeFunction> functions_;  // key: upper-cased name
};

}  // namespace rt
