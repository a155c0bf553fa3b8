/*
 * Keeps the shared values in one static object built on first use, so callers need no set-up
 * order.
 */
#include "core/KwState.h"

namespace kw {

namespace {
struct State {
  int32_t stateId = 0;
  bool suppress = false;
  rt::Array groups = rt::Array::New();
  rt::Array registered = rt::Array::New();
};

State& Global() {
  static State state;
  return state;
}
}  // namespace

int32_t SetKwertoState(int32_t state) {
  // Read before the store: with 4114 in force, SetKwertoState(0) answers 4114.
  int32_t previous = Global().stateId;
  Global().stateId = state;
  return previous;
}

int32_t KwertoState() {
  return Global().stateId;
}

bool SetKwertoErrorSuppression(bool suppress) {
  bool previous = Global().suppress;
  Global().suppress = suppress;
  return previous;
}

bool KwertoErrorSuppression() {
  return Global().suppress;
}

rt::Array& GroupList() {
  return Global().groups;
}

rt::Array& RegisteredObjects() {
  return Global().registered;
}

void ResetKwState() {
  Global().suppress = false;
  Global().stateId = 0;
  // Assigning in place keeps references from GroupList and RegisteredObjects valid; they then see
  // the new arrays.
  Global().groups = rt::Array::New();
  Global().registered = rt::Array::New();
}

}  // namespace kw
