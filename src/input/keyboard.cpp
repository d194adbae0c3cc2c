// The keyboard: the push-back stack over the BIOS keyboard, Ctrl+Break, and waits that a
// key may end.
#include "input/keyboard.h"

#include "core/fatal.h"

namespace zev {
namespace {

inline constexpr uint16_t kNoKey = 0;

}  // namespace

void checkBreak(Player& p) {
    if (!p.pc.breakFlag()) return;
    p.pc.clearBreakFlag();
    beep(p, 100, 300);
}

// A key without an ASCII byte takes two calls: this one returns 0 and pushes the scan code, which
// the next call returns. Up arrow, word 0x4800, reads as 0 and then as 72.
uint16_t readKey(Player& p) {
    if (p.input.keyDepth > 0) return p.input.keyStack[--p.input.keyDepth];
    checkBreak(p);
    uint16_t word = p.pc.biosReadKey();
    while (word == kNoKey) word = p.pc.biosReadKey();
    const uint8_t ascii = word & 0xFF;
    if (ascii != 0) return ascii;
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
    // Zero words are taken out here, because readKey skips them and would go on reading until a
    // real key came.
    while (p.pc.biosPeekKey(word)) {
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

int waitDelay(Player& p, int16_t tenths) {
    // A second has about 18.2 ticks, so 10 tenths give 1820 / 100 = 18. A negative delay returns 1
    // at once.
    const int32_t deadline = clockTicks(p) + int32_t{tenths} * 182 / 100;
    while (clockTicks(p) <= deadline) {
        if (!keyPending(p)) {
            p.pc.wait(WaitKind::NextTick);
            continue;
        }
        // Keys that do not end the wait are used up here and lost to later readers.
        const uint16_t k = readKey(p);
        if (k == ' ' || k == 27 || k == 13) return 2;
    }
    return 1;
}

}  // namespace zev
