// Keyboard and mouse: the push-back stack over the BIOS keyboard, Ctrl+Break, the INT 33h
// pointer and its keypad moves, and waitInput merging both into answer characters.
#include "interaction/keyboard_mouse.h"

#include <array>

#include "core/fatal.h"
#include "graphics/video_modes.h"

namespace zev {
namespace {

inline constexpr uint16_t kNoKey = 0;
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

// Undoes mouseSetCell: cell 85 is set at x 43, y 11, and 44 / 8 = 5 with 12 / 8 = 1 gives 5 + 80 *
// 1 = 85.
int cellAtPosition(int16_t x, int16_t y) {
    const int16_t column = static_cast<int16_t>((x + 1) / 8);
    const int16_t row = static_cast<int16_t>((y + 1) / 8);
    return column + 80 * row;
}

void movePointerBy(Player& p, int delta) {
    int cell = mouseCell(p) + delta;
    // Moves off the grid wrap round: with 2000 cells, 80 up from cell 5 gives -75 and so 1925.
    if (cell >= p.cellCount) cell -= p.cellCount;
    if (cell < 0) cell += p.cellCount;
    mouseSetCell(p, cell);
}

}  // namespace

void checkBreak(Player& p) {
    if (!p.pc.breakFlag()) return;
    // Cleared so that one Ctrl+Break beeps once and not again at the next check.
    p.pc.clearBreakFlag();
    beep(p, 100, 300);
}

uint16_t readKey(Player& p) {
    if (p.input.keyDepth > 0) return p.input.keyStack[--p.input.keyDepth];
    checkBreak(p);
    uint16_t word = p.pc.biosReadKey();
    while (word == kNoKey) word = p.pc.biosReadKey();
    const uint8_t ascii = word & 0xFF;
    if (ascii != 0) return ascii;
    // The stack was found empty above, so this push has room.
    unreadKey(p, word >> 8);
    return 0;
}

int unreadKey(Player& p, uint16_t key) {
    if (p.input.keyDepth >= kKeyStackSize) return -1;
    p.input.keyStack[p.input.keyDepth++] = key;
    return key;
}

bool keyPendingSlow(Player& p) {
    if (p.pc.endRequested()) terminateByUser(p);
    checkBreak(p);
    if (p.input.keyDepth > 0) return true;
    uint16_t word = 0;
    while (p.pc.biosPeekKey(word)) {
        // The key is only peeked at and stays with the BIOS for readKey.
        if (word != kNoKey) return true;
        p.pc.biosReadKey();  // the word Ctrl+Break leaves behind
    }
    return false;
}

uint8_t shiftState(Player& p, uint8_t mask) {
    return p.pc.biosShiftFlags() & mask;
}

void beep(Player& p, uint32_t hz, uint32_t ms) {
    p.pc.beep(hz, ms);
}

// Tab and Shift+Tab come out as 12, Delete as 9 and a right press as 13, so callers handle keys
// and mouse as one set of codes. Keypad moves return nothing and go on to the next input.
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
        // After a 0 readKey has just pushed the scan code, so this second read takes it from the
        // stack without waiting.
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

void mouseReset(Player& p) {
    p.input.mouseShown = false;
    if (p.pc.mouse.reset() == 0) fatalError(p, "Mouse driver not installed", 6);
}

void mouseShow(Player& p) {
    if (p.input.mouseShown) return;
    p.input.mouseShown = true;
    // At x 635 the column is 636 / 8 = 79; x 639 would give 80, the first cell of the next row.
    // The limits are set at each showing because the line count depends on the current driver.
    p.pc.mouse.setXLimits(0, 635);
    p.pc.mouse.setYLimits(0, currentDriver(p).lines - 5);
    p.pc.mouse.show();
}

void mouseHide(Player& p) {
    // INT 33h counts hides, so a second hide would need a second show; the flag keeps them paired.
    if (!p.input.mouseShown) return;
    p.pc.mouse.hide();
    p.input.mouseShown = false;
}

int mouseSetCell(Player& p, int cell) {
    p.pc.mouse.setPosition(8 * (cell % 80) + 3, 8 * (cell / 80) + 3);
    mouseShow(p);
    return cell;
}

int mouseCell(Player& p) {
    mouseShow(p);
    const MousePosition at = p.pc.mouse.position();
    return cellAtPosition(at.x, at.y);
}

int mousePressCell(Player& p) {
    mouseShow(p);
    // A right press wins over a left one. Its -2, and -1 for no press, lie outside the cell
    // numbers, which start at 0.
    if (p.pc.mousePresses(kRightButton).count != 0) return -2;
    const MousePresses left = p.pc.mousePresses(kLeftButton);
    if (left.count == 0) return -1;
    return cellAtPosition(left.x, left.y);
}

}  // namespace zev
