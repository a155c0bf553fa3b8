// The object model: classes registered by name with their superclass, instances created from a
// class name held as text, and methods, accesses and assigns reached by name (late binding).
// C++ classes that know each other call plain virtual functions; the by-name tables serve
// callers that only hold a name (report files, owner callbacks, host subclasses).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Value.h"

namespace rt {

class ClassInfo;

// The root of every runtime object. An object is always owned by a shared_ptr (ObjectRef), so a
// method can hand itself out with shared_from_this().
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  // The class the object belongs to; the root class "OBJECT" unless a subclass overrides it.
  virtual const ClassInfo& Class() const;
  // The root class.
  static const ClassInfo& StaticClass();
};

// A method gets the receiver and the call's arguments and answers the result.
using MethodFn = std::function<Value(Object& self, Args args)>;
using AccessFn = std::function<Value(Object& self)>;
using AssignFn = std::function<void(Object& self, const Value& value)>;
// Creates an instance from constructor arguments; answers null when it cannot.
using Factory = std::function<ObjectRef(Args args)>;

class ClassInfo {
 public:
  ClassInfo(std::string name, std::string superName, Factory factory);
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  // The name as registered (original case), and its symbol (upper case).
  const std::string& Name() const { return name_; }
  Symbol NameSymbol() const { return symbol_; }
  // The superclass, looked up by name in the global registry; nullptr for the root or when the
  // superclass is not registered (yet).
  const ClassInfo* Super() const;
  const std::string& SuperName() const { return superName_; }
  // True when this class is the named class or inherits from it (case-insensitive).
  bool IsA(std::string_view className) const;
  bool IsA(const ClassInfo& other) const;

  // Adds or replaces a method / access / assign under the name (case-insensitive). Answers *this
  // so definitions can be chained.
  ClassInfo& Method(std::string_view name, MethodFn fn);
  ClassInfo& Access(std::string_view name, AccessFn fn);
  ClassInfo& Assign(std::string_view name, AssignFn fn);
  // The entry of this class or of the nearest superclass that has one; nullptr when none does.
  const MethodFn* FindMethod(Symbol name) const;
  const AccessFn* FindAccess(Symbol name) const;
  const AssignFn* FindAssign(Symbol name) const;

  // Replaces the factory.
  void SetFactory(Factory factory) { factory_ = std::move(factory); }
  // Creates an instance; answers null when the class has no factory or the factory fails
  // (answers null or throws a C++ exception). A runtime break passes through.
  ObjectRef Create(Args args) const;

 private:
  struct SymbolHash {
    size_t operator()(const Symbol& s) const noexcept {
      return std::hash<const void*>()(&s.Name());
    }
  };
  friend class ClassRegistry;
  template <class Fn>
  using Table = std::unordered_map<Symbol, Fn, SymbolHash>;

  std::string name_;
  Symbol symbol_;
  std::string superName_;
  Factory factory_;
  Table<MethodFn> methods_;
  Table<AccessFn> accesses_;
  Table<AssignFn> assigns_;
  mutable const ClassInfo* superCache_ = nullptr;
};

class ClassRegistry {
 public:
  // The process-wide registry. The root class "OBJECT" is always registered.
  static ClassRegistry& Global();

  // Registers a class under a name (case-insensitive) with the superclass's name ("" or "OBJECT"
  // for a root class). Registering a name again replaces its superclass and factory and keeps
  // its tables. Answers the class so methods can be added; the reference stays valid. Throws
  // std::invalid_argument for "OBJECT" itself and for a superclass chain leading back to the class.
  // Registration belongs to start-up: the registry is not locked against concurrent changes.
  ClassInfo& Register(std::string_view name, std::string_view superName, Factory factory);
  // The class of that name (case-insensitive), or nullptr; an empty name finds nothing.
  const ClassInfo* Find(std::string_view name) const;
  // The same, for adding methods to a class registered elsewhere.
  ClassInfo* FindMutable(std::string_view name);
  // Creates an instance of the named class. An unknown name, or a class that has no factory or
  // whose factory fails, answers null (never an error for an unknown name).
  ObjectRef CreateInstance(std::string_view name, Args args = {}) const;

 private:
  ClassRegistry();
  std::unordered_map<std::string, std::unique_ptr<ClassInfo>> classes_;  // key: upper-case name
};

// True when the value is an object of the named class or of one of its subclasses.
bool IsInstanceOf(const Value& v, std::string_view className);
bool IsInstanceOf(const Object& obj, std::string_view className);

// Whether the object's class (or a superclass) has the method / access / assign. Non-objects and
// the null object answer false.
bool IsMethod(const Value& v, Symbol name);
bool IsAccess(const Value& v, Symbol name);
bool IsAssign(const Value& v, Symbol name);

// Calls the named method. A receiver that is not an object, or lacks the method, raises an
// EG_NOMETHOD error (operation = the name); the error handler's answer is then the result.
Value Send(const Value& receiver, Symbol name, Args args = {});
// Reads the named access; raises EG_NOMETHOD ("No exported access") when missing, answering the
// handler's value.
Value IVarGet(const Value& receiver, Symbol name);
// Calls the named assign and answers the value assigned; raises EG_NOMETHOD ("No exported
// assign") when missing.
Value IVarPut(const Value& receiver, Symbol name, const Value& value);

namespace detail {
template <class T>
Factory DefaultFactory() {
  if constexpr (std::is_constructible_v<T, Args>)
    return [](Args args) -> ObjectRef { return std::make_shared<T>(args); };
  else if constexpr (std::is_default_constructible_v<T>)
    return [](Args) -> ObjectRef { return std::make_shared<T>(); };
  else
    return {};
}
}  // namespace detail

// Registers C++ class T under a name, with the C++ class Super (a registered class, registered
// first when needed) as its superclass. The factory defaults to T(Args) or T() when T has such a
// constructor. `describe` adds the by-name methods, accesses and assigns. Answers the class.
template <class T, class Super = Object>
ClassInfo& DefineClass(std::string_view name, const std::function<void(ClassInfo&)>& describe = {},
                       Factory factory = detail::DefaultFactory<T>()) {
  static_assert(std::is_base_of_v<Super, T>, "T must derive from Super");
  const ClassInfo& super = Super::StaticClass();
  ClassInfo& info = ClassRegistry::Global().Register(name, super.Name(), std::move(factory));
  if (describe) describe(info);
  return info;
}

}  // namespace rt

// Declares, inside a class body, the class's ClassInfo access: a static StaticClass() and the
// Class() override. Pair it with RT_DEFINE_CLASS in the source file. Members declared after it are
// private until the next access specifier.
#define RT_DECLARE_CLASS()                        \
 public:                                          \
  static const ::rt::ClassInfo& StaticClass();    \
  const ::rt::ClassInfo& Class() const override { \
    return StaticClass();                         \
  }                                               \
                                                  \
 private:

// Defines T::StaticClass(): registers T under `name` with the C++ superclass `Super` on first use.
// `describe` (a callable taking rt::ClassInfo&, or nullptr) adds the by-name entries. Classes used
// by name must be registered at start-up (call T::StaticClass() from the start-up list), because
// a static library does not run registrations of object files nobody references.
#define RT_DEFINE_CLASS(T, Super, name, describe)                                     \
  const ::rt::ClassInfo& T::StaticClass() {                                           \
    static const ::rt::ClassInfo& info = ::rt::DefineClass<T, Super>(name, describe); \
    return info;                                                                      \
  }
