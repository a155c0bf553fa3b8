// The runtime class "RTF": the loaders, the accesses and the release reached by name, for hosts
// that hold the object as a runtime value. Layout goes through RTF::DrawText from C++.
#include "objects/RTF.h"
#include "objects/detail/RtfTables.h"

namespace kw {
namespace {

// Registers what a host can reach by name. The calls that answer pointers into the model and
// DrawText are not among them. Reading NextChar outside a parse sets the error code to 7, so a
// host has to read Error first. The small helpers are captured by copy, so the handlers do not
// depend on locals of this function.
void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> RTF& { return static_cast<RTF&>(o); };
  // A missing argument reads as NIL, so handlers need no check of the argument count.
  auto arg = [](rt::Args a, size_t i) -> const rt::Value& {
    return i < a.size() ? a[i] : rt::NilValue();
  };
  c.Method("LoadRTFFromDynaString",
           [self, arg](rt::Object& o, rt::Args a) {
             const rt::Value& text = arg(a, 0);
             // The type test comes first: a value that is not a string answers false and leaves
             // the loaded model as it was.
             return rt::Value(text.IsString() && self(o).LoadRTFFromDynaString(text.AsString()));
           })
      .Method("LoadRTFFromField",
              [self, arg](rt::Object& o, rt::Args a) {
                // Without a second argument the area is NIL, which means the selected one; without
                // a first, no field resolves and the answer is false.
                return rt::Value(self(o).LoadRTFFromField(arg(a, 0), arg(a, 1)));
              })
      .Method("LoadRTFFromFile",
              [self, arg](rt::Object& o, rt::Args a) {
                const rt::Value& file = arg(a, 0);
                return rt::Value(file.IsString() && self(o).LoadRTFFromFile(file.AsString()));
              })
      .Method("Destroy",
              [self](rt::Object& o, rt::Args) {
                self(o).Destroy();
                return rt::Value();
              })
      .Method("Axit",
              [self](rt::Object& o, rt::Args) {
                self(o).Axit();
                return rt::Value();
              })
      .Access("IsValid", [self](rt::Object& o) { return rt::Value(self(o).IsValid()); })
      .Access("Error", [self](rt::Object& o) { return rt::Value(self(o).Error()); })
      .Access("NextChar", [self](rt::Object& o) { return rt::Value(self(o).NextChar()); })
      .Access("TextBufferLength",
              [self](rt::Object& o) { return rt::Value(self(o).TextBufferLength()); })
      .Access("LastPrintedChar",
              [self](rt::Object& o) { return rt::Value(self(o).LastPrintedChar()); })
      .Access("LastPrintedRow",
              [self](rt::Object& o) { return rt::Value(self(o).LastPrintedRow()); });
}

}  // namespace

RT_DEFINE_CLASS(RTF, rt::Object, "RTF", Describe)

void InitRTFTables() {
  // The tables come before the class, so they exist by the time an object can be created by name.
  BuildRtfTables();
  (void)RTF::StaticClass();
}

}  // namespace kw
