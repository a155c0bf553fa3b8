// An in-memory table for the index tests: rows of values, a current record, and key blocks that
// read its columns, so that orders can be built and walked without the DBF layer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/rdd/Order.h"
#include "platform/runtime/CodeBlock.h"

namespace indextest {

class MemTable : public rdd::KeySource {
 public:
  explicit MemTable(std::vector<rt::Value> blank) : blank_(std::move(blank)) {}

  void Add(std::vector<rt::Value> row) { rows_.push_back(std::move(row)); }
  void Set(uint32_t recno, size_t column, rt::Value v) { rows_[recno - 1][column] = std::move(v); }
  // Registers an expression text that Compile understands.
  void Define(const std::string& text, rt::BlockRef block) { blocks_[text] = std::move(block); }
  // A block answering one column of the current record.
  rt::BlockRef Column(size_t column) {
    return rt::MakeBlock([this, column](rt::Args) { return Field(column); });
  }
  const rt::Value& Field(size_t column) const {
    if (current_ == 0 || current_ > rows_.size()) return blank_[column];
    return rows_[current_ - 1][column];
  }

  uint32_t RecordCount() override { return static_cast<uint32_t>(rows_.size()); }
  rt::Value EvalAt(uint32_t recno, rt::CodeBlock& block) override {
    current_ = recno;
    ++evaluations_;
    return block.Eval();
  }
  bool Deleted(uint32_t) override { return false; }
  rt::BlockRef Compile(const std::string& text, std::string* error) override {
    auto it = blocks_.find(text);
    if (it == blocks_.end()) {
      *error = "unknown expression";
      return nullptr;
    }
    return it->second;
  }
  size_t evaluations() const { return evaluations_; }

 private:
  std::vector<rt::Value> blank_;
  std::vector<std::vector<rt::Value>> rows_;
  std::map<std::string, rt::BlockRef> blocks_;
  uint32_t current_ = 0;
  size_t evaluations_ = 0;
};

}  // namespace indextest
