/*
 * Implements the parts of the runtime's dynamic value too large for its header, and the small
 * services built around it. A value is a type tag beside a union: plain types are copied as bytes,
 * while strings, arrays, objects and blocks pass through CopyHeld, MoveHeld and DestroyHeld, which
 * must agree on who owns what. Texts made by a TextSource share one counted buffer until Unshare
 * gives a value its own. Process-wide state consists of the symbol table, kept under a mutex, the
 * global function registry and the installed work-area pointer.
 */
#include "Value.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "CodeBlock.h"
#include "Error.h"
#include "FunctionRegistry.h"
#include "WorkAreaAccess.h"
#include "detail/ArrayStore.h"

namespace rt {

// ---- Date -------------------------------------------------------------------------------------

void Date::ToYmd(int& year, int& month, int& day) const {
  if (julian == 0) {
    year = month = day = 0;
    return;
  }
  // Undoes FromYmd in integer steps: b counts centuries, d years within the century, e days since
  // 1 March and m months since March. Day 2451604 gives b = 67, c = 36524, d = 99, e = 365 and m =
  // 11, which is 29 February 2000.
  int a = julian + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  // Years run from March here, so m 10 and 11 are January and February of the next calendar year;
  // m / 10 is 1 for just those two and corrects both month and year.
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}

// ---- Symbol -----------------------------------------------------------------------------------

const std::string Symbol::kEmpty;

Symbol::Symbol(std::string_view name) {
  static std::mutex mutex;
  static std::unordered_set<std::string> table;
  std::string upper(name);
  // Only a-z is folded; accented bytes stay as they are, so names differing in the case of an
  // accented letter are different symbols.
  for (char& c : upper) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
  }
  std::lock_guard<std::mutex> lock(mutex);
  // A name already in the table yields its existing entry. The set never moves its elements when
  // it grows and nothing is erased, so the pointer stays valid and symbols can be compared by
  // address.
  text_ = &*table.insert(std::move(upper)).first;
}

// ---- Array ------------------------------------------------------------------------------------

Array Array::New(size_t size) {
  Array a;
  // make_shared remembers the real type, so the last holder destroys a full ArrayStore although
  // items_ points to its vector base, which has no virtual destructor.
  a.items_ = std::make_shared<detail::ArrayStore>(size);
  return a;
}

Array Array::Of(std::initializer_list<Value> items) {
  Array a;
  a.items_ = std::make_shared<detail::ArrayStore>(items);
  return a;
}

// Items calls this before it would dereference missing storage, so Add, Insert, Delete, Resize and
// Clear on the null array raise a bound error with index 0 and length 0.
void Array::RaiseNullItems() {
  RaiseArrayBoundError(0, 0);
}

Value& Array::At(size_t index1) const {
  // The null test comes first because size() needs storage; index 0 is refused before index1 - 1
  // could wrap around.
  if (!items_ || index1 < 1 || index1 > items_->size()) RaiseArrayBoundError(index1, Len());
  return (*items_)[index1 - 1];
}

// Taking v by value lets a caller append an element of this same array: the copy exists before the
// storage may move. The answered reference lasts only until the array next reallocates or drops
// that element.
Value& Array::Add(Value v) const {
  auto& items = Items();
  items.push_back(std::move(v));
  return items.back();
}

void Array::Insert(size_t index1, Value v) const {
  auto& items = Items();
  // One past the end is allowed and appends: with 3 elements, positions 1 to 4 are valid.
  if (index1 < 1 || index1 > items.size() + 1) RaiseArrayBoundError(index1, items.size());
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index1 - 1), std::move(v));
}

void Array::Delete(size_t index1) const {
  auto& items = Items();
  if (index1 < 1 || index1 > items.size()) RaiseArrayBoundError(index1, items.size());
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index1 - 1));
}

void Array::Resize(size_t size) const {
  // Growth adds NILs and shrinking destroys the tail; every value sharing this storage sees the
  // new length.
  Items().resize(size);
}
void Array::Clear() const {
  Items().clear();
}

// ---- Value ------------------------------------------------------------------------------------

Value::Value(int64_t n) {
  if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
    type_ = Type::Long;
    u_.n = static_cast<int32_t>(n);
  } else {
    // 2147483648 is the first positive number to land here. Zero decimals keep it looking like an
    // integer, but beyond 2^53 the double may round it.
    type_ = Type::Float;
    u_.f = Float{static_cast<double>(n), -1, 0};
  }
}

// Expects type_ already set and no live resource in the union, hence placement new instead of
// assignment.
void Value::CopyHeld(const Value& o) {
  switch (o.type_) {
    case Type::String:
      if (o.shared_) {
        u_.t = o.u_.t;
        // Relaxed order is enough, because o already holds a reference and the text cannot
        // disappear during the copy.
        u_.t->refs.fetch_add(1, std::memory_order_relaxed);
        shared_ = true;
      } else {
        new (&u_.s) std::string(o.u_.s);
      }
      break;
    case Type::Array:
      new (&u_.a) Array(o.u_.a);
      break;
    case Type::Object:
      new (&u_.o) ObjectRef(o.u_.o);
      break;
    case Type::Block:
      new (&u_.blk) BlockRef(o.u_.blk);
      break;
    default:
      break;
  }
}

void Value::MoveHeld(Value& o) noexcept {
  // The source keeps its type and holds the moved-from (empty) resource.
  switch (o.type_) {
    case Type::String:
      if (o.shared_) {
        // The hold passes from o to this value, so the count stays unchanged; o then needs a real
        // empty string, since its destructor will still treat it as a String.
        u_.t = o.u_.t;
        shared_ = true;
        new (&o.u_.s) std::string();
        o.shared_ = false;
      } else {
        new (&u_.s) std::string(std::move(o.u_.s));
      }
      break;
    case Type::Array:
      new (&u_.a) Array(std::move(o.u_.a));
      break;
    case Type::Object:
      new (&u_.o) ObjectRef(std::move(o.u_.o));
      break;
    case Type::Block:
      new (&u_.blk) BlockRef(std::move(o.u_.blk));
      break;
    default:
      break;
  }
}

void Value::DestroyHeld() noexcept {
  switch (type_) {
    case Type::String:
      if (shared_) {
        TextSource::Release(u_.t);
        // Move assignment reuses the storage after this call, and a stale flag would make a later
        // unshared string be read as a SharedText pointer.
        shared_ = false;
      } else {
        u_.s.~basic_string();
      }
      break;
    case Type::Array:
      u_.a.~Array();
      break;
    case Type::Object:
      u_.o.~ObjectRef();
      break;
    case Type::Block:
      u_.blk.~BlockRef();
      break;
    default:
      break;
  }
}

void Value::Unshare() {
  // Saved first, because building u_.s overwrites the same union bytes. A count of 1 means even
  // the source has let go; a value and its source together make 2, so the text is copied.
  detail::SharedText* t = u_.t;
  // The last holder takes the text over; otherwise it is copied.
  if (t->refs.load(std::memory_order_acquire) == 1)
    new (&u_.s) std::string(std::move(t->text));
  else
    new (&u_.s) std::string(t->text);
  shared_ = false;
  TextSource::Release(t);
}

Value TextSource::MakeNew(std::string_view bytes) {
  // What fits in a std::string's own storage costs no allocation anyway.
  if (bytes.size() <= std::string().capacity()) return Value(bytes);
  // A count of 1 means only the source holds the buffer, so it may be refilled. Otherwise the
  // source drops its own hold and the values still using the old text keep it.
  if (!text_ || text_->refs.load(std::memory_order_acquire) != 1) {
    Release(text_);
    text_ = nullptr;  // a failed allocation below leaves no dangling text
    text_ = new detail::SharedText;
  }
  std::string& text = text_->text;
  if (text.size() == bytes.size())
    std::memcpy(text.data(), bytes.data(), bytes.size());
  else
    text.assign(bytes);
  return Value(text_);
}

char Value::ValType() const {
  switch (type()) {
    case Type::Nil:
      return 'U';
    case Type::Logical:
      return 'L';
    case Type::Long:
    case Type::Float:
      return 'N';
    case Type::String:
      return 'C';
    case Type::Date:
      return 'D';
    case Type::Array:
      return 'A';
    case Type::Object:
      return 'O';
    case Type::Block:
      return 'B';
    case Type::Symbol:
      return '#';
    case Type::Pointer:
      return 'T';
  }
  return 'U';
}

int32_t Value::FloatAsLong() const {
  if (!IsFloat()) return 0;
  double t = std::trunc(u_.f.value);
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (!(t == t)) return 0;  // NaN
  // Saturates because casting an out-of-range double is undefined; 3e9 answers 2147483647.
  if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

const std::string& Value::EmptyString() {
  static const std::string kEmptyString;
  return kEmptyString;
}

Date Value::AsDate() const {
  const Date* d = (IsDate() ? &u_.d : nullptr);
  return d ? *d : Date{};
}

Array Value::AsArray() const {
  // The copy shares the same elements, so changes made through it show in this value.
  const Array* a = (IsArray() ? &u_.a : nullptr);
  return a ? *a : Array{};
}

const ObjectRef& Value::NullObjectRef() {
  static const ObjectRef kNull;
  return kNull;
}

const BlockRef& Value::NullBlockRef() {
  static const BlockRef kNull;
  return kNull;
}

Symbol Value::AsSymbol() const {
  const Symbol* s = (IsSymbol() ? &u_.sym : nullptr);
  return s ? *s : Symbol{};
}

Pointer Value::AsPointer() const {
  const Pointer* p = (IsPointer() ? &u_.p : nullptr);
  return p ? *p : Pointer{};
}

bool Value::ExactlyEquals(const Value& other) const {
  if (IsNumber() && other.IsNumber()) {
    if (IsLong() && other.IsLong()) return AsLong() == other.AsLong();
    // A 32-bit integer converts to double exactly, so mixed comparison loses nothing; NaN is
    // unequal even to itself.
    return AsDouble() == other.AsDouble();
  }
  if (type() != other.type()) return false;
  switch (type()) {
    case Type::Nil:
      return true;
    case Type::Logical:
      return AsLogical() == other.AsLogical();
    case Type::String:
      return AsString() == other.AsString();
    case Type::Date:
      return AsDate() == other.AsDate();
    case Type::Array:
      return AsArray().SameAs(other.AsArray());
    case Type::Object:
      return AsObject() == other.AsObject();
    case Type::Block:
      return AsBlock() == other.AsBlock();
    case Type::Symbol:
      return AsSymbol() == other.AsSymbol();
    case Type::Pointer:
      return AsPointer() == other.AsPointer();
    default:
      return false;
  }
}

const Value& NilValue() {
  static const Value kNil;
  return kNil;
}

// ---- Codeblocks -------------------------------------------------------------------------------

const std::string& CodeBlock::Text() const {
  static const std::string kNoText;
  return kNoText;
}

namespace {
class NativeBlock final : public CodeBlock {
 public:
  NativeBlock(std::function<Value(Args)> body, std::string text)
      : body_(std::move(body)), text_(std::move(text)) {}
  Value Eval(Args args) override { return body_(args); }
  const std::string& Text() const override { return text_; }

 private:
  std::function<Value(Args)> body_;
  std::string text_;
};
}  // namespace

BlockRef MakeBlock(std::function<Value(Args)> body, std::string text) {
  return std::make_shared<NativeBlock>(std::move(body), std::move(text));
}

BlockRef ConstBlock(Value value) {
  // Each Eval answers a copy of the captured value; for an array, that is the same shared storage
  // every time.
  return MakeBlock([value](Args) { return value; });
}

Value EvalIfBlock(const Value& v) {
  // A null block is answered as it is rather than called, and a block returned by Eval is not
  // evaluated in turn.
  if (v.IsBlock() && v.AsBlock()) return v.AsBlock()->Eval();
  return v;
}

// ---- Function registry ------------------------------------------------------------------------

namespace {
std::string UpperAscii(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}
}  // namespace

FunctionRegistry& FunctionRegistry::Global() {
  static FunctionRegistry registry;
  return registry;
}

void FunctionRegistry::Register(std::string_view name, NativeFunction fn, int maxArgs) {
  // Registering a name again replaces its entry. Folding here and in the lookups makes "len" and
  // "LEN" one key.
  functions_[UpperAscii(name)] = Entry{fn, maxArgs};
}

NativeFunction FunctionRegistry::Find(std::string_view name) const {
  auto it = functions_.find(UpperAscii(name));
  return it == functions_.end() ? nullptr : it->second.fn;
}

int FunctionRegistry::MaxArgs(std::string_view name) const {
  auto it = functions_.find(UpperAscii(name));
  // An unknown name also answers kAnyArgs, so only Find can tell whether a function exists.
  return it == functions_.end() ? kAnyArgs : it->second.maxArgs;
}

void FunctionRegistry::Unregister(std::string_view name) {
  functions_.erase(UpperAscii(name));
}

// ---- Work-area access -------------------------------------------------------------------------

namespace {
WorkAreaAccess* gWorkAreaAccess = nullptr;
}

// Keeping the answered pointer lets a caller put the earlier access back; the installed object
// must outlive its use here.
WorkAreaAccess* SetWorkAreaAccess(WorkAreaAccess* access) {
  WorkAreaAccess* previous = gWorkAreaAccess;
  gWorkAreaAccess = access;
  return previous;
}

WorkAreaAccess* GetWorkAreaAccess() {
  return gWorkAreaAccess;
}

}  // namespace rt
