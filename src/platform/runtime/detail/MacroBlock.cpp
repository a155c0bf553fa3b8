#include "platform/runtime/detail/MacroBlock.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/detail/MacroParser.h"

namespace rt::detail {

namespace {

// Parameter slots of up to this many values live on the C++ stack.
constexpr int kInlineSlots = 8;

// Evaluation runs on one thread (the engine's), so a plain counter serves.
int gEvalLevels = 0;

class LevelGuard {
 public:
  explicit LevelGuard(int levels) : levels_(levels) { gEvalLevels += levels; }
  ~LevelGuard() { gEvalLevels -= levels_; }
  LevelGuard(const LevelGuard&) = delete;
  LevelGuard& operator=(const LevelGuard&) = delete;

 private:
  int levels_;
};

}  // namespace

Value MacroBlock::Eval(Args args) {
  const BlockDef& def = *def_;
  if (!def.body) return Value();
  if (gEvalLevels + def.height > kMaxEvalLevels)
    return RaiseError(
        MakeError(EG_COMPLEXITY, MacroTextForMessage(*text_), "Evaluation nested too deeply"));
  LevelGuard levels(def.height);

  Frame f;
  f.level = def.level;
  f.outers = outers_.data();
  f.program = &program_;
  const int given = static_cast<int>(std::min(args.size(), static_cast<size_t>(def.paramCount)));

  if (def.captured) {
    // Nested blocks may keep these parameters alive after this evaluation ends.
    EnvRef store = std::make_shared<EnvStore>();
    store->slots.assign(args.begin(), args.begin() + given);
    store->slots.resize(static_cast<size_t>(def.paramCount));
    f.slots = store->slots.data();
    f.slotCount = def.paramCount;
    f.own = &store;
    return def.body->Eval(f);
  }
  if (!def.writesParams) {
    // Nothing writes the parameters: read the caller's arguments in place (slots beyond the
    // given ones read as NIL).
    f.slots = const_cast<Value*>(args.data());
    f.slotCount = given;
    return def.body->Eval(f);
  }
  if (def.paramCount <= kInlineSlots) {
    Value slots[kInlineSlots];
    for (int i = 0; i < given; ++i) slots[i] = args[static_cast<size_t>(i)];
    f.slots = slots;
    f.slotCount = def.paramCount;
    return def.body->Eval(f);
  }
  std::vector<Value> slots(args.begin(), args.begin() + given);
  slots.resize(static_cast<size_t>(def.paramCount));
  f.slots = slots.data();
  f.slotCount = def.paramCount;
  return def.body->Eval(f);
}

}  // namespace rt::detail
