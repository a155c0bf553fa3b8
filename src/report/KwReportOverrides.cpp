// The host's run-time overrides: each picks a section by number and forwards to the section's
// operation of the same name. Sections are reached by name only, so the core does not depend on
// the engine's section classes; a section that lacks an operation gets the default answer.
#include <array>
#include <limits>

#include "report/KwReport.h"

namespace kw {

namespace {

// Gives the host one set of calls for changing a report's sections at run time: filters, seek and
// while conditions, sort order, variables, paper and margins. DescribeHostOverrides registers the
// calls; each lambda unpacks its arguments and enters a typed KwReport method. Most of these
// methods go through GetSection, which turns a number into an entry of aSections, and then
// SectionCall or SectionGet, which ask the runtime whether the section has the member before using
// it. Paper and margin setters write section fields instead, and SetTableAttributes offers its
// arguments to the sections in turn.
constexpr const char* kTitleSectionClass = "kwTitleSection";

// Lets the host leave out trailing arguments: an index past the end yields a default rt::Value
// instead of an out-of-range read. The index counts from 0, while section numbers and the
// runtime's arrays count from 1.
rt::Value Arg(rt::Args a, size_t i) {
  return i < a.size() ? a[i] : rt::Value();
}

// Tests the type before converting, so a missing section, a missing member and a non-string answer
// all come out as an empty string.
std::string Text(const rt::Value& v) {
  return v.IsString() ? v.AsString() : std::string();
}

// Strict on type: only a logical TRUE counts. A number such as 1, or the default value SectionCall
// gives when nothing could be called, is false.
bool Logical(const rt::Value& v) {
  return v.IsLogical() && v.AsLogical();
}

// NIL takes the default TRUE of the expression builder's options.
rt::Value OptionOrTrue(const rt::Value& v) {
  // An explicit FALSE, like any other value that is not NIL, passes through unchanged.
  return v.IsNil() ? rt::Value(true) : v;
}

// Makes the section receive a whole number whatever numeric form the host passed. There is no type
// test here, so the conversion of other types is left to AsLong.
rt::Value Whole32(const rt::Value& v) {
  return rt::Value(v.AsLong());
}

}  // namespace

// Returns a borrowed pointer, or nullptr when no section fits; callers must test it. NIL and 0
// both ask for the default section, and a value that is neither NIL nor a number finds nothing.
// The number stays a double until its range is known, because converting a negative or huge double
// to size_t would be undefined.
ReportSection* KwReport::GetSection(const rt::Value& nSection) const {
  if (!nSection.IsNil() && !nSection.IsNumber()) return nullptr;
  const double n = nSection.IsNil() ? 0 : nSection.AsDouble();
  size_t index = 0;
  if (n == 0) {
    // The default is the first section after a leading title section. With {title, detail} 0 gives
    // section 2; with {detail, summary} it gives section 1. An explicit 1 still reaches the title
    // section.
    index = !aSections.empty() && aSections.front() &&
                    aSections.front()->Class().IsA(kTitleSectionClass)
                ? 2
                : 1;
  } else if (n >= 1 && n <= static_cast<double>(aSections.size())) {
    // The fraction is cut off: with three sections 2.7 gives 2. By then 0.5, 3.2 and NaN have
    // failed the range test and given nullptr.
    index = static_cast<size_t>(n);
  } else {
    return nullptr;
  }
  // The check matters for the default choice, which has not been compared with the list size: an
  // empty list gives index 1, and a lone title section gives index 2, both past the end. An empty
  // entry in the list also comes back as nullptr.
  return index <= aSections.size() ? aSections[index - 1].get() : nullptr;
}

// Common route for operations that take arguments. With no section or no such method it returns a
// default value, which Text reads as an empty string and Logical as false, so the typed callers
// need no checks of their own.
rt::Value KwReport::SectionCall(const rt::Value& nSection, const char* method,
                                rt::Args args) const {
  ReportSection* section = GetSection(nSection);
  if (!section) return {};
  // The handle shares ownership with the list, so the section stays alive until the call has
  // returned.
  const rt::Value self(section->shared_from_this());
  const rt::Symbol name(method);
  if (!rt::IsMethod(self, name)) return {};
  return rt::Send(self, name, args);
}

// Counterpart of SectionCall for values the section exposes as an access rather than a method. It
// therefore tests IsAccess and reads with IVarGet; a name registered only as a method would give
// the default value here.
rt::Value KwReport::SectionGet(const rt::Value& nSection, const char* access) const {
  ReportSection* section = GetSection(nSection);
  if (!section) return {};
  const rt::Value self(section->shared_from_this());
  const rt::Symbol name(access);
  if (!rt::IsAccess(self, name)) return {};
  return rt::IVarGet(self, name);
}

// The expression getters read an access of the section, while their setters send a method. An
// empty result can mean an empty expression or that no section answered.
std::string KwReport::GetFilterExpression(const rt::Value& nSection) const {
  return Text(SectionGet(nSection, "FilterExpression"));
}
// True only if the section was found, has the method and itself answered logical TRUE. The other
// setters that go through SectionCall and Logical keep the same rule.
bool KwReport::SetFilterExpression(const std::string& filter, const rt::Value& nSection) {
  const rt::Value args[] = {rt::Value(filter)};
  return Logical(SectionCall(nSection, "SetFilterExpression", args));
}
std::string KwReport::GetSeekExpression(const rt::Value& nSection) const {
  return Text(SectionGet(nSection, "SeekExpression"));
}
bool KwReport::SetSeekExpression(const std::string& seek, const rt::Value& nSection) {
  const rt::Value args[] = {rt::Value(seek)};
  return Logical(SectionCall(nSection, "SetSeekExpression", args));
}
std::string KwReport::GetWhileExpression(const rt::Value& nSection) const {
  return Text(SectionGet(nSection, "WhileExpression"));
}
bool KwReport::SetWhileExpression(const std::string& cond, const rt::Value& nSection) {
  const rt::Value args[] = {rt::Value(cond)};
  return Logical(SectionCall(nSection, "SetWhileExpression", args));
}
int32_t KwReport::GetStartRec(const rt::Value& nSection) const {
  // The section's name for this is StartRecord, not the host's StartRec, so both this access and
  // the SetStartRecord method below must keep the longer spelling. Without a numeric answer the
  // result is 0.
  const rt::Value v = SectionGet(nSection, "StartRecord");
  return v.IsNumber() ? v.AsLong() : 0;
}
bool KwReport::SetStartRec(const rt::Value& record, const rt::Value& nSection) {
  const rt::Value args[] = {Whole32(record)};
  return Logical(SectionCall(nSection, "SetStartRecord", args));
}
bool KwReport::SetIndex(const std::string& indexFile, const std::string& tag,
                        const rt::Value& nSection) {
  const rt::Value args[] = {rt::Value(indexFile), rt::Value(tag)};
  return Logical(SectionCall(nSection, "SetIndex", args));
}
bool KwReport::SetSortOrder(const std::string& sortOrder, const rt::Value& unique,
                            const rt::Value& nSection) {
  // Logical settles the flag before it is sent, so an omitted or non-logical unique reaches the
  // section as FALSE.
  const rt::Value args[] = {rt::Value(sortOrder), rt::Value(Logical(unique))};
  return Logical(SectionCall(nSection, "SetSortOrder", args));
}
std::string KwReport::GetSortOrderText(const rt::Value& nSection) const {
  return Text(SectionGet(nSection, "SortOrderText"));
}
bool KwReport::GetSortOrderUnique(const rt::Value& nSection) const {
  return Logical(SectionGet(nSection, "SortOrderUnique"));
}
int32_t KwReport::GetVariableCount(const rt::Value& nSection) const {
  const rt::Value v = SectionGet(nSection, "VariableCount");
  return v.IsNumber() ? v.AsLong() : 0;
}
// Here the section comes first and the index second, the reverse of the other calls, which take
// the section last.
std::string KwReport::GetVariableName(const rt::Value& nSection, const rt::Value& nIndex) const {
  const rt::Value args[] = {Whole32(nIndex)};
  return Text(SectionCall(nSection, "GetVariableName", args));
}
// Hands back the section's answer untouched, since a variable may hold any type; a default value
// results when no section or method is found.
rt::Value KwReport::GetVariableValue(const std::string& name, const rt::Value& nSection) const {
  const rt::Value args[] = {rt::Value(name)};
  return SectionCall(nSection, "GetVariableValue", args);
}
bool KwReport::SetVariableValue(const std::string& name, const rt::Value& value,
                                const rt::Value& nSection) {
  const rt::Value args[] = {rt::Value(name), value};
  return Logical(SectionCall(nSection, "SetVariableValue", args));
}
std::string KwReport::GetVarInitExpression(const std::string& name,
                                           const rt::Value& nSection) const {
  const rt::Value args[] = {rt::Value(name)};
  return Text(SectionCall(nSection, "GetVarInitExpression", args));
}
bool KwReport::SetVarInitExpression(const std::string& name, const rt::Value& expression,
                                    const rt::Value& nSection) {
  // The expression goes on as the host gave it, without the Text conversion, so the section sees
  // its original type.
  const rt::Value args[] = {rt::Value(name), expression};
  return Logical(SectionCall(nSection, "SetVarInitExpression", args));
}
std::string KwReport::GetVarUpdateExpression(const std::string& name,
                                             const rt::Value& nSection) const {
  const rt::Value args[] = {rt::Value(name)};
  return Text(SectionCall(nSection, "GetVarUpdateExpression", args));
}
bool KwReport::SetVarUpdateExpression(const std::string& name, const rt::Value& expression,
                                      const rt::Value& nSection) {
  const rt::Value args[] = {rt::Value(name), expression};
  return Logical(SectionCall(nSection, "SetVarUpdateExpression", args));
}

// Writes one paper field by name. On success it returns the value that was written, converted by
// the caller; if the section is missing or has no such assign, it returns FALSE and nothing is
// written.
rt::Value KwReport::SetPaperField(const rt::Value& nSection, const char* field,
                                  const rt::Value& value) {
  ReportSection* section = GetSection(nSection);
  const rt::Symbol name(field);
  if (!section) return rt::Value(false);
  const rt::Value self(section->shared_from_this());
  if (!rt::IsAssign(self, name)) return rt::Value(false);
  rt::IVarPut(self, name, value);
  return value;
}

// Replaces one of the four margins, where which counts from 1 in the order top, left, bottom,
// right. CopyPaperToDevice reads aMargins in the same order, so the two must change together.
rt::Value KwReport::SetMargin(const rt::Value& nSection, size_t which, const rt::Value& inches) {
  ReportSection* section = GetSection(nSection);
  if (!section) return rt::Value(false);
  const rt::Value self(section->shared_from_this());
  const rt::Symbol name("aMargins");
  // Both rights are needed because the three other margins have to be read before the whole array
  // is written back.
  if (!rt::IsAccess(self, name) || !rt::IsAssign(self, name)) return rt::Value(false);
  const rt::Value margins = rt::IVarGet(self, name);
  // A shorter array could not supply the margins that are to stay, so it is refused before
  // anything is written.
  if (!margins.IsArray() || margins.AsArray().Len() < 4) return rt::Value(false);
  const rt::Value value(inches.AsDouble());
  rt::Array changed = rt::Array::New();
  // Builds a new array of exactly four entries. With {1, 0.5, 1, 0.5}, which 2 and 0.75 inches,
  // the result is {1, 0.75, 1, 0.5}; entries beyond the fourth are not carried over.
  for (size_t i = 1; i <= 4; ++i) changed.Add(i == which ? value : margins.AsArray().At(i));
  // Assigning the whole array sends the change through the section's own assign, which altering an
  // element of the fetched array would bypass.
  rt::IVarPut(self, name, rt::Value(changed));
  return value;
}

rt::Value KwReport::SetLandscape(const rt::Value& landscape, const rt::Value& nSection) {
  return SetPaperField(nSection, "lLandscape", rt::Value(Logical(landscape)));
}
rt::Value KwReport::SetPaperSize(const rt::Value& size, const rt::Value& nSection) {
  return SetPaperField(nSection, "nPaperSize", Whole32(size));
}
rt::Value KwReport::SetPaperBin(const rt::Value& bin, const rt::Value& nSection) {
  return SetPaperField(nSection, "nPaperBin", Whole32(bin));
}
rt::Value KwReport::SetPaperLength(const rt::Value& inches, const rt::Value& nSection) {
  return SetPaperField(nSection, "nPaperLength", rt::Value(inches.AsDouble()));
}
rt::Value KwReport::SetPaperWidth(const rt::Value& inches, const rt::Value& nSection) {
  return SetPaperField(nSection, "nPaperWidth", rt::Value(inches.AsDouble()));
}
rt::Value KwReport::SetTopMargin(const rt::Value& inches, const rt::Value& nSection) {
  return SetMargin(nSection, 1, inches);
}
rt::Value KwReport::SetLeftMargin(const rt::Value& inches, const rt::Value& nSection) {
  return SetMargin(nSection, 2, inches);
}
rt::Value KwReport::SetBottomMargin(const rt::Value& inches, const rt::Value& nSection) {
  return SetMargin(nSection, 3, inches);
}
rt::Value KwReport::SetRightMargin(const rt::Value& inches, const rt::Value& nSection) {
  return SetMargin(nSection, 4, inches);
}

// Takes no section number: the sections are asked in list order, and the first to answer logical
// TRUE ends the search, so later ones are not asked. The result is false when none accepts.
bool KwReport::SetTableAttributes(const std::string& tableName, const rt::Value& driver,
                                  const rt::Value& table, const rt::Value& indexFile,
                                  const rt::Value& indexTag) {
  const rt::Value args[] = {rt::Value(tableName), driver, table, indexFile, indexTag};
  const rt::Symbol name("SetTableAttributes");
  // A copy: a section's operation may not change the list, but the loop must not depend on it.
  const std::vector<SectionRef> sections = aSections;
  for (const SectionRef& s : sections) {
    if (!s) continue;
    const rt::Value self{rt::ObjectRef(s)};
    // A section without the operation is passed over, and an answer that is not logical TRUE lets
    // the search go on.
    if (rt::IsMethod(self, name) && Logical(rt::Send(self, name, args))) return true;
  }
  return false;
}

// Opens the builder of the chosen section and returns its answer. The five options from allowEmpty
// to validate are filled in first; owner, title and expression go through as given.
rt::Value KwReport::ExpressionBuilder(const rt::Value& owner, const rt::Value& title,
                                      const rt::Value& expression, const rt::Value& allowEmpty,
                                      const rt::Value& logical, const rt::Value& functions,
                                      const rt::Value& variables, const rt::Value& validate,
                                      const rt::Value& nSection) {
  const rt::Value args[] = {owner,
                            title,
                            expression,
                            OptionOrTrue(allowEmpty),
                            OptionOrTrue(logical),
                            OptionOrTrue(functions),
                            OptionOrTrue(variables),
                            OptionOrTrue(validate)};
  ReportSection* section = GetSection(nSection);
  // Tested here as well as in SectionCall, because the fallback differs: the caller must get its
  // own expression back, not the default value, or a section without a builder would wipe the text
  // being edited.
  if (!section ||
      !rt::IsMethod(rt::Value(section->shared_from_this()), rt::Symbol("ExpressionBuilder")))
    return expression;
  return SectionCall(nSection, "ExpressionBuilder", args);
}

// Registers the host's names. The Access and Assign forms pass no section and rely on the declared
// default argument, while the Get and Set methods accept one. An Assign also drops the setter's
// logical result, so a host that must know whether the section accepted a change has to call the
// method form.
void DescribeHostOverrides(rt::ClassInfo& c) {
  // The cast is unchecked, so these entries may only be registered for a class whose objects are
  // KwReport. Both helper lambdas are captured by copy because the registered handlers run after
  // this function has returned.
  auto self = [](rt::Object& o) -> KwReport& { return static_cast<KwReport&>(o); };
  auto text = [](rt::Args a, size_t i) { return Text(Arg(a, i)); };
  c.Method("_GetSection",
           [=](rt::Object& o, rt::Args a) {
             ReportSection* s = self(o).GetSection(Arg(a, 0));
             // A number that fits no section gives the host a null object, not the plain default
             // value the other calls return.
             return s ? rt::Value(s->shared_from_this()) : rt::Value::NullObject();
           })
      .Access("FilterExpression",
              [=](rt::Object& o) { return rt::Value(self(o).GetFilterExpression()); })
      .Assign("FilterExpression",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetFilterExpression(Text(v)); })
      .Access("SeekExpression",
              [=](rt::Object& o) { return rt::Value(self(o).GetSeekExpression()); })
      .Assign("SeekExpression",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetSeekExpression(Text(v)); })
      .Access("WhileExpression",
              [=](rt::Object& o) { return rt::Value(self(o).GetWhileExpression()); })
      .Assign("WhileExpression",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetWhileExpression(Text(v)); })
      .Access("StartRec", [=](rt::Object& o) { return rt::Value(self(o).GetStartRec()); })
      .Assign("StartRec", [=](rt::Object& o, const rt::Value& v) { self(o).SetStartRec(v); })
      .Method("GetFilterExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetFilterExpression(Arg(a, 0)));
              })
      .Method("SetFilterExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetFilterExpression(text(a, 0), Arg(a, 1)));
              })
      .Method("GetSeekExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetSeekExpression(Arg(a, 0)));
              })
      .Method("SetSeekExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetSeekExpression(text(a, 0), Arg(a, 1)));
              })
      .Method("GetWhileExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetWhileExpression(Arg(a, 0)));
              })
      .Method("SetWhileExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetWhileExpression(text(a, 0), Arg(a, 1)));
              })
      .Method("GetStartRec",
              [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).GetStartRec(Arg(a, 0))); })
      .Method("SetStartRec",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetStartRec(Arg(a, 0), Arg(a, 1)));
              })
      .Method("SetIndex",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetIndex(text(a, 0), text(a, 1), Arg(a, 2)));
              })
      .Method("SetSortOrder",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetSortOrder(text(a, 0), Arg(a, 1), Arg(a, 2)));
              })
      .Method(
          "GetSortOrderText",
          [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).GetSortOrderText(Arg(a, 0))); })
      .Method("GetSortOrderUnique",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetSortOrderUnique(Arg(a, 0)));
              })
      .Method(
          "GetVariableCount",
          [=](rt::Object& o, rt::Args a) { return rt::Value(self(o).GetVariableCount(Arg(a, 0))); })
      .Method("GetVariableName",
              [=](rt::Object& o, rt::Args a) {
                // Keeps the host order of section first, index second, to match GetVariableName.
                return rt::Value(self(o).GetVariableName(Arg(a, 0), Arg(a, 1)));
              })
      .Method("GetVariableValue",
              [=](rt::Object& o, rt::Args a) {
                return self(o).GetVariableValue(text(a, 0), Arg(a, 1));
              })
      .Method("SetVariableValue",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetVariableValue(text(a, 0), Arg(a, 1), Arg(a, 2)));
              })
      .Method("GetVarInitExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetVarInitExpression(text(a, 0), Arg(a, 1)));
              })
      .Method("SetVarInitExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetVarInitExpression(text(a, 0), Arg(a, 1), Arg(a, 2)));
              })
      .Method("GetVarUpdateExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).GetVarUpdateExpression(text(a, 0), Arg(a, 1)));
              })
      .Method("SetVarUpdateExpression",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetVarUpdateExpression(text(a, 0), Arg(a, 1), Arg(a, 2)));
              })
      .Method("SetLandscape",
              [=](rt::Object& o, rt::Args a) { return self(o).SetLandscape(Arg(a, 0), Arg(a, 1)); })
      .Method("SetPaperSize",
              [=](rt::Object& o, rt::Args a) { return self(o).SetPaperSize(Arg(a, 0), Arg(a, 1)); })
      .Method("SetPaperBin",
              [=](rt::Object& o, rt::Args a) { return self(o).SetPaperBin(Arg(a, 0), Arg(a, 1)); })
      .Method(
          "SetPaperLength",
          [=](rt::Object& o, rt::Args a) { return self(o).SetPaperLength(Arg(a, 0), Arg(a, 1)); })
      .Method(
          "SetPaperWidth",
          [=](rt::Object& o, rt::Args a) { return self(o).SetPaperWidth(Arg(a, 0), Arg(a, 1)); })
      .Method("SetTopMargin",
              [=](rt::Object& o, rt::Args a) { return self(o).SetTopMargin(Arg(a, 0), Arg(a, 1)); })
      .Method(
          "SetLeftMargin",
          [=](rt::Object& o, rt::Args a) { return self(o).SetLeftMargin(Arg(a, 0), Arg(a, 1)); })
      .Method(
          "SetBottomMargin",
          [=](rt::Object& o, rt::Args a) { return self(o).SetBottomMargin(Arg(a, 0), Arg(a, 1)); })
      .Method(
          "SetRightMargin",
          [=](rt::Object& o, rt::Args a) { return self(o).SetRightMargin(Arg(a, 0), Arg(a, 1)); })
      .Method("SetTableAttributes",
              [=](rt::Object& o, rt::Args a) {
                return rt::Value(self(o).SetTableAttributes(text(a, 0), Arg(a, 1), Arg(a, 2),
                                                            Arg(a, 3), Arg(a, 4)));
              })
      .Method("ExpressionBuilder",
              [=](rt::Object& o, rt::Args a) {
                // The section is the ninth argument, so a host that names one must also fill the
                // places of the options before it; NIL there still means TRUE.
                return self(o).ExpressionBuilder(Arg(a, 0), Arg(a, 1), Arg(a, 2), Arg(a, 3),
                                                 Arg(a, 4), Arg(a, 5), Arg(a, 6), Arg(a, 7),
                                                 Arg(a, 8));
              })
      .Access("Support1ofN", [=](rt::Object& o) { return rt::Value(self(o).Support1ofN()); })
      .Assign("Support1ofN",
              [=](rt::Object& o, const rt::Value& v) { self(o).SetSupport1ofN(Logical(v)); });
}

}  // namespace kw
