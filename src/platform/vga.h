// The VGA adapter: four 64 KiB planes behind the A000 window with the latches every read
// loads; the sequencer's map mask; the graphics controller (set/reset, enable set/reset,
// data rotate and function select, read map select, mode with write modes 0, 1 and 2 and
// read mode 0, bit mask); the attribute controller's 16 palette registers; the DAC with its
// write index and 256 entries of 6-bit red, green and blue; mode 0x13 as linear bytes (the
// first 64000 shown); and the vertical retrace bit of the input status register. Write mode 3
// and read mode 1 (colour compare) are there too, though the player uses neither.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/zero_pages.h"

namespace zev {

class VgaAdapter {
  public:
    VgaAdapter();

    // Ports 0x3C0/0x3C1 (attribute), 0x3C4/0x3C5 (sequencer), 0x3C7/0x3C8/0x3C9 (DAC),
    // 0x3CE/0x3CF (graphics controller), 0x3DA (input status: bit 3 in retrace; reading it
    // resets the attribute flip-flop).
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port, bool inRetrace);
    static bool isPort(uint16_t port);

    // The A000 window: offsets 0 to 65535.
    uint8_t read(uint16_t offset);
    void write(uint16_t offset, uint8_t value);

    // What a BIOS mode set leaves: registers, the attribute palette 0, 1, 2, 3, 4, 5, 0x14,
    // 7, 0x38 to 0x3F, the default DAC, and cleared memory unless keep is set.
    void biosModeSet(uint8_t mode, bool keep);

    // For the renderer.
    bool linear() const { return linear_; }
    const ZeroedBytes& plane(int k) const { return planes_[k]; }
    const ZeroedBytes& linearMemory() const { return linearMemory_; }
    const std::array<uint8_t, 16>& attributePalette() const { return attribute_; }
    const std::array<uint8_t, 768>& dac() const { return dac_; }

  private:
    void writeAttribute(uint8_t value);
    uint8_t compareColour() const;  // read mode 1
    uint8_t planeResult(int k, int writeMode, uint8_t value, uint8_t rotated) const;

    std::array<ZeroedBytes, 4> planes_;
    ZeroedBytes linearMemory_;
    std::array<uint8_t, 4> latches_{};
    std::array<uint8_t, 8> sequencer_{};
    std::array<uint8_t, 9> graphics_{};
    std::array<uint8_t, 16> attribute_{};
    std::array<uint8_t, 768> dac_{};
    uint8_t sequencerIndex_ = 0;
    uint8_t graphicsIndex_ = 0;
    uint8_t attributeIndex_ = 0;
    bool attributeFlipFlop_ = false;
    uint16_t dacWrite_ = 0;  // entry * 3 + component
    uint16_t dacRead_ = 0;
    bool linear_ = false;
    bool written_ = false;  // memory may hold something other than zeros
};

}  // namespace zev
