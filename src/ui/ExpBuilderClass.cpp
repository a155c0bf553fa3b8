/*
 * Runs the expression builder dialog inside an object's constructor, so code that knows the class
 * by name gets a finished answer just by creating an instance. The positional arguments become an
 * option set and a view of the section, and the modal dialog works on both. Its outcome is then
 * copied into the two fields that the by-name accesses read afterwards.
 */
#include "ui/ExpBuilderClass.h"

#include <memory>

#include "engine/kwBaseSection.h"
#include "ui/ExpBuilderSection.h"
#include "ui/kwExpBuilderDlg.h"

namespace kw {
namespace {

const rt::Value& Arg(rt::Args args, size_t i) {
  return i < args.size() ? args[i] : rt::NilValue();
}

// Anything but a logical, such as NIL, a number or a missing argument, keeps the fallback.
bool Flag(rt::Args args, size_t i, bool fallback) {
  const rt::Value& v = Arg(args, i);
  return v.IsLogical() ? v.AsLogical() : fallback;
}

void Describe(rt::ClassInfo& c) {
  c.Access("RESULT",
           [](rt::Object& self) { return rt::Value(static_cast<kwExpBuilderRun&>(self).result); });
  c.Access("EXPRESSION", [](rt::Object& self) {
    return rt::Value(static_cast<kwExpBuilderRun&>(self).expression);
  });
}

}  // namespace

RT_DEFINE_CLASS(kwExpBuilderRun, rt::Object, "kwExpBuilderDlg", Describe)

kwExpBuilderRun::kwExpBuilderRun(rt::Args args) {
  expression = Arg(args, 3).AsString();
  const rt::Value& sectionValue = Arg(args, 2);
  auto section = sectionValue.IsObject()
                     ? std::dynamic_pointer_cast<kwBaseSection>(sectionValue.AsObject())
                     : nullptr;
  if (!section) return;
  const rt::Value& ownerValue = Arg(args, 0);
  gui::Window* owner =
      ownerValue.IsPointer() ? static_cast<gui::Window*>(ownerValue.AsPointer().ptr) : nullptr;
  ExpBuilderOptions o;
  o.expression = expression;
  o.validate = Flag(args, 4, true);
  o.allowEmpty = Flag(args, 5, false);
  o.typeMask = Arg(args, 6).IsNil() ? rt::Value(std::int32_t{0}) : Arg(args, 6);
  o.allowInvalid = Flag(args, 7, false);
  o.functions = Flag(args, 8, true);
  o.variables = Flag(args, 9, true);
  const rt::Value& source = Arg(args, 10);
  const rt::Symbol absName("cAbsName");
  // An object that does not offer cAbsName is passed over without an error, and fieldSource keeps
  // its default.
  if (source.IsObject() && !source.IsNullObject() && rt::IsAccess(source, absName))
    o.fieldSource = rt::IVarGet(source, absName).AsString();
  // The view stores a plain reference, so the local shared pointer keeps the section alive while
  // the dialog runs.
  kwSectionExpSource view(*section);
  kwExpBuilderDlg dlg(owner, Arg(args, 1).AsString(), view, o);
  result = dlg.GetResult();
  expression = dlg.Expression();
}

void RegisterDialogClasses() {
  kwExpBuilderRun::StaticClass();
}

}  // namespace kw
