// The small readers of operands that several statements share: a keyword where one must
// stand or may stand.
#pragma once

#include <cstdint>

#include "core/player.h"
#include "script/tokenizer.h"

namespace zev {

inline bool isKeyword(const Player& p, uint8_t code) {
    return p.tok.tokenKind == TokenKind::Keyword && p.tok.tokenCode == code;
}

// Reads the next token; any other than that keyword is message 0.
inline void expectKeyword(Player& p, uint8_t code) {
    nextToken(p);
    if (!isKeyword(p, code)) scriptError(p, kSyntaxError);
}

}  // namespace zev
