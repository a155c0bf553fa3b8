// Process-wide state of the library that every subsystem reads or sets: the activity code the
// error dialog names, the flag that suppresses repeated error dialogs and the global lists.
// Nothing here is locked: the library runs on the host's one thread.
#pragma once

#include <cstdint>

#include "platform/runtime/Value.h"

namespace kw {

// Stores the activity code (a language-text number, 0 for none) and answers the previous one.
int32_t SetKwertoState(int32_t state);
// The activity code in force.
int32_t KwertoState();

// Stores the error-suppression flag and answers the previous value. Only the error dialog sets
// it; reading, connecting and starting a report clear it.
bool SetKwertoErrorSuppression(bool suppress);
bool KwertoErrorSuppression();

// The groups of the section being printed (replaced by the print engine during a run).
rt::Array& GroupList();
// The registry of sections and data sources; an object's index is the number compiled
// expressions use to reach it.
rt::Array& RegisteredObjects();

// Puts every value above back to its start value (start-up steps 2 to 4).
void ResetKwState();

}  // namespace kw
