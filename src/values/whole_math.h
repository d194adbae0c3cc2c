// The square root, logarithms and exponential of a script number as the built-in functions
// give them: the C library's double result truncated to a whole number, found here with
// whole numbers alone, so that the player needs no math library (one library fewer to load
// at every start).
#pragma once

#include <cstdint>

namespace zev {

int32_t wholeSqrt(int32_t n);   // n >= 0
int32_t wholeLog(int32_t n);    // n >= 0; the logarithm of 0 is INT32_MIN (an infinity stored)
int32_t wholeLog10(int32_t n);  // the same
int32_t wholeExp(int32_t n);    // n <= 21; below 0 the result is 0

}  // namespace zev
