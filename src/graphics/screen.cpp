/*
 * Searches the character grid for characters and reprograms a Hercules card through its ports.
 * Both card set-ups run through herculesCrtcLoad with their own mode byte, register table and fill
 * word. The graphics set-up then records its mode in the BIOS mode byte, which port writes alone
 * leave as it was.
 */
#include "graphics/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/fatal.h"
#include "core/player.h"
#include "graphics/pointer.h"
#include "platform/char_classes.h"

namespace zev {
namespace {

constexpr uint16_t kModeControlPort = 0x3B8;
constexpr uint16_t kCrtcIndexPort = 0x3B4;
constexpr uint16_t kCrtcDataPort = 0x3B5;
constexpr uint8_t kDisplayEnable = 0x08;
constexpr int kCrtcRegisters = 20;
constexpr uint8_t kHerculesGraphicsModeByte = 6;

// 720 x 348 graphics.
constexpr std::array<uint8_t, kCrtcRegisters> HerculesGraphicsCrtc = {0x35, 0x2D, 0x2E, 0x07, 0x5B,
                                                                      0x02, 0x57, 0x57, 0x02, 0x03};
// 80 x 25 monochrome text.
constexpr std::array<uint8_t, kCrtcRegisters> HerculesTextCrtc = {
    0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

}  // namespace

int findInGrid(const Player& p, uint8_t ch, int count) {
    // A count past the grid buffer is cut to its size; a zero or negative count searches nothing
    // and gives 0.
    const int cells = count < static_cast<int>(kGridBytes) ? count : static_cast<int>(kGridBytes);
    for (int i = 0; i < cells; ++i)
        if (p.charGrid[i] == ch) return i + 1;
    return 0;
}

void herculesCrtcLoad(Player& p, uint8_t modeControl, const uint8_t* table, uint16_t fillWord,
                      uint32_t wordCount) {
    // The mode byte goes out first without the display bit, so the screen stays dark while timing
    // and memory change; the last write adds the bit.
    p.pc.out(kModeControlPort, modeControl);
    for (int i = 0; i < kCrtcRegisters; ++i) {
        p.pc.out(kCrtcIndexPort, static_cast<uint8_t>(i));
        p.pc.out(kCrtcDataPort, table[i]);
    }
    // The fill word in each whole cell that fits, spread by doubling copies: every fatal
    // error passes here.
    ZeroedBytes& memory = p.pc.video.hercules.memory;
    const size_t bytes = std::min<size_t>(size_t{2} * wordCount, memory.size() & ~size_t{1});
    if (bytes != 0) {
        memory[0] = fillWord & 0xFF;
        memory[1] = fillWord >> 8;
    }
    // Each pass copies what is already filled: 2 bytes become 4, then 8, and the last copy is cut
    // to the bytes left.
    for (size_t done = 2; done < bytes; done *= 2)
        std::memcpy(memory.data() + done, memory.data(), std::min(done, bytes - done));
    p.pc.out(kModeControlPort, modeControl + kDisplayEnable);
}

// Blinking enabled, 2048 blank cells (space, attribute 7).
void herculesTextReset(Player& p) {
    herculesCrtcLoad(p, 0x20, HerculesTextCrtc.data(), 0x0720, 2048);
}

bool herculesGraphicsOn(Player& p) {
    herculesCrtcLoad(p, 0x02, HerculesGraphicsCrtc.data(), 0x0000, 16384);
    return herculesMarkMode(p);
}

bool herculesMarkMode(Player& p) {
    mouseHide(p);
    p.pc.video.setModeByte(kHerculesGraphicsModeByte);
    return true;
}

int findObjectCell(Player& p, uint8_t letter) {
    if (isLetter(letter)) {
        // Searching only cellCount cells keeps the grid's bytes after the current map from
        // matching.
        const int position = findInGrid(p, letter, p.cellCount);
        if (position != 0) return position - 1;
    }
    char message[] = "Object '.' not found in map ";
    // Index 8 is the dot between the quotes.
    message[8] = static_cast<char>(letter);
    fatalError(p, message, 9);
}

}  // namespace zev
