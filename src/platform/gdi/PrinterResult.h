#pragma once

#include <optional>
#include <string>
#include <utility>

namespace gdi {

// Outcome of a printing-layer operation that can fail: success, or a message that names what
// failed (the printer, the file, the damaged block). Callers must look at it.
class [[nodiscard]] PrintStatus {
 public:
  static PrintStatus Ok() { return PrintStatus(); }
  static PrintStatus Fail(std::string message) { return PrintStatus(std::move(message)); }

  bool ok() const { return !message_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The failure text; empty on success.
  const std::string& message() const {
    static const std::string kNone;
    return message_ ? *message_ : kNone;
  }

 private:
  PrintStatus() = default;
  explicit PrintStatus(std::string m) : message_(std::move(m)) {}
  std::optional<std::string> message_;
};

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
