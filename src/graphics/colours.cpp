#include "graphics/colours.h"

#include "core/player.h"
#include "script/tokenizer.h"
#include "values/expression.h"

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

}  // namespace

void setTextColour(Player& p, uint16_t v) {
    p.colour.textColour = v;
}

void setBackgroundColour(Player& p, uint16_t v) {
    p.colour.backgroundColour = v;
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

}  // namespace zev
