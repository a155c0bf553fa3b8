// The result of a table, memo or index operation inside the DBF layer: success, or a failure
// that names the operation, the file and what went wrong. Success is a null pointer, so passing
// results along the hot paths (skip, field reads) costs nothing.
#pragma once

#include <memory>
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
    s.detail_ = std::make_shared<const Detail>(
        Detail{std::move(operation), std::move(file), std::move(description), osCode});
    return s;
  }

  bool ok() const { return !detail_; }
  explicit operator bool() const { return ok(); }
  const std::string& operation() const { return detail_ ? detail_->operation : Empty(); }
  const std::string& file() const { return detail_ ? detail_->file : Empty(); }
  const std::string& description() const { return detail_ ? detail_->description : Empty(); }
  int osCode() const { return detail_ ? detail_->osCode : 0; }
  // "<operation> <file>: <description>", or "" on success.
  std::string Message() const {
    if (!detail_) return {};
    std::string m = detail_->operation;
    if (!detail_->file.empty()) m += " " + detail_->file;
    m += ": " + detail_->description;
    return m;
  }

 private:
  struct Detail {
    std::string operation;
    std::string file;
    std::string description;
    int osCode;
  };
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const Detail> detail_;
};

}  // namespace rdd
