/*
 * Exposes a column description to the runtime as a class with four read accessors, built either
 * from runtime arguments or from a table's DbfField.
 */
#include "platform/rdd/FieldSpec.h"

namespace rdd {

namespace {

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> FieldSpec& { return static_cast<FieldSpec&>(o); };
  c.Access("Name", [self](rt::Object& o) { return rt::Value(self(o).name); })
      .Access("ValType", [self](rt::Object& o) { return rt::Value(std::string(1, self(o).type)); })
      .Access("Length", [self](rt::Object& o) { return rt::Value(int32_t{self(o).length}); })
      .Access("Decimals", [self](rt::Object& o) { return rt::Value(int32_t{self(o).decimals}); });
}

}  // namespace

RT_DEFINE_CLASS(FieldSpec, rt::Object, "FieldSpec", Describe)

FieldSpec::FieldSpec(rt::Args args) {
  // Arguments left off the end keep the member defaults. An empty type string keeps 'C', and of a
  // longer one just the first character counts, so "Numeric" gives 'N'.
  if (args.size() > 0) name = args[0].AsString();
  if (args.size() > 1 && !args[1].AsString().empty()) type = args[1].AsString()[0];
  if (args.size() > 2) length = args[2].AsLong();
  if (args.size() > 3) decimals = args[3].AsLong();
}

FieldSpec::FieldSpec(const DbfField& field)
    : name(field.name), type(field.type), length(field.length), decimals(field.decimals) {}

}  // namespace rdd
