/*
 * Draws a text on the 80-column grid, starting at the cell where an object's letter is found.
 * layoutText walks the bytes once: line breaks move the Layout cursor, codes 1 to 3 switch the
 * font, and the rest goes through layOutGlyph, which also wraps lines. Each '_' adds an answer
 * field to p.answer, replacing those of the text before.
 */
#include "interaction/text_layout.h"

#include "core/player.h"
#include "graphics/fonts.h"
#include "graphics/screen.h"

namespace zev {
namespace {

// Control codes of a laid-out text.
constexpr uint8_t kSavedFontCode = 1;
constexpr uint8_t kFont3Code = 2;
constexpr uint8_t kFont4Code = 3;

struct Layout {
    uint16_t lineStart;
    uint16_t cell;
    uint16_t lineStep;
};

void newLine(Layout& at) {
    at.lineStart += at.lineStep;
    at.cell = at.lineStart;
}

void registerField(Player& p, uint16_t cell) {
    AnswerState& a = p.answer;
    a.fieldCells[a.fieldCount] = static_cast<int16_t>(cell);
    a.fields[a.fieldCount].bindFont(p, p.font.currentFont);
    // At kMaxFields the count stops growing, and further fields reuse the slot at that index.
    if (++a.fieldCount > kMaxFields) a.fieldCount = kMaxFields;
}

// One visible character; next is the character behind it in the text.
void layOutGlyph(Player& p, Layout& at, uint8_t ch, uint8_t next) {
    // Wraps before a glyph that would cross the right edge: at column 79 one cell is left, too few
    // for a width of 2.
    if (80 - at.cell % 80 < p.font.cellWidth) newLine(at);
    if (p.debugMode)
        p.pc.console.put(ch);
    else
        drawGlyph(p, ch, at.cell);
    if (ch == '_') registerField(p, at.cell);
    at.cell += p.font.cellWidth;
    if (at.cell % 80 == 0 && next != '\n') newLine(at);
}

}  // namespace

void layoutText(Player& p, const char* text, uint8_t objectLetter) {
    const uint16_t anchor = static_cast<uint16_t>(findObjectCell(p, objectLetter));
    const uint16_t savedFont = p.font.currentFont;
    // The line step is fixed by the font in use at entry; later font codes do not alter the
    // spacing.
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
    // The -1 marks the end of the field list, also when the text has no '_'.
    p.answer.fieldCells[p.answer.fieldCount] = -1;
    selectFont(p, savedFont);
}

}  // namespace zev
