// Whole parts of sqrt, log, log10 and exp by tables and whole-number search. A truncated
// double result is the whole part of the exact value wherever that value is not within a
// rounding error of a whole number, which e^k, ln n, log10 n and sqrt n never are for the
// 32-bit arguments; where they are whole (e^0, log10 of powers of ten, squares) the library's
// results are exact too.
#include "values/whole_math.h"

#include <array>

namespace zev {
namespace {

// The whole part of e^k for k = 0 to 21 (e^21 is the largest below 2^31).
constexpr std::array<int32_t, 22> kExpWhole = {
    1,       2,        7,        20,        54,        148,       403,     1096,
    2980,    8103,     22026,    59874,     162754,    442413,    1202604, 3269017,
    8886110, 24154952, 65659969, 178482300, 485165195, 1318815734};

constexpr std::array<int32_t, 10> kPowersOfTen = {1,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

int32_t wholeSqrt(int32_t n) {
    // The largest r with r * r <= n, bit by bit from the top.
    uint32_t r = 0;
    for (uint32_t bit = 1u << 15; bit != 0; bit >>= 1) {
        const uint32_t t = r | bit;
        if (t * t <= static_cast<uint32_t>(n)) r = t;
    }
    return static_cast<int32_t>(r);
}

// ln n >= k exactly when n > e^k's whole part (k >= 1), as e^k is never whole.
int32_t wholeLog(int32_t n) {
    if (n == 0) return INT32_MIN;
    int32_t k = 0;
    while (k + 1 < static_cast<int32_t>(kExpWhole.size()) && n > kExpWhole[k + 1]) ++k;
    return k;
}

int32_t wholeLog10(int32_t n) {
    if (n == 0) return INT32_MIN;
    int32_t k = 0;
    while (k + 1 < static_cast<int32_t>(kPowersOfTen.size()) && n >= kPowersOfTen[k + 1]) ++k;
    return k;
}

int32_t wholeExp(int32_t n) {
    return n < 0 ? 0 : kExpWhole[n];
}

}  // namespace zev
