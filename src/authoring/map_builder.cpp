/*
 * Converts between map text and the map block: rows of 80 CP866 cells, at most 60 of them,
 * followed by one 0 byte. buildMap fills short lines with blanks and mapText cuts them off again,
 * so the text stays readable and the cells come back when it is rebuilt. Problems in either
 * direction are thrown as MapError, with line and column 0 when they have no place in a text.
 */
#include "authoring/map_builder.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/cp866.h"

namespace zev::authoring {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void fail(uint32_t line, uint32_t column, const std::string& problem) {
    throw MapError(
        "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + problem,
        line, column);
}

std::string codePoint(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// One row of cells from one line of text.
void appendRow(std::vector<uint8_t>& out, std::string_view text, uint32_t line) {
    size_t pos = 0;
    uint32_t column = 0;
    while (pos < text.size()) {
        ++column;
        char32_t cp = 0;
        if (!decodeUtf8(text, pos, cp)) fail(line, column, "not UTF-8");
        // Column 81 is refused here, which also keeps the subtraction behind the loop from
        // wrapping below zero.
        if (column > kMapColumns) fail(line, column, "longer than 80 characters");
        uint8_t byte = 0;
        if (cp < 0x20 || cp == 0x7F) fail(line, column, "control character " + codePoint(cp));
        if (!unicodeToCp866(cp, byte)) fail(line, column, codePoint(cp) + " has no CP866 code");
        out.push_back(byte);
    }
    // A line of 3 characters gets 77 blanks, and an empty line becomes a whole blank row.
    out.insert(out.end(), kMapColumns - column, ' ');
}

[[noreturn]] void noText(const std::string& problem) {
    throw MapError("the map cannot be written as text: " + problem, 0, 0);
}

}  // namespace

std::vector<uint8_t> buildMap(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::vector<uint8_t> out;
    uint32_t line = 0;
    // An empty text gives no rows, so the result is the final 0 byte alone.
    while (!text.empty()) {
        ++line;
        const size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (row.ends_with('\r')) row.remove_suffix(1);
        // Checked before the row is added, so an empty 61st line is refused too.
        if (line > kMapRows) fail(line, 1, "a map has at most 60 rows");
        appendRow(out, row, line);
    }
    out.push_back(0);
    return out;
}

std::vector<uint8_t> readMapFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MapError("cannot read map " + path, 0, 0);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw MapError("cannot read map " + path, 0, 0);
    try {
        return buildMap(text);
    } catch (const MapError& e) {
        // Thrown again to put the path in front of the message; line and column pass through
        // unchanged.
        throw MapError(path + ": " + e.what(), e.line, e.column);
    }
}

std::string mapText(std::span<const uint8_t> map) {
    // The test for empty comes first because size() - 1 would wrap for 0. Two rows are 161 bytes:
    // 160 is a multiple of 80, and one byte is left over.
    if (map.empty() || (map.size() - 1) % kMapColumns != 0)
        noText(std::to_string(map.size()) +
               " bytes are not whole rows of 80 cells and a final "
               "byte");
    if (map.size() - 1 > kMapColumns * kMapRows) noText("it has more than 60 rows");
    if (map.back() != 0) noText("its final byte is not 0");
    std::string text;
    // Stops before the final byte: for 161 bytes the rows start at 0 and 80, and 160 fails the
    // test.
    for (size_t row = 0; row + 1 < map.size(); row += kMapColumns) {
        std::string line;
        for (size_t cell = row; cell < row + kMapColumns; ++cell) {
            const uint8_t b = map[cell];
            if (b < 0x20 || b == 0x7F)
                noText("cell " + std::to_string(cell) + " holds the control byte " + codePoint(b));
            appendUtf8(line, cp866ToUnicode(b));
        }
        // For an all-blank row the search gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}

}  // namespace zev::authoring
