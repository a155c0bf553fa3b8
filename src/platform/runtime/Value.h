// The runtime's dynamic value: what every expression, field, variable and argument holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rt {

class Value;
class Object;
class CodeBlock;
class TextSource;

namespace detail {
// The text of string values made by a TextSource, counted so that the source knows when no
// value holds it any more. Values may be copied on any thread, so the count is atomic.
struct SharedText {
  std::atomic<uint32_t> refs{1};
  std::string text;
};
}  // namespace detail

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

// Inline: tables read one per date column and record, so the common case takes few steps.
inline Date Date::FromYmd(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return Date{};
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kDays[month - 1]) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (!(month == 2 && day == 29 && leap)) return Date{};
  }
  // Gregorian calendar to Julian day number (Fliegel and Van Flandern), the year counted from
  // March so that the leap day comes last; (153 * m + 2) / 5 by month from a table.
  static constexpr int kBeforeMonth[] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
  const unsigned y = static_cast<unsigned>(year) + 4800 - (month <= 2 ? 1 : 0);
  const unsigned jd = static_cast<unsigned>(day + kBeforeMonth[month - 1]) + 365 * y + y / 4 -
                      y / 100 + y / 400 - 32045;
  return Date{static_cast<int32_t>(jd)};
}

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
  size_t Len() const;  // inline, below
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
  std::vector<Value>& Items() const;  // the storage itself; raises on the null array (inline)
  bool SameAs(const Array& other) const { return items_ == other.items_; }

 private:
  [[noreturn]] static void RaiseNullItems();
  std::shared_ptr<std::vector<Value>> items_;
};

class Value {
 public:
  Value() = default;  // NIL
  Value(std::nullptr_t) {}
  Value(bool b) : type_(Type::Logical) { u_.b = b; }
  Value(int32_t n) : type_(Type::Long) { u_.n = n; }
  Value(int n, std::nullptr_t) = delete;
  Value(int64_t n);  // a Float when outside the LONG range
  Value(uint32_t n) : Value(static_cast<int64_t>(n)) {}
  Value(double d) : Value(Float{d, -1, -1}) {}
  Value(Float f) : type_(Type::Float) { u_.f = f; }
  Value(std::string s) : type_(Type::String) { new (&u_.s) std::string(std::move(s)); }
  Value(std::string_view s) : type_(Type::String) { new (&u_.s) std::string(s); }
  Value(const char* s) : type_(Type::String) { new (&u_.s) std::string(s); }
  Value(Date d) : type_(Type::Date) { u_.d = d; }
  Value(Array a) : type_(Type::Array) { new (&u_.a) Array(std::move(a)); }
  Value(ObjectRef o) : type_(Type::Object) { new (&u_.o) ObjectRef(std::move(o)); }
  Value(BlockRef b) : type_(Type::Block) { new (&u_.blk) BlockRef(std::move(b)); }
  Value(Symbol s) : type_(Type::Symbol) { new (&u_.sym) Symbol(s); }
  Value(Pointer p) : type_(Type::Pointer) { u_.p = p; }

  Value(const Value& o) : type_(o.type_) {
    if (Plain(type_))
      std::memcpy(static_cast<void*>(&u_), &o.u_, kPlainSize);
    else
      CopyHeld(o);
  }
  Value(Value&& o) noexcept : type_(o.type_) {
    if (Plain(type_))
      std::memcpy(static_cast<void*>(&u_), &o.u_, kPlainSize);
    else
      MoveHeld(o);
  }
  Value& operator=(const Value& o) {
    if (this == &o) return *this;
    if (Plain(type_) && Plain(o.type_)) {
      std::memcpy(static_cast<void*>(&u_), &o.u_, kPlainSize);
      type_ = o.type_;
      return *this;
    }
    // Copied first: o may live inside what this value holds (an element of its array).
    Value copy(o);
    return *this = std::move(copy);
  }
  Value& operator=(Value&& o) noexcept {
    if (this == &o) return *this;
    if (Plain(type_)) {
      type_ = o.type_;
      if (Plain(type_))
        std::memcpy(static_cast<void*>(&u_), &o.u_, kPlainSize);
      else
        MoveHeld(o);
      return *this;
    }
    // Moved out first: o may live inside what this value holds.
    Value moved(std::move(o));
    DestroyHeld();
    type_ = moved.type_;
    if (Plain(type_))
      std::memcpy(static_cast<void*>(&u_), &moved.u_, kPlainSize);
    else
      MoveHeld(moved);
    return *this;
  }
  ~Value() {
    if (!Plain(type_)) DestroyHeld();
  }

  static Value NullObject() { return Value(ObjectRef()); }
  static Value FromFloat(double d, int width, int decimals) {
    return Value(Float{d, static_cast<int16_t>(width), static_cast<int16_t>(decimals)});
  }

  Type type() const { return type_; }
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
  bool IsNullObject() const { return IsObject() && !u_.o; }
  bool IsBlock() const { return type() == Type::Block; }
  bool IsSymbol() const { return type() == Type::Symbol; }
  bool IsPointer() const { return type() == Type::Pointer; }

  // Typed reads. Each answers the type's empty value ("" / 0 / FALSE / empty date / null) when the
  // value holds another type, so callers that checked the type pay nothing and others stay safe.
  bool AsLogical() const { return IsLogical() && u_.b; }
  int32_t AsLong() const {  // floats are truncated toward zero (saturating)
    return IsLong() ? u_.n : FloatAsLong();
  }
  double AsDouble() const { return IsLong() ? u_.n : IsFloat() ? u_.f.value : 0.0; }
  const std::string& AsString() const {
    return IsString() ? (shared_ ? u_.t->text : u_.s) : EmptyString();
  }
  Date AsDate() const;
  Array AsArray() const;
  const ObjectRef& AsObject() const { return IsObject() ? u_.o : NullObjectRef(); }
  const BlockRef& AsBlock() const { return IsBlock() ? u_.blk : NullBlockRef(); }
  Symbol AsSymbol() const;
  Pointer AsPointer() const;
  const Float* FloatPtr() const { return IsFloat() ? &u_.f : nullptr; }
  // The text to change in place; a text shared with other values becomes this value's own first.
  std::string* StringPtr() {
    if (!IsString()) return nullptr;
    if (shared_) Unshare();
    return &u_.s;
  }

  // Exact equality (==): values of different types are unequal, never an error. Strings compare
  // byte for byte, numbers by value (LONG 1 == float 1.0), arrays/objects/blocks by identity.
  bool ExactlyEquals(const Value& other) const;

 private:
  friend class TextSource;
  // A String sharing t (one more holder counted).
  explicit Value(detail::SharedText* t) : type_(Type::String), shared_(true) {
    t->refs.fetch_add(1, std::memory_order_relaxed);
    u_.t = t;
  }

  // Values of the plain types are copied as bytes; texts, arrays, objects and blocks hold
  // resources and are copied, moved and destroyed as what they are.
  // One test of a bit per type: every copy, move and end of a value asks this.
  static constexpr bool Plain(Type t) {
    return ((kHeldTypes >> static_cast<unsigned>(t)) & 1) == 0;
  }
  static constexpr unsigned kHeldTypes =
      1u << static_cast<unsigned>(Type::String) | 1u << static_cast<unsigned>(Type::Array) |
      1u << static_cast<unsigned>(Type::Object) | 1u << static_cast<unsigned>(Type::Block);
  static_assert(static_cast<unsigned>(Type::Pointer) < 32);
  int32_t FloatAsLong() const;
  static const std::string& EmptyString();
  static const ObjectRef& NullObjectRef();
  static const BlockRef& NullBlockRef();
  void CopyHeld(const Value& o);
  void MoveHeld(Value& o) noexcept;
  void DestroyHeld() noexcept;
  void Unshare();

  // Every plain type fits in the first bytes of the storage.
  static constexpr size_t kPlainSize = sizeof(Float);
  static_assert(sizeof(Symbol) <= kPlainSize && sizeof(Pointer) <= kPlainSize &&
                sizeof(Date) <= kPlainSize && sizeof(int32_t) <= kPlainSize);

  union Storage {
    // The plain bytes start as zeros, so copying them never reads unset memory.
    Storage() : raw{} {}
    ~Storage() {}
    unsigned char raw[kPlainSize];
    bool b;
    int32_t n;
    Float f;
    std::string s;
    Date d;
    Array a;
    ObjectRef o;
    BlockRef blk;
    Symbol sym;
    Pointer p;
    detail::SharedText* t;  // a String whose text is shared (shared_)
  };

  Storage u_;
  Type type_ = Type::Nil;
  // A String holds its text in u_.t, shared with other values (see TextSource), not in u_.s.
  bool shared_ = false;
};

// Makes string values from text that is read again and again (a table column record after record)
// without allocating a new buffer each time: while no value made by the source is still held, the
// next value refills the same buffer; while one is, the next value gets a new buffer and the held
// value keeps its text. Short texts are held in the value as always. One thread uses a source.
class TextSource {
 public:
  TextSource() = default;
  ~TextSource() { Release(text_); }
  TextSource(TextSource&& o) noexcept : text_(o.text_) { o.text_ = nullptr; }
  TextSource& operator=(TextSource&& o) noexcept {
    std::swap(text_, o.text_);
    return *this;
  }
  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;

  // A string value of the bytes.
  Value Make(std::string_view bytes) {
    // Inline, the common case: the same length again into the buffer nobody else holds.
    if (text_ && text_->refs.load(std::memory_order_acquire) == 1 &&
        text_->text.size() == bytes.size() && bytes.size() > std::string().capacity()) {
      std::memcpy(text_->text.data(), bytes.data(), bytes.size());
      return Value(text_);
    }
    return MakeNew(bytes);
  }

 private:
  friend class Value;
  Value MakeNew(std::string_view bytes);
  static void Release(detail::SharedText* t) noexcept {
    if (t && t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
  }
  detail::SharedText* text_ = nullptr;
};

// Inline: registries, groups and arguments are read through these for every record.
inline size_t Array::Len() const {
  return items_ ? items_->size() : 0;
}
inline std::vector<Value>& Array::Items() const {
  if (!items_) [[unlikely]]
    RaiseNullItems();
  return *items_;
}

// Shared empty values, for answering references to "nothing".
const Value& NilValue();

}  // namespace rt
