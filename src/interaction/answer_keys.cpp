// The answer's input: keys and pointer presses merged into one stream of characters, the
// keypad moving the pointer and a click taking the grid character under it.
#include "interaction/answer_keys.h"

#include <array>

#include "core/player.h"
#include "graphics/pointer.h"
#include "input/keyboard.h"

namespace zev {
namespace {

inline constexpr uint8_t kRightButtonKey = 13;
inline constexpr uint8_t kFirstKeypadScan = 71;
inline constexpr uint8_t kLastKeypadScan = 81;
inline constexpr uint8_t kInsertScan = 82;
inline constexpr uint8_t kDeleteScan = 83;
inline constexpr uint8_t kShiftTabScan = 15;

// Pointer moves in cells for the keypad scan codes 71 to 81.
constexpr std::array<int, 11> kArrowDeltas = {-81, -80, -79, 0, -1, 0, 1, 0, 79, 80, 81};

// The grid character under a cell; positions off the grid read as 0, which answers ignore.
uint8_t gridCharAt(const Player& p, int cell) {
    if (p.charGrid == nullptr || cell < 0 || cell >= static_cast<int>(kGridBytes)) return 0;
    return p.charGrid[cell];
}

void movePointerBy(Player& p, int delta) {
    int cell = mouseCell(p) + delta;
    if (cell >= p.cellCount) cell -= p.cellCount;
    if (cell < 0) cell += p.cellCount;
    mouseSetCell(p, cell);
}

}  // namespace

uint8_t waitInput(Player& p) {
    uint16_t k = 0;
    for (;;) {
        if (!keyPending(p)) {
            const int press = mousePressCell(p);
            if (press == -1) return 0;
            k = press == -2 ? kRightButtonKey : gridCharAt(p, press);
            break;
        }
        k = readKey(p);
        if (k != 0) {
            if (k == 9) k = 12;
            break;
        }
        const uint16_t scan = readKey(p);
        if (scan >= kFirstKeypadScan && scan <= kLastKeypadScan) {
            movePointerBy(p, kArrowDeltas[scan - kFirstKeypadScan]);
            continue;
        }
        if (scan == kInsertScan) {
            k = gridCharAt(p, mouseCell(p));
            break;
        }
        if (scan == kDeleteScan) {
            k = 9;
            break;
        }
        if (scan == kShiftTabScan) {
            k = 12;
            break;
        }
    }
    if (k != ' ') beep(p, 1000, 10);
    return static_cast<uint8_t>(k);
}

}  // namespace zev
