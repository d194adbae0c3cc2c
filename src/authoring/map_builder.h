// Map blocks from text: each line of UTF-8 text is one grid row of 80 cells, converted to
// CP866 and padded with spaces to 80; the block is rows x 80 cells and one final byte (0).
//
// A text of fewer than 60 rows gives only its rows: 30 lines give a 2401-byte map, which the
// player loads as 2400 cells, leaving the cells beyond as they were. A final line break ends
// the last row and adds none; a CR before a line break is dropped, and so is a byte-order
// mark at the start. Lines longer than 80 characters, more than 60 lines, malformed UTF-8,
// characters CP866 lacks and control characters (a tab would be one cell, and the player
// uses byte 1 to mark blinking cells) are refused with MapError naming line and column.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zev::authoring {

inline constexpr uint32_t kMapColumns = 80;
inline constexpr uint32_t kMapRows = 60;

class MapError : public std::runtime_error {
  public:
    // line and column are 1-based; 0 when the problem is not at a place in the text.
    MapError(const std::string& message, uint32_t line, uint32_t column)
        : std::runtime_error(message), line(line), column(column) {}
    uint32_t line;
    uint32_t column;
};

std::vector<uint8_t> buildMap(std::string_view utf8);
// buildMap of the file's text; an unreadable file is a MapError at line 0.
std::vector<uint8_t> readMapFile(const std::string& path);

// The reverse of buildMap: one line for each grid row, trailing spaces left out, every line
// ending in LF. A map that no text builds (its length is not whole rows and a final byte, the
// final byte is not 0, a cell holds a control byte) is a MapError at line 0 naming the cell.
std::string mapText(std::span<const uint8_t> map);

}  // namespace zev::authoring
