// Text layout at an object and the two answer forms: field cells and wrapping, font codes,
// field binding, groups, Tab and Backspace, the pointer test, typed answers and time limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/player.h"
#include "graphics/fonts.h"
#include "graphics/screen.h"
#include "input/keyboard.h"
#include "interaction/answer_field.h"
#include "interaction/ask.h"
#include "interaction/text_layout.h"
#include "platform/host.h"
#include "platform/machine.h"

#include "machine_rig.h"

namespace zev {
namespace {

// Key words carry the character in the low byte. Keys without a character have 0 there and their
// code in the high byte, as 0x4D00 has 0x4D.
constexpr uint16_t kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9, kRightArrow = 0x4D00,
                   kDeleteWord = 0x5300;

// Fonts 0 to 3: 8 x 8, 16 x 16, 8 x 16 and 24 x 8 pixels (cells 1x1, 2x2, 1x2, 3x1).
std::vector<uint8_t> testFontLibrary() {
    std::vector<uint8_t> lib;
    for (auto [w, h] : {std::pair{8, 8}, {16, 16}, {8, 16}, {24, 8}}) {
        // Glyph rows are padded to whole bytes: 16 x 16 gives 32 bytes a glyph, 24 x 8 gives 24.
        const int glyphBytes = h * ((w + 7) / 8);
        // Each font starts with these four words, low byte first, followed by its 256 glyphs. Font
        // 0 therefore takes 8 + 2048 bytes, and font 1 begins at 2056.
        for (int v : {0x55AA, w, h, glyphBytes}) {
            lib.push_back(v & 0xFF);
            lib.push_back(v >> 8);
        }
        // The glyphs are blank, as these tests look at cells and font numbers and not at pixels.
        lib.resize(lib.size() + glyphBytes * 256, 0);
    }
    return lib;
}

struct FieldsTest : test::MachineTest {
    void SetUp() override {
        writeSideFile("font.lib", testFontLibrary());
        useGrid();
        initAnswerFields(p);
    }

    // Copies just the registered fields; the -1 that ends the list is left out and checked
    // separately.
    std::vector<int> fieldCells() const {
        return {p.answer.fieldCells.begin(), p.answer.fieldCells.begin() + p.answer.fieldCount};
    }
    // Keys for the answer routines, ahead of the BIOS buffer and without its 15-key limit.
    void keys(const std::vector<uint16_t>& words) {
        // Unread keys come back last in, first out, so the words are pushed from the end. For the
        // same reason a key without a character pushes its code before the 0: {'a', kRightArrow}
        // is pushed as 0x4D, 0, 'a' and read as 'a', 0, 0x4D.
        for (auto w = words.rbegin(); w != words.rend(); ++w) {
            if ((*w & 0xFF) != 0) {
                unreadKey(p, *w & 0xFF);
            } else {
                unreadKey(p, *w >> 8);
                unreadKey(p, 0);
            }
        }
    }
    void typeText(const std::string& text) {
        std::vector<uint16_t> words(text.begin(), text.end());
        keys(words);
    }
    std::string fieldAnswer(const char* templ, const std::vector<uint16_t>& words) {
        // Cell 810 is row 10, column 10. The letter must be on the grid before layoutText looks
        // for it, and the layout must register the fields before editFields can fill them. Calls
        // can follow one another in a test, since each layout starts a new set of fields.
        grid[810] = 'T';
        layoutText(p, templ, 'T');
        keys(words);
        return editFields(p);
    }
};

// ---------------------------------------------------------------- layout

struct LayoutCase {
    const char* what;
    int anchor;
    uint16_t font;
    const char* text;
    std::vector<int> cells;
};

TEST_F(FieldsTest, FieldsLandWhereTheLayoutPutsThem) {
    // A cell number is row * 80 + column. In the first case 876 is row 10, column 76: two glyphs
    // two columns wide fill the row to its edge, and the third goes two rows down to the anchor's
    // column, 12 * 80 + 76 = 1036. In the second, LF also returns to the anchor's column: after
    // the field at 810 the next is at 890, not 891.
    const LayoutCase cases[] = {
        {"two columns wide wraps to the anchor's column", 876, 1, "___", {876, 878, 1036}},
        {"CR returns, LF steps down", 810, 0, "a_\r_\n_", {811, 810, 890}},
        {"CR LF is one new line", 810, 0, "_\r\n_", {810, 890}},
        {"a glyph ending at the edge wraps the next", 878, 0, "___", {878, 879, 958}},
        {"a line feed after the edge adds no second line", 878, 0, "__\n_", {878, 879, 958}},
        {"font codes switch the width, not the line step",
         810,
         0,
         "\x02__\n\x01__",
         {810, 813, 890, 891}},
        {"a font beyond the library keeps the current one", 810, 0, "\x03__", {810, 811}},
    };
    for (const LayoutCase& c : cases) {
        grid.assign(kGridBytes, ' ');
        grid[c.anchor] = 'W';
        selectFont(p, c.font);
        layoutText(p, c.text, 'W');
        EXPECT_EQ(fieldCells(), c.cells) << c.what;
        // The list must end in -1 right after the last field, also when an earlier case registered
        // more of them.
        EXPECT_EQ(p.answer.fieldCells[p.answer.fieldCount], -1) << c.what;
        // Font codes in the text act only during the layout; afterwards the font selected before
        // it is current again.
        EXPECT_EQ(p.font.currentFont, c.font) << c.what;
    }
}

TEST_F(FieldsTest, FieldsRememberTheFontTheyWereDrawnWith) {
    grid[810] = 'T';
    // With font 0 current, code 2 selects font 3 and code 1 goes back to font 0. Each field keeps
    // its own font data, so later changes of the current font don't affect it.
    layoutText(p, "_\x02_\x01_", 'T');
    EXPECT_EQ(p.answer.fields[0].fontIndex, 0);
    EXPECT_EQ(p.answer.fields[1].fontIndex, 3);
    EXPECT_EQ(p.answer.fields[1].cellWidth, 3);
    EXPECT_EQ(p.answer.fields[1].fontOffset, p.fontLibrary.fontOffsets[3]);
    EXPECT_EQ(p.answer.fields[2].fontIndex, 0);

    p.answer.fields[1].bindFont(p, 9);  // beyond the library: the old font stays
    EXPECT_EQ(p.answer.fields[1].fontIndex, 3);
    p.answer.fields[1].makeCurrent(p);
    EXPECT_EQ(p.font.currentFont, 3);
    EXPECT_EQ(p.font.cellWidth, 3);
    EXPECT_EQ(p.font.cellHeight, 1);
}

TEST_F(FieldsTest, AtMost126FieldsAreRegistered) {
    grid[0] = 'A';
    layoutText(p, std::string(130, '_').c_str(), 'A');
    EXPECT_EQ(p.answer.fieldCount, kMaxFields);
    // The end mark sits at index kMaxFields, so the cell array needs one entry more than the
    // highest number of fields.
    EXPECT_EQ(p.answer.fieldCells[kMaxFields], -1);
}

TEST_F(FieldsTest, DebugLayoutWritesTheVisibleCharacters) {
    p.debugMode = true;
    grid[810] = 'T';
    // Font codes and line ends move the layout but are left out of the trace, which keeps the
    // field's underscore.
    layoutText(p, "ab\x02_\r\n\x01z", 'T');
    EXPECT_EQ(console(), "ab_z");
}

struct MissingObject {
    uint8_t letter;
    const char* message;
};

TEST_F(FieldsTest, ObjectOutsideTheSearchedCellsIsFatal) {
    grid[810] = 'T';
    // Only cells 0 to 799 are searched now, so the T at 810 is on the grid and still counts as
    // missing. The letter 0 cuts its message short right after the opening quote.
    p.cellCount = 800;
    const MissingObject cases[] = {
        {'T', "ERR 009: Object 'T' not found in map \r\n"},
        {'5', "ERR 009: Object '5' not found in map \r\n"},
        {' ', "ERR 009: Object ' ' not found in map \r\n"},
        {0, "ERR 009: Object '\r\n"},
    };
    for (const MissingObject& c : cases) {
        EXPECT_THROW(findObjectCell(p, c.letter), PlayerExit);
        EXPECT_NE(console().find(c.message), std::string::npos) << c.message;
    }
    // With the full count the same letter is found, which shows that the limit alone had hidden
    // it.
    p.cellCount = kGridCells;
    EXPECT_EQ(findObjectCell(p, 'T'), 810);
}

// ---------------------------------------------------------------- the field form

struct EditCase {
    const char* what;
    const char* templ;
    std::vector<uint16_t> keys;
    const char* answer;
};

TEST_F(FieldsTest, EditingFields) {
    // The answer has one character per field, with a space for an empty one; the template's own
    // spaces are not part of it. So "___ __" gives five characters, and a, b, Tab, c gives "ab c
    // ". In the keypad case the four Right keys lead from cell 810 to 814, the first field of the
    // second group, because 813 is the gap.
    const EditCase cases[] = {
        {"Tab goes to the next group", "___ __", {'a', 'b', kTab, 'c', kEnter}, "ab c "},
        {"typing past the last field replaces it", "___", {'a', 'b', 'c', 'd', kEnter}, "abd"},
        {"Backspace clears the last field, then the one before",
         "___",
         {'a', 'b', 'c', kBackspace, kBackspace, kEnter},
         "a  "},
        {"Backspace clears the field before", "___", {'a', 'b', kBackspace, 'x', kEnter}, "ax "},
        {"Backspace never clears a single field", "_", {'a', kBackspace, kEnter}, "a"},
        {"Space empties a field", "_", {'a', ' ', kEnter}, " "},
        {"Delete is a character here", "__", {kDeleteWord, kEnter}, "\t "},
        {"the keypad points at a field",
         "___ __",
         {kRightArrow, kRightArrow, kRightArrow, kRightArrow, 'k', kEnter},
         "   k "},
        {"no fields: keys do nothing", "abc", {'x', kBackspace, kTab, kEnter}, ""},
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(fieldAnswer(c.templ, c.keys), c.answer) << c.what;
        EXPECT_EQ(p.answer.exitKey, kEnter) << c.what;
    }
}

TEST_F(FieldsTest, ShiftTabGoesToTheLastFieldOfThePreviousGroup) {
    m.keyboard.setShiftFlags(kShiftLeft);
    // After d the fifth field is current. Shift+Tab goes back to the third, the end of the first
    // group, so z replaces c.
    EXPECT_EQ(fieldAnswer("___ __", {'a', 'b', 'c', 'd', kTab, 'z', kEnter}), "abzd ");
}

TEST_F(FieldsTest, ClickOnAnObjectTypesItsLetter) {
    grid[1610] = 'M';
    // Pixel (83, 163) lies in column 10, row 20, which is the cell 1610 holding M.
    m.mouse.hostMove(8 * 10 + 3, 8 * 20 + 3);
    m.mouse.hostButton(kLeftButton, true);
    m.mouse.hostButton(kLeftButton, false);
    // No finishing key is queued, so the time limit is what ends this answer.
    p.answer.answerTimeLimit = 2;
    EXPECT_EQ(fieldAnswer("__", {}), "M ");
}

TEST_F(FieldsTest, FieldAnswerEndsAtTheTimeLimit) {
    p.answer.answerTimeLimit = 3;
    const uint32_t start = m.clock.ticks();
    EXPECT_EQ(fieldAnswer("__", {'q'}), "q ");
    // 9 marks an answer ended by time; what was typed until then is kept.
    EXPECT_EQ(p.answer.exitKey, 9);
    EXPECT_EQ(m.clock.ticks(), start + 3);
}

TEST_F(FieldsTest, EscEndsTheFieldFormEvenAsAFinishingKey) {
    // The finishing keys are a list ended by 0. The typed form would accept 27 from it as the end
    // of the answer, but here Esc leaves the player with status 0.
    p.answer.enterKeys = {13, 27, 0};
    try {
        fieldAnswer("__", {kEsc});
        FAIL() << "Esc did not end the player";
    } catch (const PlayerExit& e) {
        EXPECT_EQ(e.status, 0);
    }
}

TEST_F(FieldsTest, DebugEchoNamesTheCell) {
    p.debugMode = true;
    fieldAnswer("__", {'a', kEnter});
    // The echo follows the "__" traced by the layout and gives the field's cell and the key typed
    // there.
    EXPECT_NE(console().find("__ @810'a'"), std::string::npos);
}

// ---------------------------------------------------------------- the typed form

struct TypedCase {
    const char* what;
    uint16_t length;
    std::vector<uint16_t> keys;
    const char* answer;
    uint8_t exitKey;
};

TEST_F(FieldsTest, TypedAnswers) {
    // exitKey is 10 when the length is reached and 13 for Enter. Delete empties the answer here,
    // while in the field form it types a character. The expected text for Tab is split because the
    // a would otherwise be read as a digit of the hex escape.
    const TypedCase cases[] = {
        {"one key", 1, {'x'}, "x", 10},
        {"Enter first", 1, {kEnter}, "", 13},
        {"spaces are not typed", 127, {'a', ' ', 'b', kEnter}, "ab", 13},
        {"Backspace", 5, {'a', 'b', kBackspace, 'c', kEnter}, "ac", 13},
        {"Delete empties", 5, {'a', 'b', kDeleteWord, 'c', kEnter}, "c", 13},
        {"Tab is stored as 12",
         2,
         {kTab, 'a'},
         "\x0C"
         "a",
         10},
        {"length 0", 0, {}, "", 10},
    };
    for (const TypedCase& c : cases) {
        keys(c.keys);
        EXPECT_EQ(std::string(readTypedAnswer(p, c.length)), c.answer) << c.what;
        EXPECT_EQ(p.answer.exitKey, c.exitKey) << c.what;
        // No unread key may remain, or it would be taken as input by the next case.
        EXPECT_EQ(p.input.keyDepth, 0) << c.what;
    }
}

TEST_F(FieldsTest, TypedAnswerStopsAtTheBuffer) {
    typeText(std::string(127, 'x'));
    // This key goes to the BIOS buffer, which is read after the unread keys. It must still be
    // there at the end: the answer stops at 127 characters although 300 were asked for.
    m.keyboard.push('y');
    EXPECT_EQ(std::string(readTypedAnswer(p, 300)), std::string(127, 'x'));
    EXPECT_EQ(p.answer.exitKey, 10);
    EXPECT_FALSE(m.keyboard.empty());
}

TEST_F(FieldsTest, TypedAnswerTimesOut) {
    p.answer.answerTimeLimit = 4;
    typeText("ab");
    EXPECT_EQ(std::string(readTypedAnswer(p, 10)), "ab");
    EXPECT_EQ(p.answer.exitKey, 9);
    EXPECT_EQ(m.clock.ticks(), 4u);

    // A limit of 0 ends the answer at once, and the text of the answer before it must not show
    // through.
    p.answer.answerTimeLimit = 0;
    EXPECT_EQ(std::string(readTypedAnswer(p, 10)), "");
    EXPECT_EQ(p.answer.exitKey, 9);
}

TEST_F(FieldsTest, EscFinishesATypedAnswerOnlyAsAFinishingKey) {
    p.answer.enterKeys = {13, 27, 0};
    keys({'a', kEsc});
    EXPECT_EQ(std::string(readTypedAnswer(p, 5)), "a");
    EXPECT_EQ(p.answer.exitKey, 27);

    // With 27 gone from the list, the same key ends the player instead of the answer.
    p.answer.enterKeys = {13, 0};
    keys({kEsc});
    EXPECT_THROW(readTypedAnswer(p, 5), PlayerExit);
}

TEST_F(FieldsTest, TypedAnswerHidesThePointerAndTracesInDebugMode) {
    p.debugMode = true;
    keys({'x', 'y', kEnter});
    readTypedAnswer(p, 5);
    EXPECT_FALSE(p.input.mouseShown);
    EXPECT_NE(console().find("\r\n===Answ 'xy'"), std::string::npos);
}

}  // namespace
}  // namespace zev
