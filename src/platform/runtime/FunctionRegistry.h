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

  // maxArgs of a function that takes any number of arguments.
  static constexpr int kAnyArgs = -1;

  // Adds or replaces a function. The name is matched without regard to case. A call with more
  // than maxArgs arguments does not compile (a text written for another dialect, where the
  // function takes more, would otherwise run with its extra arguments ignored).
  void Register(std::string_view name, NativeFunction fn, int maxArgs = kAnyArgs);
  // Answers nullptr when no function of that name is registered.
  NativeFunction Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  // The most arguments the function takes; kAnyArgs for any number or an unknown name.
  int MaxArgs(std::string_view name) const;
  void Unregister(std::string_view name);

 private:
  struct Entry {
    NativeFunction fn;
    int maxArgs;
  };
  std::unordered_map<std::string, Entry> functions_;  // key: upper-cased name
};

}  // namespace rt
