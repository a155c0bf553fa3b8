/*
 * Gives a report section its data source, its variables and its expression compiler. ImportCfg
 * creates the source by class name and SetDataSource installs it: oDataSource holds the object,
 * while dataSource_ points to the interface used for calls, either the object itself or the
 * wrapper in adapter_. ExpBlk compiles a text against the names of fields and variables; fields
 * and tables are gathered from this section up through its parents, variables from this section
 * down through its children. Init must run once the section is owned by a shared pointer, and
 * Destroy releases the source and the registry ids.
 */
#include "engine/kwBaseSection.h"

#include <new>

#include "core/CfgRecord.h"
#include "core/ErrorReporting.h"
#include "core/KwEval.h"
#include "core/KwState.h"
#include "core/ReportContext.h"
#include "data/ObjectRegistry.h"
#include "engine/DataSourceAdapter.h"
#include "engine/PtrDevice.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MacroCompiler.h"

namespace kw {

namespace {

constexpr int kSectionText = 4104;  // "Section"

// Built on first use and then shared, so the lookups do not construct the symbol again.
const rt::Symbol& AbsNameSym() {
  static const rt::Symbol s("CABSNAME");
  return s;
}

// An object without the access yields an empty text, so callers can ask objects of differing
// classes.
std::string TextOf(const rt::Value& object, const rt::Symbol& access) {
  if (!rt::IsAccess(object, access)) return {};
  return rt::IVarGet(object, access).AsString();
}

// Builds a new array and leaves both inputs unchanged. A null input counts as empty, the items of
// a come first, and duplicates stay.
rt::Array Concat(const rt::Array& a, const rt::Array& b) {
  rt::Array out = rt::Array::New();
  for (const rt::Array* part : {&a, &b})
    if (!part->IsNull())
      for (const rt::Value& v : part->Items()) out.Add(v);
  return out;
}

void Describe(rt::ClassInfo& c) {
  auto self = [](rt::Object& o) -> kwBaseSection& { return static_cast<kwBaseSection&>(o); };
  c.Access("nId", [=](rt::Object& o) { return rt::Value(self(o).nId); })
      .Access("nDSId", [=](rt::Object& o) { return rt::Value(self(o).nDSId); })
      .Access("oDataSource", [=](rt::Object& o) { return self(o).DataSourceValue(); })
      .Access("Fields", [=](rt::Object& o) { return rt::Value(self(o).Fields()); })
      .Access("Tables", [=](rt::Object& o) { return rt::Value(self(o).Tables()); })
      .Access("Variables",
              [=](rt::Object& o) {
                rt::Array out = rt::Array::New();
                for (const auto& v : self(o).VisibleVariables())
                  out.Add(rt::Value(rt::ObjectRef(v)));
                return rt::Value(out);
              })
      .Method("ExpBlk",
              [=](rt::Object& o, rt::Args a) {
                // A call without arguments is treated as one with an empty text.
                return self(o).ExpBlk(a.empty() ? std::string() : a[0].AsString());
              })
      .Method("TableType", [=](rt::Object& o, rt::Args a) {
        return self(o).TableType(a.empty() ? std::string() : a[0].AsString());
      });
}

}  // namespace

// The base class is no section a report file can name: only its subclasses are made by name.
const rt::ClassInfo& kwBaseSection::StaticClass() {
  static const rt::ClassInfo& info =
      rt::DefineClass<kwBaseSection, ReportSection>("kwBaseSection", Describe, rt::Factory());
  return info;
}

// Constructor and destructor are defined here, where DataSourceAdapter is a complete type, as
// deleting the one held by adapter_ requires.
kwBaseSection::kwBaseSection() = default;
kwBaseSection::~kwBaseSection() = default;

void kwBaseSection::Init(ReportContext* report, kwBaseSection* parent) {
  oKwReport = report;
  oParSection = parent;
  oDataSource.reset();
  dataSource_ = nullptr;
  adapter_.reset();
  // shared_from_this needs an existing shared owner, so this cannot be done in the constructor.
  nId = RegisterObject(rt::Value(shared_from_this()));
}

void kwBaseSection::WarnDamaged(const SectionReadArgs& args, const std::string& what) const {
  // Counted from 1 for the message; a section that is not directly in the report's list keeps 0.
  // The second section gives a detail of the form " 2: what (file name)".
  size_t number = 0;
  const auto& list = args.report.aSections;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) number = i + 1;
  std::string detail(" ");
  detail.append(std::to_string(number)).append(": ").append(what);
  detail.append(" (").append(args.file.Name()).append(")");
  rt::ErrorRef error = NewErrorObject(kSectionText, detail);
  error->genCode = rt::EG_READ;
  error->fileName = args.file.Name();
  ShowErrorDialog(error, false);
}

bool kwBaseSection::ImportCfg(const SectionReadArgs& args) {
  const std::string mark = ReadUnit(args.file, 1);
  // "N" is a section without data; anything else there is a damaged file, whose section then
  // prints without its records: said, so that an empty run does not pass for the report.
  if (mark != "Y" && mark != "N")
    WarnDamaged(args, "the report file is damaged here; the section has lost its data source");
  if (mark != "Y") return true;
  SetKwertoState(kDataSourceReadState);
  const std::string name = ReadClassName(args.file);
  const rt::Value self[] = {rt::Value(shared_from_this())};
  // A failure while creating the instance ends in an empty reference. An unknown class and a class
  // of the wrong kind therefore both reach the same fatal error below, which names the class.
  rt::ObjectRef source =
      rt::Sequence([&] { return rt::ClassRegistry::Global().CreateInstance(name, self); },
                   [](const rt::Value&) { return rt::ObjectRef(); });
  if (!dynamic_cast<SectionDataSource*>(source.get()) && !dynamic_cast<kwDataSource*>(source.get()))
    rt::RaiseFatal(NewErrorObject(kDataSourceClassErrorText, name));
  // Installed before its own record is read, because SetDataSource is what sets dataSource_. The
  // type test above ensures that it is not null afterwards.
  SetDataSource(std::move(source));
  dataSource_->ImportCfg(args);
  return true;
}

void kwBaseSection::SetDataSource(rt::ObjectRef source) {
  // Setting the same object again must not close it; it only gets a new registration and, where
  // needed, a new adapter.
  if (dataSource_ && source != oDataSource) dataSource_->Close();
  if (nDSId) UnRegisterObject(nDSId);
  nDSId = 0;
  dataSource_ = nullptr;
  // The adapter points into the old source; drop it before that source may go.
  std::unique_ptr<DataSourceAdapter> oldAdapter = std::move(adapter_);
  // The direct interface is tried first, so a source that offers both kinds is used without an
  // adapter.
  if (auto* own = dynamic_cast<SectionDataSource*>(source.get())) {
    dataSource_ = own;
  } else if (auto* standard = dynamic_cast<kwDataSource*>(source.get())) {
    adapter_ = std::make_unique<DataSourceAdapter>(*standard);
    dataSource_ = adapter_.get();
  }
  // The old adapter goes before the next line releases the reference to the source it points into.
  oldAdapter.reset();
  // A source of neither kind is not kept, so oDataSource and dataSource_ are either both set or
  // both empty. dataSource_ is a plain pointer and relies on oDataSource to keep its target alive.
  oDataSource = dataSource_ ? std::move(source) : rt::ObjectRef();
  if (oDataSource) nDSId = RegisterObject(rt::Value(oDataSource));
}

gui::Window* kwBaseSection::ReportWindow() {
  return oKwReport ? oKwReport->oWindow : nullptr;
}

// Answers FALSE without a report, without a printer, or when the printer is not a PtrDevice.
bool kwBaseSection::Quit() {
  const auto* device = oKwReport ? dynamic_cast<PtrDevice*>(oKwReport->oPrinter.get()) : nullptr;
  return device && device->Quit();
}

uint32_t kwBaseSection::YieldAfter() {
  const int32_t n = oKwReport ? oKwReport->nYieldAfter : ReportContext::kDefaultYield;
  // Zero and negative settings fall back to the default, so the result is a usable step count and
  // a negative number never turns into a huge unsigned one.
  return static_cast<uint32_t>(n > 0 ? n : ReportContext::kDefaultYield);
}

rt::Value kwBaseSection::DataSourceValue() const {
  // Without a source the answer is Nil rather than an object value around a null reference.
  return oDataSource ? rt::Value(oDataSource) : rt::Value();
}

void kwBaseSection::AddVariable(std::shared_ptr<kwVariable> variable) {
  if (!variable) return;
  variable->nVarId = nId;
  // Positions count from 1 and are given before the variable joins the list: the third variable
  // gets 3 and lands in slots_[2].
  variable->nIniPos = static_cast<uint32_t>(aVars.size() + 1);
  aVars.push_back(std::move(variable));
  IndexVariables(aVars.size());
}

// Rebuilds slots_ so that position p is found at index p - 1. Positions outside 1 to limit are
// left out, and the first holder of a position wins: with limit 3 and positions 1, 3, 3, 7 the
// slots are the first variable, null, and the second variable.
void kwBaseSection::IndexVariables(size_t limit) {
  slots_.assign(limit, nullptr);
  for (const auto& v : aVars)
    if (v && v->nIniPos >= 1 && v->nIniPos <= limit && !slots_[v->nIniPos - 1])
      slots_[v->nIniPos - 1] = v;
}

// The data source is called twice, with FALSE before the variables are compiled and TRUE after
// them. The activity code is set again for the second call because the variables' step ran in
// between.
bool kwBaseSection::InitExpressions() {
  if (dataSource_) {
    SetKwertoState(kDataSourceCompileState);
    dataSource_->InitExpressions(*this, false);
  }
  VariablesInitExpressions(aVars, *this);
  if (dataSource_) {
    SetKwertoState(kDataSourceCompileState);
    dataSource_->InitExpressions(*this, true);
  }
  return true;
}

bool kwBaseSection::Connect2Source(gui::Window* owner, const std::string& dataPath,
                                   const std::string& rptPath) {
  // A section without data counts as connected, so a caller does not take it for a failure;
  // PrepareData does the same.
  if (!dataSource_) return true;
  SetKwertoState(kConnectState);
  return dataSource_->Connect2Source(owner, dataPath, rptPath);
}

bool kwBaseSection::PrepareData(bool connect) {
  if (!dataSource_) return true;
  SetKwertoState(kPrepareState);
  return dataSource_->PrepareData(connect);
}

bool kwBaseSection::ExecuteExpressions() {
  if (dataSource_) dataSource_->ExecuteExpressions();
  VariablesExecuteExpressions(aVars);
  return true;
}

bool kwBaseSection::SetTableAttributes(const std::string& table, rt::Args values) {
  // Unlike connecting, this answers FALSE without a source, as there is no table to set anything
  // on.
  return dataSource_ ? dataSource_->SetTableAttributes(table, values) : false;
}

bool kwBaseSection::Destroy() {
  if (destroyed_) return true;
  // Set before the teardown, so a call that comes back here while the source is closing returns at
  // once.
  destroyed_ = true;
  if (dataSource_) dataSource_->Close();
  if (nDSId) UnRegisterObject(nDSId);
  nDSId = 0;
  dataSource_ = nullptr;
  // The adapter is dropped before the source it points into, in the same order as in
  // SetDataSource.
  adapter_.reset();
  oDataSource.reset();
  oKwReport = nullptr;
  aVars.clear();
  slots_.clear();
  if (nId) UnRegisterObject(nId);
  nId = 0;
  return true;
}

// Own fields come before those of the parent, which in turn adds its own parent's: A and B here
// with C above give A, B, C. A null array from the source is replaced by an empty one.
rt::Array kwBaseSection::Fields() const {
  if (dataSource_ && oParSection) return Concat(dataSource_->Fields(), oParSection->Fields());
  if (dataSource_) {
    rt::Array own = dataSource_->Fields();
    return own.IsNull() ? rt::Array::New() : own;
  }
  if (oParSection) return oParSection->Fields();
  return rt::Array::New();
}

rt::Array kwBaseSection::Tables() const {
  if (oParSection)
    return dataSource_ ? Concat(dataSource_->Tables(), oParSection->Tables())
                       : oParSection->Tables();
  if (dataSource_) {
    rt::Array own = dataSource_->Tables();
    return own.IsNull() ? rt::Array::New() : own;
  }
  return rt::Array::New();
}

// Works downwards, unlike Fields and Tables: own variables first, then those of each child section
// with its own children.
std::vector<std::shared_ptr<kwVariable>> kwBaseSection::VisibleVariables() const {
  std::vector<std::shared_ptr<kwVariable>> out = aVars;
  for (const auto& child : aSections) {
    if (!child) continue;
    auto more = child->VisibleVariables();
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

rt::Value kwBaseSection::TableType(const std::string& name) const {
  if (dataSource_) {
    rt::Array tables = dataSource_->Tables();
    if (!tables.IsNull()) {
      for (const rt::Value& t : tables.Items()) {
        // The first table whose name matches exactly decides the answer. A table here hides one of
        // the same name in a parent section, even when its kind yields Nil below.
        if (TextOf(t, AbsNameSym()) != name) continue;
        if (rt::IsInstanceOf(t, "kwRDDTable"))
          return rt::Value(rt::Array::Of({rt::Value(TextOf(t, rt::Symbol("CTABLE"))),
                                          rt::Value(TextOf(t, rt::Symbol("CDRIVER")))}));
        if (rt::IsInstanceOf(t, "kwSQLTable")) {
          // Stays Nil when the table has no query or the query has no connection; each access is
          // tested before it is read.
          rt::Value connection;
          const rt::Symbol query("OSQLQUERY"), conn("OCONNECTION");
          if (rt::IsAccess(t, query)) {
            rt::Value q = rt::IVarGet(t, query);
            if (rt::IsAccess(q, conn)) connection = rt::IVarGet(q, conn);
          }
          return rt::Value(rt::Array::Of({rt::Value(TextOf(t, rt::Symbol("CTABLE"))), connection}));
        }
        return {};
      }
    }
  }
  // Reached when no table here has the name; the search goes on up to the outermost section, which
  // answers Nil.
  return oParSection ? oParSection->TableType(name) : rt::Value();
}

std::vector<ExpressionName> kwBaseSection::FieldNames() const {
  std::vector<ExpressionName> out;
  const rt::Array fields = Fields();
  if (fields.IsNull()) return out;
  static const rt::Symbol macro("MACROEXPRESSION");
  for (const rt::Value& f : fields.Items()) {
    std::string name = TextOf(f, AbsNameSym());
    // A field without a name cannot be referred to in an expression, so it is left out.
    if (!name.empty()) out.push_back({std::move(name), TextOf(f, macro)});
  }
  return out;
}

std::vector<ExpressionName> kwBaseSection::VariableNames() const {
  std::vector<ExpressionName> out;
  for (const auto& v : VisibleVariables())
    if (v && !v->cName.empty()) out.push_back({v->cName, v->MacroExpression()});
  return out;
}

rt::Value kwBaseSection::ExpBlk(const std::string& text) {
  if (IsBlankExpression(text)) return {};
  std::string blockText;
  try {
    // Fields of parent sections and variables of child sections are offered too, since both name
    // lists are gathered that way.
    blockText = ExpressionBlockText(text, FieldNames(), VariableNames());
  } catch (const std::bad_alloc&) {
    ShowErrorDialog(NewErrorObject(4198, ""), true);
    return {};
  }
  // Compiling and the trial run break to this recover point on any error; the depth and the
  // error block are back on every path.
  return rt::Guarded(
      [&]() -> rt::Value {
        rt::Value block(rt::MacroCompile(blockText));
        // The trial run rejects a text that compiles but fails when evaluated, at the price of
        // evaluating it once. CompileBlk raises noTrial_ to skip this.
        if (!noTrial_) EvalObject().Eval(block);
        return block;
      },
      rt::Value(), true);
}

rt::Value kwBaseSection::CompileBlk(const std::string& text) {
  // Through the virtual ExpBlk, so that a section's own way of compiling still applies.
  noTrial_ = true;
  // Lowers the flag on every way out, including an exception; left raised, it would make later
  // ExpBlk calls skip their trial run.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{noTrial_};
  return ExpBlk(text);
}

}  // namespace kw
