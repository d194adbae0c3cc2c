/*
 * Runs the print statement in its two forms and places text on an 80-column character grid.
 * execPrint picks the target: the plain form sends each item to the console at once, while the '@'
 * form gathers the items in a buffer, echoes it to the console and hands it to layoutText. That
 * function starts at the named object's cell, obeys the control codes and rebuilds the answer
 * fields in p.answer. The buffered text is therefore complete, with its length checked, before the
 * first glyph is drawn.
 */
#include "interaction/print.h"

#include <cstring>
#include <string_view>

#include "script/char_classes.h"
#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "graphics/fonts.h"
#include "graphics/screen.h"
#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {
namespace {

// Items may fill 256 characters; a tab or the closing line break can follow the last one.
constexpr uint32_t kTextLimit = 256;
// An 11-character number appended at length 245 brings the text to 256; a carriage return, a line
// feed and the zero byte then make 259.
constexpr uint32_t kTextBufferSize = kTextLimit + 3;
constexpr uint32_t kNumberAppendLimit = 246;

// Control codes of a laid-out text.
constexpr uint8_t kSavedFontCode = 1;
constexpr uint8_t kFont3Code = 2;
constexpr uint8_t kFont4Code = 3;

// Where the '@' form builds its text; the plain form writes straight to the console.
struct PrintTarget {
    char* text = nullptr;
    uint32_t length = 0;
};

void appendText(Player& p, PrintTarget& out, std::string_view piece) {
    if (out.text == nullptr) {
        p.pc.console.write(piece);
        return;
    }
    // No bound is checked here: appendValue tests the length before each item, and the spare bytes
    // take what follows the last one.
    std::memcpy(out.text + out.length, piece.data(), piece.size());
    out.length += piece.size();
    out.text[out.length] = 0;
}

void appendValue(Player& p, PrintTarget& out, const Value& v) {
    if (v.isNumber()) {
        if (out.text != nullptr && out.length >= kNumberAppendLimit) scriptError(p, kIllegalCall);
        char digits[12];
        appendText(p, out, std::string_view(digits, formatNumber(v.number, digits)));
        return;
    }
    const std::string_view piece(v.text);
    // A string has to leave the total below 256: at length 250 it may add 5 characters but not 6.
    if (out.text != nullptr && out.length + piece.size() >= kTextLimit)
        scriptError(p, kIllegalCall);
    appendText(p, out, piece);
}

// The items up to the end of the statement; the separator behind the last one.
char printItems(Player& p, PrintTarget& out) {
    char separator = 0;
    for (;;) {
        nextToken(p);
        if (atStatementEnd(p)) return separator;
        putBackToken(p);
        Value v = evaluateExpression(p);
        nextToken(p);
        appendValue(p, out, v);
        releaseValue(p, v);
        // A token that is neither ',' nor ';' is put back and read again at the top of the loop,
        // which ends there or takes it as the start of another item. With no items the result is
        // 0.
        separator = p.tok.tokenText[0];
        if (separator == ',')
            appendText(p, out, "\t");
        else if (separator != ';')
            putBackToken(p);
    }
}

struct Layout {
    uint16_t lineStart;
    uint16_t cell;
    uint16_t lineStep;
};

// The new line keeps the anchor's column: with a step of 160, line start 165 (row 2, column 5)
// becomes 325 (row 4, column 5).
void newLine(Layout& at) {
    at.lineStart += at.lineStep;
    at.cell = at.lineStart;
}

void registerField(Player& p, uint16_t cell) {
    AnswerState& a = p.answer;
    a.fieldCells[a.fieldCount] = static_cast<int16_t>(cell);
    a.fields[a.fieldCount].bindFont(p, p.font.currentFont);
    if (++a.fieldCount > kMaxFields) a.fieldCount = kMaxFields;
}

// One visible character; next is the character behind it in the text.
void layOutGlyph(Player& p, Layout& at, uint8_t ch, uint8_t next) {
    if (80 - at.cell % 80 < p.font.cellWidth) newLine(at);
    if (p.debugMode)
        p.pc.console.put(ch);
    else
        drawGlyph(p, ch, at.cell);
    if (ch == '_') registerField(p, at.cell);
    at.cell += p.font.cellWidth;
    // A glyph that fills the row leaves the cell at column 0 of the next one, so the line breaks
    // here, unless a '\n' follows and does it; both together would skip a line.
    if (at.cell % 80 == 0 && next != '\n') newLine(at);
}

}  // namespace

void execPrint(Player& p) {
    PrintTarget out;
    char* position = nullptr;
    nextToken(p);
    if (p.tok.tokenKind == TokenKind::Keyword && p.tok.tokenCode == kAt) {
        out.text = static_cast<char*>(trackedAlloc(p, kTextBufferSize));
        out.text[0] = 0;
        position = evaluateString(p);
        nextToken(p);
        if (!tokenIsDelimiter(p, ',')) scriptError(p, kSyntaxError);
    } else {
        putBackToken(p);
    }
    const char separator = printItems(p, out);
    if (separator != ',' && separator != ';') appendText(p, out, "\r\n");
    if (out.text == nullptr) return;
    p.pc.console.print("## AT %s PRINT: %s\n\r", position, out.text);
    // Just the first character names the object. An empty position gives 0, which is no letter, so
    // findObjectCell ends in its error.
    layoutText(p, out.text, static_cast<uint8_t>(position[0]));
    trackedFree(p, out.text);
    releaseString(p, position);
}

void layoutText(Player& p, const char* text, uint8_t objectLetter) {
    const uint16_t anchor = static_cast<uint16_t>(findObjectCell(p, objectLetter));
    const uint16_t savedFont = p.font.currentFont;
    Layout at{anchor, anchor, static_cast<uint16_t>(80 * p.font.cellHeight)};
    p.answer.fieldCount = 0;
    for (const uint8_t* s = reinterpret_cast<const uint8_t*>(text); *s != 0; ++s) {
        switch (*s) {
            case '\r':
                at.cell = at.lineStart;
                break;
            case '\n':
                newLine(at);
                break;
            case kSavedFontCode:
                selectFont(p, savedFont);
                break;
            case kFont3Code:
                selectFont(p, 3);
                break;
            case kFont4Code:
                selectFont(p, 4);
                break;
            default:
                layOutGlyph(p, at, *s, s[1]);
                break;
        }
    }
    p.answer.fieldCells[p.answer.fieldCount] = -1;
    selectFont(p, savedFont);
}

int findObjectCell(Player& p, uint8_t letter) {
    if (isLetter(letter)) {
        // findInGrid counts from 1 and keeps 0 for "not found", hence the step back to a cell
        // index.
        const int position = findInGrid(p, letter, p.cellCount);
        if (position != 0) return position - 1;
    }
    char message[] = "Object '.' not found in map ";
    message[8] = static_cast<char>(letter);
    fatalError(p, message, 9);
}

}  // namespace zev
