// BIOS video services (INT 10h functions 00h and 0Fh, the mode byte at 0040:0049) and the
// Hercules monochrome adapter (ports 0x3B4, 0x3B5, 0x3B8 and 64 KiB at B000).
// The VGA adapter (planes, latches, sequencer, graphics controller, DAC, attribute palette)
// is a module of its own; the BIOS mode set programs it through the mode-set listener.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/zero_pages.h"

namespace zev {

struct HerculesAdapter {
    uint8_t modeControl = 0;
    uint8_t crtcIndex = 0;
    std::array<uint8_t, 32> crtc{};
    ZeroedBytes memory = ZeroedBytes(65536);
};

class VideoBios {
  public:
    // Function 0Fh: the current mode, bit 7 set when the last mode set kept video memory.
    uint8_t getMode() const { return static_cast<uint8_t>(modeByte_ | keepBit_); }
    // Function 00h. Modes 3, 0x10, 0x12 and 0x13 exist (bit 7: keep video memory);
    // a request for any other mode leaves the current one.
    void setMode(uint8_t mode);
    uint8_t modeByte() const { return modeByte_; }
    void setModeByte(uint8_t value);  // a program writing 0040:0049
    // Pixel rows of the mouse driver's virtual screen in the current mode.
    int pixelRows() const;
    bool isTextMode() const { return modeByte_ == 3 || modeByte_ == 7; }

    // Called with the new pixelRows whenever the mode or the mode byte changes (the mouse
    // driver follows the screen).
    void onModeChange(std::function<void(int rows)> listener) {
        onModeChange_ = std::move(listener);
    }

    // Called by every mode set that took (function 00h), with the mode number and the
    // keep-memory bit: the adapter's registers, palette and memory follow.
    void onModeSet(std::function<void(uint8_t mode, bool keep)> listener) {
        onModeSet_ = std::move(listener);
    }

    void herculesOut(uint16_t port, uint8_t value);
    uint8_t herculesIn(uint16_t port) const;
    HerculesAdapter hercules;

  private:
    void modeChanged();

    std::function<void(int rows)> onModeChange_;
    std::function<void(uint8_t mode, bool keep)> onModeSet_;
    uint8_t modeByte_ = 3;
    uint8_t keepBit_ = 0;
};

}  // namespace zev
