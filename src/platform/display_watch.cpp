/*
 * A change is found by comparing two snapshots of display bytes, the last one reported and a fresh
 * one. Which bytes are gathered depends on the video mode, and they must cover what the renderer
 * reads there, or a change goes unnoticed.
 */
#include "platform/display_watch.h"

#include "platform/machine.h"

namespace zev {
namespace {

constexpr int kPlanarBytesPerLine = 80;
constexpr size_t kLinearBytes = 64000;

template <typename Bytes>
void append(std::vector<uint8_t>& out, const Bytes& bytes, size_t n) {
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

bool DisplayWatch::changed(const Machine& machine) {
    gather(machine, now_);
    if (!first_ && now_ == seen_) return false;
    first_ = false;
    // Swapping keeps both buffers' storage for later calls; the old bytes left in now_ are cleared
    // by the next gather.
    seen_.swap(now_);
    return true;
}

void DisplayWatch::gather(const Machine& machine, std::vector<uint8_t>& out) const {
    out.clear();
    const uint8_t mode = machine.video.modeByte();
    // The mode leads, so a mode switch counts even when the remaining bytes match.
    out.push_back(mode);
    const VgaAdapter& vga = machine.vga;
    switch (mode) {
        case 0x10:
        case 0x12: {
            // Per plane: 480 rows give 38400 bytes.
            const size_t bytes =
                static_cast<size_t>(machine.video.pixelRows()) * kPlanarBytesPerLine;
            for (int k = 0; k < 4; ++k) append(out, vga.plane(k), bytes);
            append(out, vga.attributePalette(), vga.attributePalette().size());
            append(out, vga.dac(), vga.dac().size());
            break;
        }
        case 0x13:
            append(out, vga.linearMemory(), kLinearBytes);
            append(out, vga.dac(), vga.dac().size());
            break;
        case 6:  // Hercules graphics
            append(out, machine.video.hercules.memory, machine.video.hercules.memory.size());
            break;
        // The text cursor is not included, so moving it alone is no change here.
        default:
            for (int row = 0; row < TextConsole::kRows; ++row) {
                for (int col = 0; col < TextConsole::kColumns; ++col) {
                    const ConsoleCell& cell = machine.console.cell(col, row);
                    out.push_back(cell.ch);
                    out.push_back(cell.attr);
                }
            }
            break;
    }
}

}  // namespace zev
