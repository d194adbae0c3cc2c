// The label scan, which the player makes before a script runs and zevc's checks make as the
// player does: the first token of each line is a label when it is a number, or a name with
// a ':' right behind it (the ':' belongs to the label). Each label is blanked out of the
// text, so that the statements read past it.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/tokenizer.h"

namespace zev {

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
