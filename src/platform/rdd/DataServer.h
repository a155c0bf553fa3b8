// The runtime's data-server class: a table in a work area, reached by its alias. A host may own
// the area (it hands the server to the engine, which then uses the area through the alias and
// never closes it) or the server opens a file itself and closes it when asked.
//
// Every operation selects the server's area for its duration and then the previous area again.
// A server whose area is no longer open answers like an unused area (EOF, empty values).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rdd/FieldSpec.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Value.h"

namespace rdd {

class DataServer : public rt::Object {
  RT_DECLARE_CLASS()

 public:
  DataServer() = default;
  // The runtime's constructor: {cFile, lShared, lReadOnly, cDriver}; opens the file in a new area
  // (shared and read-only when not given) under the file's base name, or NAME_2, NAME_3, ... when
  // another area has that alias. A failing open raises through the error block and leaves the
  // server unused (Used() false).
  explicit DataServer(rt::Args args);
  ~DataServer() override;

  // A server over an area someone else opened (a host-owned area); Close leaves it open.
  static std::shared_ptr<DataServer> Attach(int area);

  bool Used() const;
  int Area() const { return area_; }
  // The alias of the server's area ("" when unused).
  std::string Alias() const;

  bool GoTop();
  bool GoBottom();
  bool Skip(int64_t n = 1);
  bool GoTo(int64_t recno);
  bool Seek(const rt::Value& key, bool soft = false);
  bool Eof() const;
  bool Bof() const;
  uint32_t RecNo() const;
  uint32_t RecCount() const;
  int FCount() const;
  int FieldPos(std::string_view name) const;
  rt::Value FieldGet(const rt::Value& field) const;  // position or name
  bool FieldPut(const rt::Value& field, const rt::Value& v);
  std::vector<std::shared_ptr<FieldSpec>> Fields() const;
  // Closes an area the server opened itself; an attached area is only let go.
  void Close();

 private:
  int area_ = 0;
  bool owns_ = false;
};

// Registers FileSpec, FieldSpec and DataServer with the runtime's class registry.
void RegisterSystemClasses();

}  // namespace rdd
