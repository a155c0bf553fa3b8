#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gdi {

// A value or the failure text that explains why there is none.
template <typename T>
class [[nodiscard]] PrintResult {
 public:
  PrintResult(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  static PrintResult Fail(std::string message) {
    PrintResult r;
    r.error_ = std::move(message);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Needs ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  PrintResult() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace gdi
