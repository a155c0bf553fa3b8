// The registry of sections and data sources. An object's position (counted from 1) is the number
// that compiled expressions use to reach it; positions never move while the object lives.
#pragma once

#include <cstdint>

#include "platform/runtime/Value.h"

namespace kw {

// Appends the object and answers its number (the registry's new length).
uint32_t RegisterObject(const rt::Value& object);
// Empties entry `id` and then drops the empty entries at the end. Ids outside 1..length
// (0 included) change nothing.
void UnRegisterObject(uint32_t id);
// The entry `id`, or NIL when the id is outside the registry or the entry was removed.
rt::Value RegisteredObject(int64_t id);
// Number of entries, removed ones in the middle included.
size_t RegisteredObjectCount();

}  // namespace kw
