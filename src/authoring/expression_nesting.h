// How deep the player's expression evaluator nests on a script's expressions, read from the
// tokens alone: the places where it would pass its limit and stop with a syntax error.
#pragma once

#include <cstdint>
#include <vector>

namespace zev::authoring {

// The offsets of the tokens at which an expression first nests deeper than the player
// allows, one per statement, in text order. block[size] must be 0; the text starts at start.
std::vector<uint32_t> overDeepExpressions(const uint8_t* block, uint32_t size, uint32_t start);

}  // namespace zev::authoring
