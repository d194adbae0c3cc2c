/*
 * Turns a byte offset into a line number, a column and the readable line, using only the stored
 * block. placeInScript walks the program text from its start to find the line holding the offset;
 * LineWriter then writes that line out, counting characters as it goes and fetching literal and
 * comment texts through poolText. caretUnder takes the resulting source and column.
 */
#include "script/script_place.h"

#include <algorithm>

#include "platform/cp866.h"

namespace zev {
namespace {

// A literal's or comment's text, when its offset leads to a terminated text in the pool.
bool poolText(std::span<const uint8_t> block, uint32_t textOffset, uint32_t offset,
              std::string& out) {
    // The pool lies between the two-byte header and the program text, so an offset below 2 or from
    // textOffset on cannot lead to a text.
    if (offset < 2 || offset >= textOffset) return false;
    const auto end = std::find(block.begin() + offset, block.begin() + textOffset, 0);
    if (end == block.begin() + textOffset) return false;
    // Control bytes, tab and CR included, become '?', so that a pool text cannot break the line in
    // two.
    for (auto b = block.begin() + offset; b != end; ++b)
        appendUtf8(out, *b < 0x20 ? U'?' : cp866ToUnicode(*b));
    return true;
}

class LineWriter {
  public:
    LineWriter(std::span<const uint8_t> block, uint32_t textOffset)
        : block_(block), textOffset_(textOffset) {}

    // Writes the line from `start` to its CR (or the end); column is set where `at` falls.
    ScriptPlace write(uint32_t start, uint32_t at, uint32_t line) {
        ScriptPlace place;
        place.line = line;
        uint32_t characters = 0;
        uint32_t pos = start;
        for (; pos < block_.size() && block_[pos] != 0 && block_[pos] != '\r';) {
            // The last unit that starts at or before `at` wins, so an offset inside a three-byte
            // operand gets the column of its mark. Behind print "ab" the next position is 9 bytes
            // on, but at column 11.
            if (pos <= at) place.column = characters + 1;
            std::string unit;
            pos = writeUnit(pos, unit);
            characters += countCharacters(unit);
            place.source += unit;
        }
        if (at >= pos) place.column = characters + 1;
        return place;
    }

  private:
    static uint32_t countCharacters(const std::string& utf8) {
        return static_cast<uint32_t>(
            std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }

    uint32_t writeUnit(uint32_t pos, std::string& out) const {
        const uint8_t b = block_[pos];
        // A mark too near the end to have its two offset bytes is written as a plain character.
        if ((b == '"' || b == '\'') && pos + 2 < block_.size()) {
            const uint32_t offset = block_[pos + 1] | (block_[pos + 2] << 8);
            out += static_cast<char>(b);
            std::string text;
            const bool found = poolText(block_, textOffset_, offset, text);
            out += found ? text : "";
            if (b == '"') out += '"';
            return pos + 3;
        }
        appendUtf8(out, b == '\t' ? U'\t' : b < 0x20 ? U'?' : cp866ToUnicode(b));
        return pos + 1;
    }

    std::span<const uint8_t> block_;
    uint32_t textOffset_;
};

}  // namespace

ScriptPlace placeInScript(std::span<const uint8_t> block, uint32_t at) {
    if (block.size() < 2) return {};
    const uint32_t textOffset = block[0] | (block[1] << 8);
    if (textOffset >= block.size()) return {};
    uint32_t line = 1, lineStart = textOffset, pos = textOffset;
    const auto atEnd = [&](uint32_t i) { return i >= block.size() || block[i] == 0; };
    while (!atEnd(pos) && pos < at) {
        const uint8_t b = block[pos];
        if (b == '\r') {
            const uint32_t next = std::min<uint32_t>(pos + 2, static_cast<uint32_t>(block.size()));
            if (atEnd(next) || next > at) break;  // `at` is this line's end, or the text's
            ++line;
            lineStart = pos = next;
        } else {
            pos += (b == '"' || b == '\'') ? 3 : 1;
        }
    }
    return LineWriter(block, textOffset).write(lineStart, at, line);
}

std::string caretUnder(std::string_view source, uint32_t column) {
    std::string out;
    uint32_t characters = 0;
    for (size_t i = 0; i < source.size() && characters + 1 < column; ++i) {
        if ((source[i] & 0xC0) == 0x80) continue;
        out += source[i] == '\t' ? '\t' : ' ';
        ++characters;
    }
    // A column past the source is padded: two characters and column 5 give two more blanks, then
    // the '^'.
    out.append(column > characters + 1 ? column - characters - 1 : 0, ' ');
    return out + '^';
}

}  // namespace zev
