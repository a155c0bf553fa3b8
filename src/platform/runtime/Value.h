// The runtime's dynamic value: what every expression, field, variable and argument holds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rt {

class Value;
class Object;
class CodeBlock;

using ObjectRef = std::shared_ptr<Object>;
using BlockRef = std::shared_ptr<CodeBlock>;
// Arguments of a call: a view of values owned by the caller.
using Args = std::span<const Value>;

// The longest string the runtime's operators build (16 MiB); longer results raise
// EG_STROVERFLOW instead of growing without bound.
inline constexpr size_t kMaxStringLength = size_t{16} << 20;
// The most elements ASize grows an array to (16 Mi); larger sizes raise EG_LIMIT.
inline constexpr size_t kMaxArrayLength = size_t{16} << 20;

enum class Type : uint8_t {
  Nil,
  Logical,
  Long,    // 32-bit integer (the runtime's LONG)
  Float,   // double with the width and decimals that Str uses
  String,  // binary-safe bytes in Windows-1252
  Date,
  Array,
  Object,
  Block,
  Symbol,
  Pointer,
};

// A calendar date as a Julian day number; 0 is the empty date.
struct Date {
  int32_t julian = 0;
  bool IsEmpty() const { return julian == 0; }
  // Answers the empty date for an impossible year, month or day.
  static Date FromYmd(int year, int month, int day);
  // Year, month and day of the date; all 0 for the empty date.
  void ToYmd(int& year, int& month, int& day) const;
  friend bool operator==(Date, Date) = default;
  friend auto operator<=>(Date, Date) = default;
};

// A floating-point number remembers how Str shows it by default (width < 0: derive from settings).
struct Float {
  double value = 0;
  int16_t width = -1;
  int16_t decimals = -1;
};

// An interned, upper-cased name (#Name in xBase). Equal symbols share one text.
class Symbol {
 public:
  Symbol() = default;
  explicit Symbol(std::string_view name);
  const std::string& Name() const { return *text_; }
  friend bool operator==(const Symbol& a, const Symbol& b) { return a.text_ == b.text_; }

 private:
  const std::string* text_ = &kEmpty;
  static const std::string kEmpty;
};

struct Pointer {
  void* ptr = nullptr;
  friend bool operator==(Pointer, Pointer) = default;
};

// An array value is shared by reference; the null array (no storage) differs from an empty one.
class Array {
 public:
  Array() = default;                  // the null array
  static Array New(size_t size = 0);  // an array of size NILs
  static Array Of(std::initializer_list<Value> items);

  bool IsNull() const { return !items_; }
  size_t Len() const;
  // 1-based element access; raises a bound error (error object) outside 1..Len().
  Value& At(size_t index1) const;
  // Appends and answers the appended value.
  Value& Add(Value v) const;
  // Inserts at 1-based position (xBase AIns + ASize: the array grows by one).
  void Insert(size_t index1, Value v) const;
  // Removes the element at 1-based position; the array shrinks by one.
  void Delete(size_t index1) const;
  void Resize(size_t size) const;
  void Clear() const;
  std::vector<Value>& Items() const;  // the storage itself; raises on the null array
  bool SameAs(const Array& other) const { return items_ == other.items_; }

 private:
  std::shared_ptr<std::vector<Value>> items_;
};

class Value {
 public:
  Value() = default;  // NIL
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int32_t n) : v_(n) {}
  Value(int n, std::nullptr_t) = delete;
  Value(int64_t n);  // a Float when outside the LONG range
  Value(uint32_t n) : Value(static_cast<int64_t>(n)) {}
  Value(double d) : v_(Float{d, -1, -1}) {}
  Value(Float f) : v_(f) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Date d) : v_(d) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(ObjectRef o) : v_(std::move(o)) {}
  Value(BlockRef b) : v_(std::move(b)) {}
  Value(Symbol s) : v_(s) {}
  Value(Pointer p) : v_(p) {}

  static Value NullObject() { return Value(ObjectRef()); }
  static Value FromFloat(double d, int width, int decimals) {
    return Value(Float{d, static_cast<int16_t>(width), static_cast<int16_t>(decimals)});
  }

  Type type() const { return static_cast<Type>(v_.index()); }
  // The ValType letter: C N D L A B O U (symbols answer "#", pointers "T").
  char ValType() const;

  bool IsNil() const { return type() == Type::Nil; }
  bool IsLogical() const { return type() == Type::Logical; }
  bool IsLong() const { return type() == Type::Long; }
  bool IsFloat() const { return type() == Type::Float; }
  bool IsNumber() const { return IsLong() || IsFloat(); }
  bool IsString() const { return type() == Type::String; }
  bool IsDate() const { return type() == Type::Date; }
  bool IsArray() const { return type() == Type::Array; }
  bool IsObject() const { return type() == Type::Object; }
  bool IsNullObject() const { return IsObject() && !std::get<ObjectRef>(v_); }
  bool IsBlock() const { return type() == Type::Block; }
  bool IsSymbol() const { return type() == Type::Symbol; }
  bool IsPointer() const { return type() == Type::Pointer; }

  // Typed reads. Each answers the type's empty value ("" / 0 / FALSE / empty date / null) when the
  // value holds another type, so callers that checked the type pay nothing and others stay safe.
  bool AsLogical() const;
  int32_t AsLong() const;  // floats are truncated toward zero (saturating)
  double AsDouble() const;
  const std::string& AsString() const;
  Date AsDate() const;
  Array AsArray() const;
  const ObjectRef& AsObject() const;
  const BlockRef& AsBlock() const;
  Symbol AsSymbol() const;
  Pointer AsPointer() const;
  const Float* FloatPtr() const { return std::get_if<Float>(&v_); }
  std::string* StringPtr() { return std::get_if<std::string>(&v_); }

  // Exact equality (==): values of different types are unequal, never an error. Strings compare
  // byte for byte, numbers by value (LONG 1 == float 1.0), arrays/objects/blocks by identity.
  bool ExactlyEquals(const Value& other) const;

 private:
  std::variant<std::monostate, bool, int32_t, Float, std::string, Date, Array, ObjectRef, BlockRef,
               Symbol, Pointer>
      v_;
};

// Shared empty values, for answering references to "nothing".
const Value& NilValue();

}  // namespace rt
