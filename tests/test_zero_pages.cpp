#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/zero_pages.h"

namespace zev {
namespace {

TEST(ZeroedBytes, ZeroUntilWrittenAndCopiedWhole) {
    ZeroedBytes bytes(65536);
    ASSERT_EQ(bytes.size(), 65536u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
    bytes[0] = 1;
    bytes[65535] = 2;

    ZeroedBytes copy(bytes);
    copy[0] = 3;
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(copy[65535], 2);
    ZeroedBytes assigned(16);
    assigned = bytes;
    ASSERT_EQ(assigned.size(), 65536u);
    EXPECT_EQ(assigned[65535], 2);
    assigned = assigned;  // NOLINT: assignment to itself keeps the bytes
    EXPECT_EQ(assigned[0], 1);

    ZeroedBytes moved(std::move(bytes));
    EXPECT_EQ(moved[0], 1);
    EXPECT_EQ(bytes.size(), 0u);  // NOLINT: a moved-from block holds nothing
    ZeroedBytes empty(0);
    EXPECT_EQ(empty.begin(), empty.end());
}

// A machine built again takes the windows of the one before, and a mode set clears them:
// written there, zeros here.
TEST(ZeroedBytes, ReleasedAndClearedWindowsReadAsZeros) {
    for (int run = 0; run < 3; ++run) {
        ZeroedBytes window(65536);
        ASSERT_TRUE(std::all_of(window.begin(), window.end(), [](uint8_t b) { return b == 0; }))
            << run;
        std::fill(window.begin(), window.end(), 0xA5);
    }
    ZeroedBytes cleared(65536);
    cleared[0] = 1;
    cleared[40000] = 2;
    cleared.clear();
    ASSERT_EQ(cleared.size(), 65536u);
    EXPECT_TRUE(std::all_of(cleared.begin(), cleared.end(), [](uint8_t b) { return b == 0; }));
    cleared[1] = 3;  // and may be written again
    EXPECT_EQ(cleared[1], 3);
    ZeroedBytes other(4096);  // another size is mapped on its own
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](uint8_t b) { return b == 0; }));
}

// Windows are mapped ahead together and kept when released: more of them than either holds,
// written and released, and taken again, still read as zeros and stay apart.
TEST(ZeroedBytes, ManyWindowsAtOnceStayApartAndComeBackAsZeros) {
    for (int run = 0; run < 2; ++run) {
        std::vector<ZeroedBytes> windows;
        for (int i = 0; i < 11; ++i) windows.emplace_back(65536);
        for (size_t i = 0; i < windows.size(); ++i) {
            ZeroedBytes& w = windows[i];
            ASSERT_TRUE(std::all_of(w.begin(), w.end(), [](uint8_t b) { return b == 0; }))
                << run << " " << i;
            std::fill(w.begin(), w.end(), static_cast<uint8_t>(i + 1));
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i][0], i + 1) << i;
            EXPECT_EQ(windows[i][65535], i + 1) << i;
        }
    }
}

}  // namespace
}  // namespace zev
