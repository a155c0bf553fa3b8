// Shared body of the index-reader fuzz targets: the input becomes an index file that is opened
// for a small table and walked along every read path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "platform/rdd/Order.h"
#include "platform/runtime/CodeBlock.h"

namespace indexfuzz {

// Every expression compiles to a block answering a short text, so that any stored key works.
class Table : public rdd::KeySource {
 public:
  uint32_t RecordCount() override { return 50; }
  rt::Value EvalAt(uint32_t, rt::CodeBlock& block) override { return block.Eval(); }
  bool Deleted(uint32_t) override { return false; }
  rt::BlockRef Compile(const std::string&, std::string*) override {
    return rt::ConstBlock(rt::Value("KEYVALUE"));
  }
};

inline int Run(rdd::IndexKind kind, const uint8_t* data, size_t size) {
  static const std::string path =
      fuzzinput::TempPath("kw_fuzz_index_", std::string(rdd::BagExtension(kind)));
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  Table table;
  std::unique_ptr<rdd::OrderBag> bag;
  if (!rdd::OpenBag(kind, path, table, rdd::BagOpenOptions{true, true}, &bag).ok()) return 0;
  for (const auto& order : bag->Orders()) {
    int steps = 0;
    for (uint32_t r = order->First(); r != 0 && steps < 2000; r = order->Next(r)) ++steps;
    for (uint32_t r = order->Last(); r != 0 && steps < 4000; r = order->Prior(r)) ++steps;
    order->Seek(rt::Value("KEY"), true);
    order->Seek(rt::Value("KEYVALUE"), false);
    order->Seek(rt::Value(1.5), true);
    order->Next(3);
    order->KeyCount();
  }
  return 0;
}

}  // namespace indexfuzz
