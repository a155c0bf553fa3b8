// What the readers of the index formats share: the file a tree lies in, its root, the buffers a
// read reuses and the check that the root still holds the bytes last parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rdd/detail/IndexFile.h"
#include "platform/rdd/detail/IndexTree.h"

namespace rdd::detail {

class FileNodeReader : public NodeReader {
 public:
  // root is the root's reference as Read takes it; its node is nodeLength bytes at rootAt.
  // Messages name a damaged node as "<file>: damaged index <nodeLabel><ref>: <what>".
  FileNodeReader(const IndexFile& file, uint64_t root, uint64_t rootAt, size_t nodeLength,
                 const char* nodeLabel)
      : file_(file), root_(root), rootAt_(rootAt), nodeLength_(nodeLength), nodeLabel_(nodeLabel) {}

  uint64_t Root() const override { return root_; }
  const std::string& FileName() const override { return file_.Path(); }
  void ForgetBlocks() const override { file_.ForgetBlocks(); }
  bool RootUnchanged() const override {
    return !rootBytes_.empty() && file_.Read(rootAt_, nodeLength_, scratch_, true) &&
           scratch_ == rootBytes_;
  }

 protected:
  // Sets *error (when asked for) to the message for the node at ref; answers false.
  bool Fail(std::string* error, uint64_t ref, const std::string& what) const {
    if (error)
      *error = file_.Path() + ": damaged index " + nodeLabel_ + std::to_string(ref) + ": " + what;
    return false;
  }

  const IndexFile& file_;
  const uint64_t root_;
  mutable std::string page_;       // the node being parsed, kept to spare an allocation per read
  mutable std::string rootBytes_;  // the root as last parsed; empty until it parses soundly

 private:
  const uint64_t rootAt_;
  const size_t nodeLength_;
  const char* nodeLabel_;
  mutable std::string scratch_;
};

}  // namespace rdd::detail
