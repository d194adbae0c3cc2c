// Where a position of a ScriptBlock's program text stands in the script's source, worked out
// from the block alone: lines end at the CR LF the text keeps, and a line is written out as
// its source read, each literal and comment with its text from the string pool.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zev {

struct ScriptPlace {
    uint32_t line = 0;    // 1-based; 0 when the block has no program text to point into
    uint32_t column = 0;  // 1-based, in characters of `source`
    std::string source;   // the line, UTF-8, without its line end
};

// The place of block offset `at` (a token start); a position behind the last line end
// counts as the end of the last line.
ScriptPlace placeInScript(std::span<const uint8_t> block, uint32_t at);

// The line that puts a '^' under column of source, keeping its tabs so that the two line up.
std::string caretUnder(std::string_view source, uint32_t column);

}  // namespace zev
