// Data sets shared by the chunk benchmarks: synthetic pictures and text in the player's
// formats, deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/script_compiler.h"
#include "authoring/synthetic.h"

namespace zev::bench {

struct DataSet {
    std::string name;
    // Must not be empty, as the benchmarks divide by its size to get their ratios.
    std::vector<uint8_t> bytes;
};

// 32767 bytes of planar 16-colour picture rows: one whole chunk's worth.
inline std::vector<uint8_t> pictureChunkData() {
    auto rows = authoring::syntheticPlanarRows(103, 1);
    // Fixes the length whatever the generator returns: extra bytes are cut, and missing ones would
    // be filled with zeros.
    rows.resize(32767);
    return rows;
}

// Benchmarks pick sets by position, so inserting or reordering entries changes what their
// arguments mean; new sets belong at the end.
inline std::vector<DataSet> dataSets() {
    std::vector<DataSet> sets;
    sets.push_back({"picture 640x480x16 (planar)", authoring::syntheticPlanarPicture(1, 480, 2)});
    sets.push_back({"picture 640x350x16 (planar)", authoring::syntheticPlanarPicture(0, 350, 7)});
    sets.push_back({"picture 320x200x256 (linear)", authoring::syntheticLinearPicture(3)});
    sets.push_back({"picture rows, one chunk (32767)", pictureChunkData()});
    sets.push_back({"script block (compiled, 12 KB)",
                    authoring::compileScript(authoring::syntheticScriptSource(12000, 5)).bytes});
    sets.push_back({"script block (compiled, 40 KB)",
                    authoring::compileScript(authoring::syntheticScriptSource(40000, 6)).bytes});
    sets.push_back({"Russian text CP866 (8 KB)", authoring::syntheticCp866Text(8000, 5)});
    sets.push_back({"Russian text CP866 (60 KB)", authoring::syntheticCp866Text(60000, 4)});
    {
        // A grid of 60 rows of 80 cells, plus one final byte: 60 * 80 + 1 = 4801. Two filled
        // rectangles on blanks give long repeats both along a row and from row to row.
        std::vector<uint8_t> grid(4801, ' ');
        // Covers 20 rows of 25 cells, the first at 10 * 80 + 5 = 805.
        for (int row = 10; row < 30; ++row)
            for (int col = 5; col < 30; ++col) grid[row * 80 + col] = 'A';
        // Covers 20 rows of 35 cells, the last at 54 * 80 + 74 = 4394, well inside the grid.
        for (int row = 35; row < 55; ++row)
            for (int col = 40; col < 75; ++col) grid[row * 80 + col] = 'B';
        grid[4800] = 0;
        sets.push_back({"map 4801 cells", grid});
    }
    return sets;
}

}  // namespace zev::bench
