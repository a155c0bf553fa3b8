// The storage of an array value: the elements, kept on a list of every live store so that the
// cycle collector can find arrays that only refer to each other.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/runtime/Value.h"

namespace rt::detail {

class ArrayStore final : public std::vector<Value>,
                         public std::enable_shared_from_this<ArrayStore> {
 public:
  explicit ArrayStore(size_t size);
  explicit ArrayStore(std::initializer_list<Value> items);
  ~ArrayStore();
  ArrayStore(const ArrayStore&) = delete;
  ArrayStore& operator=(const ArrayStore&) = delete;

  // The first live store and the next one (null at the end).
  static ArrayStore* First();
  ArrayStore* Next() const { return next_; }
  // Stores made since the process started.
  static size_t Made();

  // The collector's count of references from outside the arrays.
  long outside = 0;
  bool reachable = false;

 private:
  void Link();
  ArrayStore* prev_ = nullptr;
  ArrayStore* next_ = nullptr;
};

}  // namespace rt::detail
