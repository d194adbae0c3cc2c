// A player on a headless machine for tests that call the player's operations directly.
// The console goes to a temporary file that outlives the machine (which flushes into it
// when it shuts down).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/player.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "test_files.h"

namespace zev::test {

struct ConsoleFile {
    std::FILE* f = std::tmpfile();
    ConsoleFile() = default;
    ConsoleFile(const ConsoleFile&) = delete;
    ConsoleFile& operator=(const ConsoleFile&) = delete;
    ~ConsoleFile() { std::fclose(f); }
};

struct MachineRig {
    explicit MachineRig(const MachineConfig& config = {})
        : machine(config, host, file.f), p(machine) {}

    // Everything the console has written so far.
    std::string console();
    // What the console has written since the last call.
    std::string consoleSince();

    ConsoleFile file;
    HeadlessHost host;
    Machine machine;
    Player p;
    size_t consoleSeen = 0;
};

// The gtest base of the in-process fixtures: the rig, a temporary folder for side files,
// and an optional character grid.
class MachineTest : public ::testing::Test, protected MachineRig {
  protected:
    explicit MachineTest(const MachineConfig& config = {}) : MachineRig(config) {}

    // A blank grid, ended, that the player lays out on.
    void useGrid();
    // Writes a file into the folder.
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // Writes a side file (font.lib, star.lib) and points the player at the folder.
    void writeSideFile(const std::string& name, const std::vector<uint8_t>& bytes);
    void useDataDir() { p.dataDir = dir.string(); }

    // Colour of a pixel of a 16-colour mode, 80 bytes a row.
    int pixel(int x, int y) const;
    // The first count bytes of each plane k set to bytes[k], through the map mask.
    void fillPlanes(const std::array<uint8_t, 4>& bytes, uint32_t count);
    // The first count bytes of the planes in one colour.
    void paint(uint8_t colour, uint32_t count);

    Machine& m = machine;
    std::FILE* const out = file.f;
    TempDir temp;
    const std::filesystem::path& dir = temp.path;
    std::vector<uint8_t> grid = std::vector<uint8_t>(kGridBytes, ' ');
};

}  // namespace zev::test
