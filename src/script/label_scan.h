// The label scan, which the player makes before a script runs and zevc's checks make as the
// player does: the first token of each line is a label when it is a number, or a name with
// a ':' right behind it (the ':' belongs to the label). Each label is blanked out of the
// text, so that the statements read past it. And the rule by which two label names are one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/char_classes.h"
#include "script/run_state.h"
#include "script/tokenizer.h"

namespace zev {

// The characters of a label name the player keeps and compares.
inline constexpr size_t kLabelNameKept = kLabelNameSize - 1;

// A jump finds a label by its name with the case of the Latin letters folded; a second
// definition clashes with a first of the same name, case counted.
enum class LabelCase : uint8_t { Exact, Folded };

// Whether a and b name the same label: their first kLabelNameKept characters are equal.
inline bool sameLabelName(std::string_view a, std::string_view b, LabelCase labelCase) {
    a = a.substr(0, kLabelNameKept);
    b = b.substr(0, kLabelNameKept);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (labelCase == LabelCase::Folded) x = foldAscii(x), y = foldAscii(y);
        if (x != y) return false;
    }
    return true;
}

// readToken(pos) gives the token at pos of block (block[size] is 0); onLabel(token, position)
// sees each label, with the position behind it, before the label is blanked.
template <typename ReadToken, typename OnLabel>
void forEachLabel(uint8_t* block, uint32_t size, uint32_t start, ReadToken readToken,
                  OnLabel onLabel) {
    uint32_t pos = start;
    for (;;) {
        const CachedToken t = readToken(pos);
        pos = t.end;
        const TokenKind kind = t.token.tokenKind;
        if (kind == TokenKind::Number || (kind == TokenKind::Name && block[t.end] == ':')) {
            if (kind == TokenKind::Name) ++pos;
            onLabel(t, pos);
            std::memset(block + t.start, ' ', pos - t.start);
        }
        if (t.token.tokenCode == kEndOfProgram) return;
        if (t.token.tokenCode != kEndOfLine) pos = positionAfterLine(block, size, pos);
    }
}

}  // namespace zev
