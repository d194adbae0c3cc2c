/*
 * Keeps the current mode number and the Hercules registers, and passes mode changes on to two
 * listeners. A mode set that is accepted stores the mode, calls the mode-set listener, then the
 * row listener; a direct write of the mode byte reaches the row listener alone.
 */
#include "platform/video.h"

namespace zev {
namespace {

// What the program writes into the mode byte when it takes the Hercules card into graphics.
constexpr uint8_t kHerculesGraphicsModeByte = 6;

bool modeExists(uint8_t mode) {
    return mode == 3 || mode == 0x10 || mode == 0x12 || mode == 0x13;
}

}  // namespace

// A refused number returns before anything is stored or announced. Request 0x93 gives number 0x13
// and keepBit_ 0x80, so getMode answers 0x93 again.
void VideoBios::setMode(uint8_t mode) {
    uint8_t number = mode & 0x7F;
    if (!modeExists(number)) return;
    modeByte_ = number;
    keepBit_ = mode & 0x80;
    if (onModeSet_) onModeSet_(number, keepBit_ != 0);
    modeChanged();
}

void VideoBios::setModeByte(uint8_t value) {
    modeByte_ = value;
    modeChanged();
}

int VideoBios::pixelRows() const {
    switch (modeByte_) {
        case 0x10:
            return 350;
        case 0x12:
            return 480;
        case kHerculesGraphicsModeByte:
            return 348;
        default:  // text modes and mode 0x13
            return 200;
    }
}

void VideoBios::herculesOut(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3B8:
            hercules.modeControl = value;
            break;
        case 0x3B4:
            hercules.crtcIndex = value;
            break;
        case 0x3B5:
            // The index wraps at the array's 32 entries: index 0x21 reaches register 1.
            hercules.crtc[hercules.crtcIndex % hercules.crtc.size()] = value;
            break;
        default:
            break;
    }
}

uint8_t VideoBios::herculesIn(uint16_t port) const {
    if (port == 0x3B4) return hercules.crtcIndex;
    if (port == 0x3B5) return hercules.crtc[hercules.crtcIndex % hercules.crtc.size()];
    return 0xFF;
}

void VideoBios::modeChanged() {
    if (onModeChange_) onModeChange_(pixelRows());
}

}  // namespace zev
