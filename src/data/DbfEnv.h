// Saving and restoring a work area's position for the host: the record, the controlling order and
// the relations set from the area. The saved state is an array {record number, order number (0 for
// the natural order), {{relation text, target alias}, ...}} that belongs to the caller.
#pragma once

#include <string>

#include "platform/runtime/Value.h"

namespace kw {

// The state of the area of `alias` (an alias that is not open gives {0, 0, {}}). The selected area
// is unchanged.
rt::Array SaveDbfEnv(const std::string& alias);

// Puts the area of `alias` into the saved state: its relations cleared and set again from the
// saved texts (compiled "{||" text "}"; a text that does not compile raises the compiler's error
// to the active error handler), the order, then the record. An alias that is not open, or an env
// that is not such an array, changes nothing. The selected area is unchanged.
void RestDbfEnv(const std::string& alias, const rt::Value& env);

}  // namespace kw
