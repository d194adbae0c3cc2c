// Map blocks from text: CP866 cells, rows padded to 80, the refusals with line and column,
// and a Cyrillic object found by the real player through a click.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/map_builder.h"
#include "player_rig.h"

namespace zev::authoring {
namespace {

using Bytes = std::vector<uint8_t>;

// Rows of 80 cells from CP866 text per row, and the final byte.
Bytes cells(const std::vector<std::string>& rows) {
    Bytes out;
    for (const std::string& r : rows) {
        out.insert(out.end(), r.begin(), r.end());
        // Each row may hold at most 80 bytes: the subtraction is unsigned, so a longer one would
        // ask for an enormous padding.
        out.insert(out.end(), 80 - r.size(), ' ');
    }
    // With no rows this zero is the whole block, which is what the empty_text_has_no_rows case
    // expects.
    out.push_back(0);
    return out;
}

// The text goes in as UTF-8, while the expected rows are one byte a cell and leave out the padding
// that cells() adds.
struct MapCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows;  // CP866
};

class MapText : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapText, BecomesPaddedCp866Rows) {
    EXPECT_EQ(buildMap(GetParam().text), cells(GetParam().rows));
}

// The byte order mark stands in a literal of its own: joined to the next one, the last hex escape
// would take the A as another digit. A line break at the very end opens no further row, so that
// case gives three rows.
INSTANTIATE_TEST_SUITE_P(
    Maps, MapText,
    ::testing::Values(MapCase{"cyrillic_and_latin", "  АБ\nяЁ x\n", {"  \x80\x81", "\xEF\xF0 x"}},
                      MapCase{"no_final_line_break", "A\nB", {"A", "B"}},
                      MapCase{"crlf_and_byte_order_mark",
                              "\xEF\xBB\xBF"
                              "A\r\n\r\nB\r\n",
                              {"A", "", "B"}},
                      MapCase{"eighty_cyrillic_letters_fill_a_row",
                              std::string(80, 'x') + "\n" +
                                  [] {
                                      // Щ takes two bytes in UTF-8, so this line is 160 bytes long
                                      // and still fits: the limit counts characters.
                                      std::string s;
                                      for (int i = 0; i < 80; ++i) s += "Щ";
                                      return s;
                                  }(),
                              {std::string(80, 'x'), std::string(80, '\x99')}},
                      MapCase{"empty_text_has_no_rows", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A short text gives only its rows: 30 lines, 2401 bytes; 60 lines fill the grid.
TEST(MapText, RowCountFollowsTheText) {
    std::string thirty, sixty;
    for (int i = 0; i < 30; ++i) thirty += "A\n";
    for (int i = 0; i < 60; ++i) sixty += "B\n";
    EXPECT_EQ(buildMap(thirty).size(), 2401u);
    // 60 * 80 + 1 = 4801, as the zero byte follows the last row once and not each row.
    EXPECT_EQ(buildMap(sixty).size(), 4801u);
    ContainerWriter writer;
    EXPECT_NO_THROW(writer.addBlock('B', "m", buildMap(sixty)));
}

// Line and column count from 1 and point at the first character refused: € in the second line
// "ab€" is at 2, 3.
struct MapErrorCase {
    const char* name;
    std::string text;
    uint32_t line, column;
    const char* message;
};

class MapRefused : public ::testing::TestWithParam<MapErrorCase> {};

TEST_P(MapRefused, AtLineAndColumn) {
    const MapErrorCase& c = GetParam();
    try {
        buildMap(c.text);
        // Reached only when buildMap returns without throwing.
        FAIL() << "accepted";
    } catch (const MapError& e) {
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.column, c.column);
        const std::string at =
            "line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
        // Position 0 demands that the place opens the message; the reason below may stand anywhere
        // in it.
        EXPECT_EQ(std::string(e.what()).find(at), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Sixty line breaks alone make sixty rows, which are allowed; the A after them opens row 61. In
// the malformed text the first D0 needs a continuation byte and the second D0 is none, so the
// error is at column 1.
INSTANTIATE_TEST_SUITE_P(
    Maps, MapRefused,
    ::testing::Values(
        MapErrorCase{"line_of_81", "A\n" + std::string(81, 'x') + "\n", 2, 81, "longer than 80"},
        MapErrorCase{"character_cp866_lacks", "A\nab€\n", 2, 3, "U+20AC has no CP866 code"},
        MapErrorCase{"tab", "A\tB", 1, 2, "control character U+0009"},
        MapErrorCase{"malformed_utf8", "\xD0\xD0", 1, 1, "not UTF-8"},
        MapErrorCase{"sixty_one_rows", std::string(60, '\n') + "A", 61, 1, "at most 60 rows"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapFile, ReadsTheFileAndNamesIt) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zev-map-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so the pattern has to be a writable string.
    const std::filesystem::path dir = mkdtemp(pattern.data());
    const std::string path = (dir / "m.txt").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("Ж\n\x01", f);
    std::fclose(f);
    try {
        readMapFile(path);
        // Unlike FAIL, this does not return, so the directory is still removed at the end.
        ADD_FAILURE() << "accepted";
    } catch (const MapError& e) {
        EXPECT_EQ(e.line, 2u);
        EXPECT_EQ(std::string(e.what()).find(path + ": line 2, column 1"), 0u) << e.what();
    }
    // The inner handler looks at the error and throws it on, so that EXPECT_THROW still sees it.
    EXPECT_THROW(
        {
            try {
                readMapFile((dir / "missing.txt").string());
            } catch (const MapError& e) {
                // Lines count from 1, so 0 marks an error that has no place in the text.
                EXPECT_EQ(e.line, 0u);
                throw;
            }
        },
        MapError);
    std::filesystem::remove_all(dir);
}

// The player takes the map's letters as objects: a click on the cell of 'Щ' answers it.
TEST(MapEndToEnd, ClickOnACyrillicObject) {
    ContainerWriter writer("maps");
    writer.addScript("main", "map \"m\"\nask a$, 1\nprint a$\n");
    // The empty first line puts Щ in row 1, column 5, both counted from 0.
    writer.addBlock('B', "m", buildMap("\n     Щ\n"));
    test::RunSetup setup;
    setup.files["t.zev"] = writer.bytes();
    // Row 1 * 80 + column 5 = cell 85.
    setup.replay = "click cell 85\n";
    const test::PlayerRun run = test::runPlayer(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "## MAP m\r\nЩ\r\n" + test::kDone);
}

}  // namespace
}  // namespace zev::authoring
