/*
 * Keeps the table of runtime classes and binds method calls and property reads and writes to their
 * handlers at run time. ClassRegistry holds one ClassInfo per upper-cased name; a ClassInfo stores
 * its own handlers and reaches inherited ones by walking up the superclass chain. Send, IVarGet
 * and IVarPut go from the receiver to its class, search that chain and run the handler, or raise
 * EG_NOMETHOD when there is none. Superclasses are linked by name and resolved on first need, so a
 * class may be registered before its superclass.
 */
#include "platform/runtime/Object.h"

#include <stdexcept>

#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"

namespace rt {

namespace detail {
void DescribeErrorClass(ClassInfo& info);  // Error.cpp
}

namespace {

// Superclass chains are short; the bound only stops a walk over a chain that a faulty
// registration made circular.
constexpr int kMaxChain = 256;

// An empty name stands for the root class here, which is how Register treats an omitted
// superclass. Find and FindMutable turn empty names away before they get this far.
std::string Key(std::string_view name) {
  std::string key = Upper(name);
  if (key.empty()) key = "OBJECT";
  return key;
}

// Answers null both for a value that is no object and for a null object reference, so callers
// handle the two alike.
const ClassInfo* ClassOf(const Value& v) {
  if (!v.IsObject() || !v.AsObject()) return nullptr;
  return &v.AsObject()->Class();
}

// Builds the error for a name that has no handler. Its argument list starts with the receiver, so
// a failed call with two arguments reports three entries.
Value Missing(std::string_view what, const Value& receiver, Symbol name, Args args) {
  ErrorRef e = MakeError(EG_NOMETHOD, name.Name());
  e->subCodeText = std::string(what);
  e->args = Array::New();
  e->args.Add(receiver);
  for (const Value& a : args) e->args.Add(a);
  return RaiseError(e);
}

}  // namespace

// ---- Object -----------------------------------------------------------------------------------

const ClassInfo& Object::Class() const {
  return StaticClass();
}

// The reference is bound once and stays good because Register refuses to replace the root class.
const ClassInfo& Object::StaticClass() {
  static const ClassInfo& root = *ClassRegistry::Global().Find("OBJECT");
  return root;
}

// ---- ClassInfo --------------------------------------------------------------------------------

ClassInfo::ClassInfo(std::string name, std::string superName, Factory factory)
    : name_(std::move(name)),
      symbol_(name_),
      superName_(std::move(superName)),
      factory_(std::move(factory)) {}

// Only a successful lookup is cached. While the superclass is unregistered this answers null and
// searches again on the next call, so a later registration is picked up.
const ClassInfo* ClassInfo::Super() const {
  if (superName_.empty()) return nullptr;
  if (!superCache_) superCache_ = ClassRegistry::Global().Find(superName_);
  return superCache_;
}

// A class counts as its own kind, and an empty name asks for the root. The chain ends at a
// superclass that is not registered yet, so until then even the test for the root answers false.
bool ClassInfo::IsA(std::string_view className) const {
  Symbol wanted(className.empty() ? std::string_view("OBJECT") : className);
  int steps = 0;
  for (const ClassInfo* c = this; c && steps < kMaxChain; c = c->Super(), ++steps)
    if (c->symbol_ == wanted) return true;
  return false;
}

// Comparing addresses is enough because the registry keeps a single ClassInfo per name and updates
// it in place.
bool ClassInfo::IsA(const ClassInfo& other) const {
  int steps = 0;
  for (const ClassInfo* c = this; c && steps < kMaxChain; c = c->Super(), ++steps)
    if (c == &other) return true;
  return false;
}

// Adding a name again replaces this class's earlier handler. The returned reference allows calls
// to Method, Access and Assign to be chained.
ClassInfo& ClassInfo::Method(std::string_view name, MethodFn fn) {
  methods_[Symbol(name)] = std::move(fn);
  return *this;
}

ClassInfo& ClassInfo::Access(std::string_view name, AccessFn fn) {
  accesses_[Symbol(name)] = std::move(fn);
  return *this;
}

ClassInfo& ClassInfo::Assign(std::string_view name, AssignFn fn) {
  assigns_[Symbol(name)] = std::move(fn);
  return *this;
}

// Searches from the class upward and stops at the first hit, so a subclass's method hides an
// inherited one of the same name. The answer points into the owning class's table and is not a
// copy.
const MethodFn* ClassInfo::FindMethod(Symbol name) const {
  int steps = 0;
  for (const ClassInfo* c = this; c && steps < kMaxChain; c = c->Super(), ++steps) {
    auto it = c->methods_.find(name);
    if (it != c->methods_.end()) return &it->second;
  }
  return nullptr;
}

// Accesses and assigns live in separate tables, so a name can be readable without being writable;
// the search order is that of FindMethod.
const AccessFn* ClassInfo::FindAccess(Symbol name) const {
  int steps = 0;
  for (const ClassInfo* c = this; c && steps < kMaxChain; c = c->Super(), ++steps) {
    auto it = c->accesses_.find(name);
    if (it != c->accesses_.end()) return &it->second;
  }
  return nullptr;
}

const AssignFn* ClassInfo::FindAssign(Symbol name) const {
  int steps = 0;
  for (const ClassInfo* c = this; c && steps < kMaxChain; c = c->Super(), ++steps) {
    auto it = c->assigns_.find(name);
    if (it != c->assigns_.end()) return &it->second;
  }
  return nullptr;
}

// Answers null when the class has no factory or the factory throws anything but a BreakException.
// The break handler has to stand before the catch-all, which would otherwise swallow the break.
ObjectRef ClassInfo::Create(Args args) const {
  if (!factory_) return nullptr;
  try {
    return factory_(args);
  } catch (const BreakException&) {
    throw;  // a runtime break belongs to the caller's recover point
  } catch (...) {
    return nullptr;
  }
}

// ---- ClassRegistry ----------------------------------------------------------------------------

ClassRegistry::ClassRegistry() {
  // Fills the table directly because Register rejects the root name. The empty superclass name is
  // what makes Super() stop here.
  classes_["OBJECT"] = std::make_unique<ClassInfo>(
      "Object", "", [](Args) -> ObjectRef { return std::make_shared<Object>(); });
  auto error = std::make_unique<ClassInfo>(
      "Error", "Object", [](Args) -> ObjectRef { return std::make_shared<Error>(); });
  detail::DescribeErrorClass(*error);
  classes_["ERROR"] = std::move(error);
}

// Built on first use, so registrations made during static initialization work whatever order the
// source files are initialized in.
ClassRegistry& ClassRegistry::Global() {
  static ClassRegistry registry;
  return registry;
}

// Adds a class, or updates an existing one in place. An update changes the superclass and the
// factory but keeps the stored name and the handlers already added. The checks that throw come
// before any change, so a refused call leaves the table as it was.
ClassInfo& ClassRegistry::Register(std::string_view name, std::string_view superName,
                                   Factory factory) {
  std::string key = Key(name);
  std::string superKey = Key(superName);
  if (key == "OBJECT") throw std::invalid_argument("the root class cannot be registered again");
  // A superclass chain that leads back to the class would make every lookup circular.
  for (const ClassInfo* c = Find(superKey); c; c = c->Super())
    if (c->NameSymbol().Name() == key)
      throw std::invalid_argument("class " + key + " cannot inherit from itself");

  // A registered superclass lends its own spelling of the name; an unregistered one is kept as the
  // caller wrote it, for Super() to resolve later.
  const ClassInfo* superInfo = Find(superKey);
  std::string superText = superInfo ? superInfo->Name() : std::string(superName);
  if (superText.empty()) superText = "Object";
  auto it = classes_.find(key);
  if (it == classes_.end()) {
    it = classes_
             .emplace(key, std::make_unique<ClassInfo>(std::string(name), std::move(superText),
                                                       std::move(factory)))
             .first;
  } else {
    ClassInfo& info = *it->second;
    info.superName_ = std::move(superText);
    // Without this reset Super() would go on answering the previous superclass.
    info.superCache_ = nullptr;
    info.factory_ = std::move(factory);
  }
  // Subclasses cache their superclass pointer; a replaced entry keeps its address, so the caches
  // stay valid.
  return *it->second;
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
  if (name.empty()) return nullptr;
  auto it = classes_.find(Key(name));
  return it == classes_.end() ? nullptr : it->second.get();
}

ClassInfo* ClassRegistry::FindMutable(std::string_view name) {
  if (name.empty()) return nullptr;
  auto it = classes_.find(Key(name));
  return it == classes_.end() ? nullptr : it->second.get();
}

// Null can mean an unknown class, a class without a factory or a factory that failed; the caller
// cannot tell which.
ObjectRef ClassRegistry::CreateInstance(std::string_view name, Args args) const {
  const ClassInfo* info = Find(name);
  return info ? info->Create(args) : nullptr;
}

// ---- Late binding -----------------------------------------------------------------------------

bool IsInstanceOf(const Value& v, std::string_view className) {
  const ClassInfo* c = ClassOf(v);
  return c && c->IsA(className);
}

bool IsInstanceOf(const Object& obj, std::string_view className) {
  return obj.Class().IsA(className);
}

// Uses the same search as Send, so true means that Send will find a handler, inherited ones
// included.
bool IsMethod(const Value& v, Symbol name) {
  const ClassInfo* c = ClassOf(v);
  return c && c->FindMethod(name);
}

bool IsAccess(const Value& v, Symbol name) {
  const ClassInfo* c = ClassOf(v);
  return c && c->FindAccess(name);
}

bool IsAssign(const Value& v, Symbol name) {
  const ClassInfo* c = ClassOf(v);
  return c && c->FindAssign(name);
}

// A receiver without a class leaves fn null and takes the same error path as an unknown name, so
// past that check the object is known to exist.
Value Send(const Value& receiver, Symbol name, Args args) {
  const ClassInfo* c = ClassOf(receiver);
  const MethodFn* fn = c ? c->FindMethod(name) : nullptr;
  if (!fn) return Missing("No exported method", receiver, name, args);
  // Hold the receiver while the method runs, in case the method drops the last other reference.
  ObjectRef self = receiver.AsObject();
  return (*fn)(*self, args);
}

Value IVarGet(const Value& receiver, Symbol name) {
  const ClassInfo* c = ClassOf(receiver);
  const AccessFn* fn = c ? c->FindAccess(name) : nullptr;
  if (!fn) return Missing("No exported access", receiver, name, {});
  // Keeps the object alive during the handler, as in Send.
  ObjectRef self = receiver.AsObject();
  return (*fn)(*self);
}

Value IVarPut(const Value& receiver, Symbol name, const Value& value) {
  const ClassInfo* c = ClassOf(receiver);
  const AssignFn* fn = c ? c->FindAssign(name) : nullptr;
  // Wraps the single value as a one-element argument list, so the error reports the receiver
  // followed by the value.
  if (!fn) return Missing("No exported assign", receiver, name, Args(&value, 1));
  ObjectRef self = receiver.AsObject();
  (*fn)(*self, value);
  // The result is the value passed in, whatever the handler did with it.
  return value;
}

}  // namespace rt
