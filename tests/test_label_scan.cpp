// The label scan the player and zevc's checks share: which tokens are labels, the position
// behind each, and the text left behind; and when two label names are one label.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/label_scan.h"

namespace zev {
namespace {

struct Found {
    std::string text;
    uint32_t position;
    bool operator==(const Found&) const = default;
    friend void PrintTo(const Found& f, std::ostream* os) { *os << f.text << "@" << f.position; }
};

// Scans text (plain, without literals) as a block whose program starts at offset 2.
std::pair<std::vector<Found>, std::string> scan(const std::string& text) {
    std::vector<uint8_t> block = {2, 0};
    block.insert(block.end(), text.begin(), text.end());
    const uint32_t size = static_cast<uint32_t>(block.size());
    block.push_back(0);
    std::vector<Found> found;
    forEachLabel(
        block.data(), size, 2, [&](uint32_t pos) { return scanToken(block.data(), size, pos); },
        [&](const CachedToken& t, uint32_t position) {
            found.push_back({std::string(block.begin() + t.textStart,
                                         block.begin() + t.textStart + t.textLength),
                             position});
        });
    return {found, std::string(block.begin() + 2, block.end() - 1)};
}

TEST(LabelScan, FirstTokensOfLinesThatAreNumbersOrNamesWithAColon) {
    const auto [found, left] = scan("10 x = 1\r\n  start: y = 2\r\nz = 3: w:\r\nloop : v\r\n20");
    EXPECT_EQ(found, (std::vector<Found>{{"10", 4}, {"start", 20}, {"20", 51}}));
    // Labels and their colons are blanked; a name with a blank before its ':' is no label,
    // nor is a name behind a ':' of the same line.
    EXPECT_EQ(left, "   x = 1\r\n         y = 2\r\nz = 3: w:\r\nloop : v\r\n  ");
}

TEST(LabelScan, AnEmptyTextHasNone) {
    const auto [found, left] = scan("");
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(left, "");
}

// The one rule the player's jumps and definitions and zevc's checks follow.
TEST(LabelNames, SameLabelWhenTheKeptCharactersAgree) {
    struct Case {
        const char *a, *b;
        bool exact, folded;
    };
    const Case cases[] = {
        {"loop", "loop", true, true},
        {"Loop", "LOOP", false, true},             // Latin letters fold for a jump only
        {"loop", "loop1", false, false},           // a prefix is another name
        {"abcdefghi", "abcdefghiXY", true, true},  // nine characters are kept
        {"abcdefghiX", "abcdefghiY", true, true},  // so these clash
        {"abcdefghI", "abcdefghiZ", false, true},
        {"abcdefgh", "abcdefghi", false, false},
        {"\x8C\xA5\xE2\xAA\xA0", "\xAC\xA5\xE2\xAA\xA0", false, false},  // CP866 letters never fold
        {"10", "010", false, false},                                     // number labels are text
        {"a_1", "A_1", false, true},
        {"", "", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameLabelName(c.a, c.b, LabelCase::Exact), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(sameLabelName(c.b, c.a, LabelCase::Exact), c.exact) << c.b << " " << c.a;
        EXPECT_EQ(sameLabelName(c.a, c.b, LabelCase::Folded), c.folded) << c.a << " " << c.b;
        EXPECT_EQ(sameLabelName(c.b, c.a, LabelCase::Folded), c.folded) << c.b << " " << c.a;
    }
}

}  // namespace
}  // namespace zev
