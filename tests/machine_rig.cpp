/*
 * Gives tests the console text through the rig's temporary file, and sets up grids, side files and
 * video memory for the player to work on.
 */
#include "machine_rig.h"

#include <cstdlib>
#include <fstream>

namespace zev::test {

std::string MachineRig::console() {
    machine.console.flush();
    std::string text;
    std::rewind(file.f);
    char buffer[4096];
    // Reading on to the end of the file leaves the stream where C lets a write follow without a
    // seek, so later output lands behind this text.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.f)) > 0;) text.append(buffer, n);
    return text;
}

std::string MachineRig::consoleSince() {
    const std::string text = console();
    const std::string fresh = text.substr(consoleSeen);
    consoleSeen = text.size();
    return fresh;
}

void MachineTest::useGrid() {
    // Only the end mark is written here; the blanks come from the grid's initial value.
    grid[kGridCells] = 0;
    p.charGrid = grid.data();
}

void MachineTest::writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void MachineTest::writeSideFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeFile(name, bytes);
    useDataDir();
}

int MachineTest::pixel(int x, int y) const {
    // For x = 10, y = 1 this is byte 81, and the pixel is its bit 5; plane k supplies bit k of the
    // colour.
    const uint32_t at = y * 80 + x / 8;
    int colour = 0;
    for (int k = 0; k < 4; ++k) colour |= ((m.vga.plane(k)[at] >> (7 - x % 8)) & 1) << k;
    return colour;
}

void MachineTest::fillPlanes(const std::array<uint8_t, 4>& bytes, uint32_t count) {
    for (int k = 0; k < 4; ++k) {
        // Index 2 in the low byte, the plane's bit in the high byte: plane 2 gives 0x0402.
        m.outw(0x3C4, static_cast<uint16_t>(2 | (1 << k) << 8));
        for (uint32_t at = 0; at < count; ++at) m.vga.write(static_cast<uint16_t>(at), bytes[k]);
    }
    // Later writes reach all four planes again.
    m.outw(0x3C4, 0x0F02);
}

void MachineTest::paint(uint8_t colour, uint32_t count) {
    std::array<uint8_t, 4> bytes{};
    for (int k = 0; k < 4; ++k) bytes[k] = (colour >> k) & 1 ? 0xFF : 0;
    fillPlanes(bytes, count);
}

}  // namespace zev::test
