// The map statement through the real player: its trace lines and its errors.
#include <gtest/gtest.h>

#include <string>

#include "authoring/container_writer.h"
#include "player_rig.h"

namespace zev::test {
namespace {

using authoring::ContainerWriter;
using authoring::RawBlock;

// The container is stored under the name t.zev, so replacement args must still name that file, as
// the default does.
PlayerRun play(const Bytes& container, std::vector<std::string> args = {"t.zev"}) {
    RunSetup setup;
    setup.files["t.zev"] = container;
    setup.args = std::move(args);
    return runPlayer(setup);
}

// The block is added as given, so a test can pass a mode or length the player refuses.
Bytes withMapBlock(const std::string& source, const RawBlock& map) {
    ContainerWriter w;
    w.addScript("main", source);
    w.addRawBlock(map);
    return w.bytes();
}

// Only mode '1' packs the cells; any other mode stores them raw. unpackedSize is the cell byte
// count either way.
RawBlock packedMap(size_t bytes, char mode = '1') {
    RawBlock raw;
    raw.mode = mode;
    raw.type = 'B';
    raw.name = "m";
    const Bytes cells(bytes, 'Q');
    raw.data = mode == '1' ? authoring::packStream(cells) : cells;
    raw.unpackedSize = static_cast<uint32_t>(bytes);
    return raw;
}

TEST(Maps, TraceAndLoadInBothModes) {
    const Bytes file = withMapBlock("map \"m\"\nask a$, 1\nprint a$\n", packedMap(4801));
    RunSetup setup;
    setup.files["t.zev"] = file;
    // Each byte of the map is Q, so a click on cell 1 puts Q in a$, and printing it shows that the
    // map was loaded.
    setup.replay = "click cell 1\n";
    EXPECT_EQ(runPlayer(setup).out, "## MAP m\r\nQ\r\n" + kDone);
    setup.args = {"t.zev", "/debug"};
    const std::string debug = runPlayer(setup).out;
    EXPECT_NE(debug.find("## MAP m\r\n\r\n===Map load:m\r\n"), std::string::npos) << debug;
}

TEST(Maps, ErrorsNameTheMapOrTheTask) {
    EXPECT_EQ(play(withMapBlock("map \"x\"\n", packedMap(4801))).out,
              "## MAP x\r\n" + fatalLine(24, "Map not found:x"));
    // This message ends in the script's name, main, straight after "mode", not in the map's name.
    EXPECT_EQ(play(withMapBlock("map \"m\"\n", packedMap(4801, '0'))).out,
              "## MAP m\r\n" + fatalLine(22, "Unknown compress modemain"));
    // A map chunk longer than the grid holds is refused.
    EXPECT_EQ(play(withMapBlock("map \"m\"\n", packedMap(4802))).out,
              "## MAP m\r\n" + fatalLine(21, "Bad compress format"));
    EXPECT_TRUE(isScriptError(play(withMapBlock("map 5\n", packedMap(4801))).out, "Type mismatch"));
}

TEST(Maps, ObjectsAreFoundOnlyInTheMapsCells) {
    // A 2401-byte map covers 30 rows; an object printed at a letter past them is not found.
    ContainerWriter w;
    w.addScript("main", "map \"m\"\nprint @ \"Q\", \"x\"\n");
    Bytes cells(2401, ' ');
    // 2400 is 30 rows of 80, so this Q sits in the block's extra last byte, just past the cells
    // searched.
    cells[2400] = 'Q';
    w.addBlock('B', "m", cells);
    // The print trace comes out before the failed search ends the run.
    EXPECT_EQ(play(w.bytes()).out, "## MAP m\r\n## AT Q PRINT: x\r\n\n\r" +
                                       fatalLine(9, "Object 'Q' not found in map "));
}

}  // namespace
}  // namespace zev::test
