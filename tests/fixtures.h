// Task sets and side files that the tests, the allocation-failure runs and the fuzzers'
// seed corpora share.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zev::test {

using Bytes = std::vector<uint8_t>;

// Glyph 'A' solid, ' ' empty, every other glyph a frame; five fonts of different sizes.
Bytes testFontLibrary();
Bytes testStarLibrary();

// An unpacked picture for entry `entry` of the video mode table: header, palette block and
// rows of a stripe pattern.
Bytes samplePicture(uint8_t entry, uint16_t x, uint16_t y, uint16_t width, uint16_t rows);
// A map of 4800 cells with the object Q at cell 85 and R at cells 170 to 172, and its final byte.
Bytes sampleMap();

// A lesson of three chained scripts that uses every kind of statement, a map and a picture
// of each of the five video mode entries, shown whole and masked; it expects kSampleReplay.
Bytes sampleTaskSet();
// Its scripts by name, in order, as source text.
std::vector<std::pair<std::string, std::string>> sampleScripts();
extern const char* const kSampleReplay;
// What the lesson writes to the console when it is fed kSampleReplay.
extern const char* const kSampleOutput;

}  // namespace zev::test
