#include "platform/runtime/detail/MacroBlock.h"

#include <cstdint>

#include "platform/runtime/ArrayCycles.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Limits.h"
#include "platform/runtime/detail/MacroParser.h"

namespace rt::detail {

namespace {

// Parameter slots of up to this many values live on the C++ stack.
constexpr int kInlineSlots = 8;

// Evaluation runs on one thread (the engine's), so a plain counter serves.
int gEvalLevels = 0;

// The stack that nested evaluations may take below the outermost one. Frames differ in size
// between builds (and grow several times under sanitizers), so the level count alone cannot
// promise that a host's thread with a 512 KiB stack survives; the stack itself is measured too.
constexpr std::uintptr_t kMaxEvalStack = std::uintptr_t{320} << 10;
std::uintptr_t gStackBase = 0;  // where the outermost running block's frame is

std::uintptr_t StackHere() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

class LevelGuard {
 public:
  LevelGuard(int levels, std::uintptr_t here) : levels_(levels), base_(gStackBase) {
    if (gEvalLevels == 0) {
      // An outermost evaluation: its stack and its memory are counted from here.
      gStackBase = here;
      ResetEvalMemory();
    }
    gEvalLevels += levels;
  }
  ~LevelGuard() {
    gEvalLevels -= levels_;
    gStackBase = base_;
    // Arrays the evaluation left in cycles go when enough of them have gathered.
    if (gEvalLevels == 0) MaybeCollectArrayCycles();
  }
  LevelGuard(const LevelGuard&) = delete;
  LevelGuard& operator=(const LevelGuard&) = delete;

 private:
  int levels_;
  std::uintptr_t base_;
};

// TRUE when a block may start at `here` under the outermost one (the stack grows down).
bool StackLeft(std::uintptr_t here) {
  return gEvalLevels == 0 || here >= gStackBase || gStackBase - here <= kMaxEvalStack;
}

}  // namespace

EvalLevelCharge::EvalLevelCharge(int levels, std::string_view op) {
  if (gEvalLevels + levels > kMaxEvalLevels || !StackLeft(StackHere()))
    RaiseFatal(MakeError(EG_COMPLEXITY, op, "Evaluation nested too deeply"));
  levels_ = levels;
  gEvalLevels += levels;
}

EvalLevelCharge::~EvalLevelCharge() {
  gEvalLevels -= levels_;
}

Value MacroBlock::Eval(Args args) {
  const BlockDef& def = *def_;
  if (!def.body) return Value();
  const std::uintptr_t here = StackHere();
  if (gEvalLevels + def.height > kMaxEvalLevels || !StackLeft(here))
    return RaiseError(
        MakeError(EG_COMPLEXITY, MacroTextForMessage(*text_), "Evaluation nested too deeply"));
  LevelGuard levels(def.height, here);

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
