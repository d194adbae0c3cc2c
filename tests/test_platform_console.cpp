/*
 * Checks a text console that keeps a grid of 80 by 25 cells, each a character with an attribute,
 * and also sends what is written to a C stream. Most tests write through a shared fixture, then
 * look at the cells and the cursor, or read the temporary file back. The two sides differ: a
 * control byte moves the cursor in the grid but goes out unchanged, and CP866 text goes out as
 * UTF-8 unless the console is raw.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/cp866.h"

namespace zev {
namespace {

// A console writing into a temporary file, read back whole by stdoutBytes().
class ConsoleFixture : public ::testing::Test {
  protected:
    // Flushes first, since the console may still hold bytes, then reads from the start, so the
    // result covers everything written since the console was made.
    std::string stdoutBytes() {
        console.flush();
        std::string bytes;
        std::rewind(file);
        // An int keeps EOF apart from every byte value.
        int c;
        while ((c = std::getc(file)) != EOF) bytes += static_cast<char>(c);
        return bytes;
    }
    std::string rowText(int row, int from, int count) {
        std::string text;
        for (int col = from; col < from + count; ++col) {
            text += static_cast<char>(console.cell(col, row).ch);
        }
        return text;
    }

    // Declared before the console, so that it closes after the console's last flush.
    struct OwnedFile {
        std::FILE* f = std::tmpfile();
        ~OwnedFile() { std::fclose(f); }
    } owned;
    // Members are initialised in the order declared, so owned must come before file, and file
    // before console.
    std::FILE* file = owned.f;
    TextConsole console{file, false};
};

TEST_F(ConsoleFixture, ControlBytesMoveTheCursorAsTheDosConsoleDoes) {
    struct Case {
        std::string bytes;
        int col, row;
    };
    // A tab goes to the next multiple of 8: from column 1 to 8, from 8 to 16. From column 79 that
    // is 80, past the edge, so the cursor wraps to the next row.
    const Case cases[] = {
        {"abc", 3, 0},
        {"abc\r", 0, 0},
        {"abc\n", 3, 1},  // LF keeps the column
        {"abc\r\n", 0, 1},
        {"\b", 0, 0},
        {"ab\b", 1, 0},
        {"a\a", 1, 0},
        {"a\t", 8, 0},
        {"\t", 8, 0},
        {"12345678\t", 16, 0},
        {std::string(79, 'x') + "\t", 0, 1},
        {std::string(80, 'x'), 0, 1},  // wraps after column 79
    };
    for (const Case& c : cases) {
        // Clearing also puts the cursor back at 0, 0, so no case depends on the one before.
        console.clear();
        console.write(c.bytes);
        EXPECT_EQ(console.cursorColumn(), c.col) << testing::PrintToString(c.bytes);
        EXPECT_EQ(console.cursorRow(), c.row) << testing::PrintToString(c.bytes);
    }
}

TEST_F(ConsoleFixture, GlyphsTakeTheCurrentAttributeAndBackspaceDoesNotErase) {
    console.setAttribute(0x1E);
    // The backspace moves the cursor from column 2 to 1, and c then replaces b.
    console.write("ab\bc");
    EXPECT_EQ(rowText(0, 0, 3), "ac ");
    EXPECT_EQ(console.cell(1, 0).attr, 0x1E);
    EXPECT_EQ(console.cell(2, 0).attr, 7);  // untouched
    console.write("\a");
    EXPECT_EQ(console.cell(2, 0).ch, ' ');
}

TEST_F(ConsoleFixture, TheBottomRowScrollsUp) {
    // The 25th line feed comes on the bottom row and scrolls once: line0 is lost, line24 moves up
    // to row 23 and row 24 is blank.
    for (int i = 0; i < 25; ++i) console.print("line%d\r\n", i);
    EXPECT_EQ(console.cursorRow(), 24);
    EXPECT_EQ(rowText(0, 0, 5), "line1");
    EXPECT_EQ(rowText(23, 0, 6), "line24");
    EXPECT_EQ(rowText(24, 0, 6), "      ");
    console.setAttribute(0x20);
    console.write("\n");  // the new row is blank in the current attribute
    EXPECT_EQ(console.cell(0, 24).attr, 0x20);
    EXPECT_EQ(rowText(22, 0, 6), "line24");
}

TEST_F(ConsoleFixture, ClearBlanksWithTheAttributeAndWritesNothingOut) {
    console.write("xyz");
    console.setAttribute(0x4F);
    console.clear();
    EXPECT_EQ(console.cell(0, 0).ch, ' ');
    EXPECT_EQ(console.cell(79, 24).attr, 0x4F);
    EXPECT_EQ(console.cursorColumn(), 0);
    EXPECT_EQ(stdoutBytes(), "xyz");
}

TEST_F(ConsoleFixture, StdoutGetsEveryByteWithCp866AsUtf8) {
    std::string bytes = "A\r\n\t\b\a";
    // Appended by itself because a string literal converted to std::string would end at the zero.
    bytes += '\0';
    bytes += "\x8F\xE0\xA8\xA2\xA5\xE2";  // "Привет" in CP866
    bytes += "\xB0\xFF";
    console.write(bytes);
    EXPECT_EQ(stdoutBytes(), std::string("A\r\n\t\b\a") + '\0' + "Привет" + "\u2591" + "\u00A0");
}

TEST(PlatformConsole, RawModePassesCp866Through) {
    std::FILE* file = std::tmpfile();
    {
        TextConsole console(file, true);
        // Four bytes in and four out; converted to UTF-8 they would be six, as the first two take
        // two bytes each.
        console.write("\x8F\xFF z");
    }  // the destructor flushes
    std::rewind(file);
    // Larger than the four bytes expected, so that surplus output would show in the count.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, file), 4u);
    EXPECT_EQ(std::string(buf, 4), "\x8F\xFF z");
    std::fclose(file);
}

TEST_F(ConsoleFixture, PrintFormatsLikePrintfEvenBeyondSmallBuffers) {
    console.print("ERR %03d: %s %ld %x %c", 6, "Mouse", 70000L, 255, 'q');
    std::string big(1000, 'w');
    console.print("[%s]", big.c_str());
    EXPECT_EQ(stdoutBytes(), "ERR 006: Mouse 70000 ff q[" + big + "]");
}

TEST_F(ConsoleFixture, MillionsOfBytesArriveInOrder) {
    std::string chunk;
    for (int i = 0; i < 256; ++i) chunk += static_cast<char>(i);
    std::string expected;
    for (int i = 0; i < 8192; ++i) {
        console.write(chunk);
        // The expected text uses the library's own conversion, so this checks order and
        // completeness, not the character table.
        expected += cp866ToUtf8(chunk);
    }
    EXPECT_TRUE(stdoutBytes() == expected);  // 2 MiB in, no diff print
}

}  // namespace
}  // namespace zev
