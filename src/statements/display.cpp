// The statements of the screen: show, map, font, color and blink read their operands here
// and leave the drawing to the graphics.
#include "statements/display.h"

#include "core/player.h"
#include "graphics/blink.h"
#include "graphics/colours.h"
#include "graphics/fonts.h"
#include "graphics/maps.h"
#include "graphics/pictures.h"
#include "graphics/screen.h"
#include "script/tokenizer.h"
#include "statements/operands.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {
namespace {

constexpr int32_t kOmitted = -1;

bool atLineEnd(const Player& p) {
    return p.tok.tokenCode == kEndOfLine;
}

// A value that may be left out: a ',' standing where it would begin.
int32_t optionalValue(Player& p) {
    nextToken(p);
    const bool omitted = tokenIsDelimiter(p, ',');
    putBackToken(p);
    return omitted ? kOmitted : evaluateNumber(p);
}

// Reads the separator behind a value; false at the end of the line (left for the caller).
bool separatorFollows(Player& p) {
    nextToken(p);
    if (!atLineEnd(p)) return true;
    putBackToken(p);
    return false;
}

// The optional ", set" behind the pattern or template.
uint16_t readSpriteSet(Player& p) {
    nextToken(p);
    if (tokenIsDelimiter(p, ',')) return static_cast<uint16_t>(evaluateNumber(p));
    putBackToken(p);
    return 0;
}

// The count form: "blink count at object using template[, set]".
void blinkField(Player& p, int count) {
    expectKeyword(p, kAt);
    char* object = evaluateString(p);
    const int start = findObjectCell(p, static_cast<uint8_t>(object[0]));
    releaseString(p, object);
    expectKeyword(p, kUsing);
    char* text = evaluateString(p);
    const uint16_t set = readSpriteSet(p);
    blinkAnswerField(p, start, text, count, set);
    releaseString(p, text);
}

}  // namespace

void execShow(Player& p) {
    char* name = evaluateString(p);
    int position = -1;
    nextToken(p);
    if (isKeyword(p, kOn)) {
        char* object = evaluateString(p);
        position = findObjectCell(p, static_cast<uint8_t>(object[0]));
        releaseString(p, object);
        nextToken(p);
    }
    char* chars = nullptr;
    if (isKeyword(p, kAt)) {
        chars = evaluateString(p);
    } else {
        putBackToken(p);
    }
    if (p.debugMode) {
        if (chars != nullptr) {
            p.pc.console.print("## SHOW %s AT %s\r\n", name, chars);
        } else {
            p.pc.console.print("## SHOW %s\r\n", name);
        }
    }
    if (chars != nullptr) {
        showPictureMasked(p, name, chars, position);
        releaseString(p, chars);
    } else {
        showPicture(p, name, position);
    }
    releaseString(p, name);
}

void execMap(Player& p) {
    char* name = evaluateString(p);
    p.pc.console.print("## MAP %s\r\n", name);
    loadMap(p, name);
    releaseString(p, name);
}

void execFont(Player& p) {
    const int32_t n = evaluateNumber(p);
    p.pc.console.print("## FONT %d\r\n", static_cast<int16_t>(n));
    selectFont(p, static_cast<uint16_t>(n));
}

void execColor(Player& p) {
    const int32_t text = optionalValue(p);
    int32_t background = kOmitted;
    int32_t answer = kOmitted;
    if (separatorFollows(p)) {
        background = optionalValue(p);
        if (separatorFollows(p)) answer = evaluateNumber(p);
    }
    // Colour values are 16-bit: the trace and the settings see the low 16 bits.
    const int16_t t = static_cast<int16_t>(text);
    const int16_t b = static_cast<int16_t>(background);
    const int16_t a = static_cast<int16_t>(answer);
    p.pc.console.print("## COLOR %d,%d,%d\r\n", t, b, a);
    if (t >= 0) setTextColour(p, static_cast<uint16_t>(t));
    if (b >= 0) setBackgroundColour(p, static_cast<uint16_t>(b));
    if (a >= 0) p.answer.answerColour = a;
}

void execBlink(Player& p) {
    Value first = evaluateExpression(p);
    if (first.isString()) {
        blinkCells(p, first.text, readSpriteSet(p));
        releaseValue(p, first);
        return;
    }
    const auto count = static_cast<int16_t>(first.number);
    if (count < 1) scriptError(p, kOutOfRange);
    blinkField(p, count);
}

}  // namespace zev
