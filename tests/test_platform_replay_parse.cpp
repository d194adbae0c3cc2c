/*
 * Feeds short scripts to parseReplay and compares what comes out: the events in order, the
 * separate queue of line texts, or the error text. The key tests go through keyWords, which calls
 * parsed and reduces the events to their 16-bit words, so a single vector comparison checks
 * number, order and value together. The mouse and error tests look at the script or the message
 * directly. No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/mouse.h"
#include "platform/replay.h"

namespace zev {
namespace {

using Kind = ReplayEvent::Kind;

// A failed parse is reported with its message but does not stop the test, so the caller goes on
// with whatever the script holds by then.
ReplayScript parsed(std::string_view text) {
    ReplayScript script;
    std::string error;
    EXPECT_TRUE(parseReplay(text, "r.txt", script, error)) << error;
    return script;
}

std::vector<uint16_t> keyWords(std::string_view text) {
    std::vector<uint16_t> words;
    for (const ReplayEvent& e : parsed(text).events) {
        // An event of another kind fails the test here but still adds its word, so the length of
        // the result equals the number of events.
        EXPECT_EQ(e.kind, Kind::Key);
        words.push_back(e.keyWord);
    }
    return words;
}

// The high byte is the scan code and the low byte the character: Enter is 0x1C and 0x0D. Keys
// without a character have 0 there, and F11 does not follow on from F10's 0x44. The last row shows
// that case does not matter in key names.
TEST(PlatformReplayParse, NamedKeysGiveBiosKeyWords) {
    struct Case {
        const char* name;
        uint16_t word;
    };
    const Case cases[] = {
        {"Enter", 0x1C0D},     {"Esc", 0x011B},   {"Tab", 0x0F09},    {"Shift+Tab", 0x0F00},
        {"Backspace", 0x0E08}, {"Space", 0x3920}, {"Delete", 0x5300}, {"Insert", 0x5200},
        {"Home", 0x4700},      {"End", 0x4F00},   {"PgUp", 0x4900},   {"PgDn", 0x5100},
        {"Up", 0x4800},        {"Down", 0x5000},  {"Left", 0x4B00},   {"Right", 0x4D00},
        {"F1", 0x3B00},        {"F10", 0x4400},   {"F11", 0x8500},    {"F12", 0x8600},
        {"enter", 0x1C0D},     {"ESC", 0x011B},   {"f5", 0x3F00},     {"shift+tab", 0x0F00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyWords(std::string("key ") + c.name), std::vector<uint16_t>{c.word}) << c.name;
    }
}

TEST(PlatformReplayParse, CharactersCarryTheirKeysScanCodeAndCp866Byte) {
    // One key line may hold several keys. Both a and A carry scan code 0x1E and differ only in the
    // low byte, 0x61 against 0x41.
    EXPECT_EQ(keyWords("key a A 7 ; \\ /"),
              (std::vector<uint16_t>{0x1E61, 0x1E41, 0x0837, 0x273B, 0x2B5C, 0x352F}));
    // Cyrillic on the Russian layout: й on Q, ф on A, ю on '.', ё on '`'.
    EXPECT_EQ(keyWords("key й ф Ю ё щ"),
              (std::vector<uint16_t>{0x10A9, 0x1EE4, 0x349E, 0x29F1, 0x18E9}));
}

TEST(PlatformReplayParse, TypeGivesOneKeyPerCharacterOfTheRestOfTheLine) {
    EXPECT_EQ(keyWords("type a b"), (std::vector<uint16_t>{0x1E61, 0x3920, 0x3062}));
    // One space ends the word type; the second space and the trailing one are text and become
    // 0x3920 each.
    EXPECT_EQ(keyWords("type  кот "),
              (std::vector<uint16_t>{0x3920, 0x13AA, 0x24AE, 0x31E2, 0x3920}));
    // Inside typed text # is a character, not the start of a comment.
    EXPECT_EQ(keyWords("type #1"), (std::vector<uint16_t>{0x0423, 0x0231}));
}

TEST(PlatformReplayParse, MouseShiftWaitShotAndLineEvents) {
    ReplayScript s = parsed(
        "# a comment\n"
        "\n"
        "click 10 20\r\n"
        "click cell 165\n"
        "rclick\n"
        "rclick 5 6\n"
        "rclick cell 0\n"
        "move 639 199\n"
        "move cell 4799\n"
        "   \t\n"
        "shift down\n"
        "shift up\n"
        "wait 400\n"
        "line Bob Alice\n"
        "shot out/a b.png\n"
        "line Петя\n"
        "line\n"
        "key Ctrl+Break\n");
    struct Expected {
        Kind kind;
        int button, x, y;
        bool atPointer;
    };
    // A cell stands for a point inside an 8 x 8 square, 80 squares to a row: 165 is row 2, column
    // 5, so x = 5 * 8 + 3 = 43 and y = 2 * 8 + 3 = 19. The button of the Move rows is not
    // compared.
    const Expected expected[] = {
        {Kind::Click, kLeftButton, 10, 20, false}, {Kind::Click, kLeftButton, 43, 19, false},
        {Kind::Click, kRightButton, 0, 0, true},   {Kind::Click, kRightButton, 5, 6, false},
        {Kind::Click, kRightButton, 3, 3, false},  {Kind::Move, 0, 639, 199, false},
        {Kind::Move, 0, 635, 475, false},
    };
    // Must stop the test on a wrong count, since the indexing below reaches up to event 11. The
    // three line entries are not among the twelve.
    ASSERT_EQ(s.events.size(), 12u);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ReplayEvent& e = s.events[i];
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        EXPECT_EQ(e.x, expected[i].x) << i;
        EXPECT_EQ(e.y, expected[i].y) << i;
        if (e.kind == Kind::Click) {
            EXPECT_EQ(e.button, expected[i].button) << i;
            EXPECT_EQ(e.atPointer, expected[i].atPointer) << i;
        }
    }
    // Comments and blank lines count, and counting starts at 1.
    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_EQ(s.events[7].kind, Kind::Shift);
    EXPECT_TRUE(s.events[7].down);
    EXPECT_FALSE(s.events[8].down);
    EXPECT_EQ(s.events[9].kind, Kind::Wait);
    EXPECT_EQ(s.events[9].ticks, 400u);
    EXPECT_EQ(s.events[10].kind, Kind::Shot);
    EXPECT_EQ(s.events[10].file, "out/a b.png");
    EXPECT_EQ(s.events[11].kind, Kind::CtrlBreak);
    // Texts are kept in script order, converted to CP866, and a bare line gives an empty string
    // rather than nothing.
    EXPECT_EQ(s.lines, (std::deque<std::string>{"Bob Alice", "\x8F\xA5\xE2\xEF", ""}));
}

TEST(PlatformReplayParse, MalformedLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Key names ignore case but event names do not, hence the last row. The bytes E2 82 AC are
    // valid UTF-8 for a character outside CP866, while a lone FF is not UTF-8 at all; key and type
    // tell these apart, line has one message for both.
    const Case cases[] = {
        {"press a", "r.txt:1: unknown event 'press'"},
        {"key a\n\nkey Foo", "r.txt:3: unknown key 'Foo'"},
        {"key", "r.txt:1: key needs at least one key name"},
        {"key ab", "r.txt:1: unknown key 'ab'"},
        {"key F13", "r.txt:1: unknown key 'F13'"},
        {"key F0", "r.txt:1: unknown key 'F0'"},
        {"key F01", "r.txt:1: unknown key 'F01'"},
        {"key F-1", "r.txt:1: unknown key 'F-1'"},
        {"key \xE2\x82\xAC", "r.txt:1: a character CP866 lacks"},
        {"type", "r.txt:1: type needs text"},
        {"type a\xFF", "r.txt:1: text is not UTF-8"},
        {"click 10", "r.txt:1: expected X Y or cell N"},
        {"click", "r.txt:1: expected X Y or cell N"},
        {"click x 5", "r.txt:1: bad position 'x 5'"},
        {"click 1 2 3", "r.txt:1: expected X Y or cell N"},
        {"click cell -1", "r.txt:1: bad cell '-1'"},
        {"move cell 12a", "r.txt:1: bad cell '12a'"},
        {"move 99999999999 1", "r.txt:1: bad position '99999999999 1'"},
        {"shift left", "r.txt:1: expected shift down or shift up"},
        {"wait", "r.txt:1: expected wait TICKS"},
        {"wait -3", "r.txt:1: expected wait TICKS"},
        {"line \xE2\x82\xAC", "r.txt:1: line text is not UTF-8 or holds a character CP866 lacks"},
        {"shot", "r.txt:1: shot needs a file name"},
        {"# fine\nKey a", "r.txt:2: unknown event 'Key'"},
    };
    for (const Case& c : cases) {
        ReplayScript script;
        std::string error;
        EXPECT_FALSE(parseReplay(c.text, "r.txt", script, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace zev
