// The keyboard: the BIOS keyboard behind a push-back stack, looked at before every script
// token; the clock as answers and delays read it, and the beep.
#pragma once

#include <cstdint>

#include "core/player.h"

namespace zev {

void checkBreak(Player& p);
uint16_t readKey(Player& p);
int unreadKey(Player& p, uint16_t key);  // the key, or -1 when the stack is full
bool keyPendingSlow(Player& p);          // ends the run when the host asked for it
// Called before every script token: a few instructions when nothing is pending.
[[gnu::always_inline]] inline bool keyPending(Player& p) {
    p.pc.poll();
    if (p.input.keyDepth > 0 || !p.pc.keyboard.quiet()) return keyPendingSlow(p);
    return false;
}
uint8_t shiftState(Player& p, uint8_t mask);
// The BIOS tick count as answers and delays compare it: signed 32-bit.
inline int32_t clockTicks(const Player& p) {
    return static_cast<int32_t>(p.pc.clock.ticks());
}
void beep(Player& p, uint32_t hz, uint32_t ms);

// Waits tenths of a second; 1 when the time passed, 2 when Space, Esc or Enter ended it.
int waitDelay(Player& p, int16_t tenths);

}  // namespace zev
