// The built-in functions' whole-number sqrt, log, log10 and exp against the C library's
// double functions truncated, around every place where the whole part changes and on a
// sweep of the 32-bit range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "values/whole_math.h"

namespace zev {
namespace {

// What the player computed with the C library: the double result towards zero; an infinity
// stored as INT32_MIN.
int32_t libraryTruncated(double v) {
    if (!std::isfinite(v) || v <= -2147483648.0 || v >= 2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Each argument and its two neighbours on either side, inside [low, INT32_MAX].
std::vector<int32_t> around(const std::vector<int64_t>& places, int64_t low) {
    std::vector<int32_t> out;
    for (int64_t at : places) {
        for (int64_t n = at - 2; n <= at + 2; ++n) {
            if (n >= low && n <= INT32_MAX) out.push_back(static_cast<int32_t>(n));
        }
    }
    for (int64_t n = low; n <= INT32_MAX; n += 999983) out.push_back(static_cast<int32_t>(n));
    out.push_back(INT32_MAX);
    return out;
}

TEST(WholeMath, SqrtIsTheLibrarysTruncated) {
    std::vector<int64_t> squares;
    for (int64_t k = 0; k * k <= INT32_MAX + int64_t{2}; ++k) squares.push_back(k * k);
    for (int32_t n : around(squares, 0)) {
        ASSERT_EQ(wholeSqrt(n), libraryTruncated(std::sqrt(static_cast<double>(n)))) << n;
    }
}

TEST(WholeMath, LogarithmsAreTheLibrarysTruncated) {
    std::vector<int64_t> powersOfE, powersOfTen;
    for (int k = 0; k <= 22; ++k) powersOfE.push_back(static_cast<int64_t>(std::exp(k)));
    for (int64_t p = 1; p <= INT32_MAX * int64_t{10}; p *= 10) powersOfTen.push_back(p);
    for (int32_t n : around(powersOfE, 0)) {
        ASSERT_EQ(wholeLog(n), libraryTruncated(std::log(static_cast<double>(n)))) << n;
    }
    for (int32_t n : around(powersOfTen, 0)) {
        ASSERT_EQ(wholeLog10(n), libraryTruncated(std::log10(static_cast<double>(n)))) << n;
    }
    EXPECT_EQ(wholeLog(0), INT32_MIN);
    EXPECT_EQ(wholeLog10(0), INT32_MIN);
}

TEST(WholeMath, ExpIsTheLibrarysTruncated) {
    for (int64_t n = -200; n <= 21; ++n) {
        const auto k = static_cast<int32_t>(n);
        ASSERT_EQ(wholeExp(k), libraryTruncated(std::exp(static_cast<double>(k)))) << n;
    }
    EXPECT_EQ(wholeExp(INT32_MIN), 0);
}

}  // namespace
}  // namespace zev
