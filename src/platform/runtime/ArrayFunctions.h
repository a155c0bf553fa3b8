// The xBase array functions on shared arrays. Positions are 1-based. A null array raises a bound
// error (it has no storage) except where noted.
#pragma once

#include "Value.h"

namespace rt {

// Appends v and answers it (AAdd).
Value AAdd(const Array& a, Value v);
// Shifts the elements from pos one place right, dropping the last, and puts NIL at pos; the length
// does not change (AIns). pos outside 1..Len raises a bound error.
void AIns(const Array& a, size_t pos);
// Removes the element at pos, shifting the rest left and putting NIL last; the length does not
// change (ADel). pos outside 1..Len raises a bound error.
void ADel(const Array& a, size_t pos);
// Grows with NILs or shortens to n elements (ASize). More than kMaxArrayLength raises EG_LIMIT
// and leaves the array as it was.
void ASize(const Array& a, size_t n);
// Length; the null array answers 0.
size_t ALen(const Array& a);
// The last element, NIL for an empty or null array.
Value ATail(const Array& a);
// Sets count elements from start to v (count 0: to the end).
void AFill(const Array& a, const Value& v, size_t start = 1, size_t count = 0);
// A deep copy: nested arrays are copied too (an array met twice is copied once, so shared and
// cyclic structure is kept); other values are shared. The null array clones to the null array.
Array AClone(const Array& a);
// The position of the first element from start (over count elements, 0: to the end) equal to v
// by '=' (values of another type never match), or 0 when none matches.
size_t AScan(const Array& a, const Value& v, size_t start = 1, size_t count = 0);
// The same with a block: the first element for which the block answers .T.
size_t AScan(const Array& a, const BlockRef& block, size_t start = 1, size_t count = 0);
// Evaluates the block with (element, position) for each element from start (AEval).
void AEval(const Array& a, const BlockRef& block, size_t start = 1, size_t count = 0);

}  // namespace rt
