// The answer fields of a template: binding a field to its font, making its font current.
#include "interaction/answer_field.h"

#include "core/player.h"
#include "graphics/fonts.h"

namespace zev {

void AnswerField::bindFont(Player& p, uint16_t index) {
    loadFontLibrary(p);
    if (index < p.fontLibrary.fontCount) fontIndex = index;
    fontOffset = p.fontLibrary.fontOffsets[fontIndex];
    const CellSize cells = fontCellSize(p, fontIndex);
    cellWidth = cells.width;
    cellHeight = cells.height;
}

// The field's own record of its font: the library is not consulted.
void AnswerField::makeCurrent(Player& p) {
    p.font.currentFont = fontIndex;
    p.font.cellHeight = cellHeight;
    p.font.cellWidth = cellWidth;
}

void initAnswerFields(Player& p) {
    for (AnswerField& field : p.answer.fields) field.bindFont(p, 0);
}

}  // namespace zev
