// The result of a table, memo or index operation inside the DBF layer: success, or a failure
// that names the operation, the file and what went wrong.
#pragma once

#include <string>
#include <utility>

namespace rdd {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  static Status Ok() { return Status(); }
  // A failure: operation ("open", "read", ...), the file concerned and a description.
  static Status Fail(std::string operation, std::string file, std::string description,
                     int osCode = 0) {
    Status s;
    s.ok_ = false;
    s.operation_ = std::move(operation);
    s.file_ = std::move(file);
    s.description_ = std::move(description);
    s.osCode_ = osCode;
    return s;
  }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& operation() const { return operation_; }
  const std::string& file() const { return file_; }
  const std::string& description() const { return description_; }
  int osCode() const { return osCode_; }
  // "<operation> <file>: <description>", or "" on success.
  std::string Message() const {
    if (ok_) return {};
    std::string m = operation_;
    if (!file_.empty()) m += " " + file_;
    m += ": " + description_;
    return m;
  }

 private:
  bool ok_ = true;
  std::string operation_;
  std::string file_;
  std::string description_;
  int osCode_ = 0;
};

}  // namespace rdd
