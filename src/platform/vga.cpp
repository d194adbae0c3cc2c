/*
 * Models the VGA's registers and memory as a running program meets them through ports and memory
 * accesses. Port writes set sequencer, graphics, attribute and DAC registers, and the first two
 * steer how read and write treat the four planes. A planar read fills the latches and a later
 * write merges them into what it stores, so the order of accesses matters. In mode 0x13 both go
 * straight to one flat array, past latches, masks and write modes. biosModeSet gives the registers
 * their starting values, and the constructor runs it for mode 3.
 */
#include "platform/vga.h"

#include <algorithm>
#include <cstring>

namespace zev {
namespace {

constexpr size_t kPlaneBytes = 65536;
constexpr size_t kDacBytes = 768;

// Sequencer and graphics-controller register numbers.
constexpr int kMapMask = 2;
constexpr int kSetReset = 0;
constexpr int kEnableSetReset = 1;
constexpr int kColourCompare = 2;
constexpr int kRotate = 3;
constexpr int kReadMap = 4;
constexpr int kMode = 5;
constexpr int kMisc = 6;
constexpr int kColourDontCare = 7;
constexpr int kBitMask = 8;

constexpr uint8_t kStatusRetrace = 0x08;
constexpr uint8_t kStatusDisplayOff = 0x01;  // set during retrace as well

// The attribute palette the BIOS leaves in the 16-colour modes: the EGA colours, brown
// (0x14) in place of dark yellow, the bright colours from 0x38.
constexpr std::array<uint8_t, 16> kEgaAttributes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

uint8_t expand(bool bit) {
    return bit ? 0xFF : 0x00;
}

// Bits that fall out on the right come back on the left: 0x81 rotated by 1 gives 0xC0.
uint8_t rotateRight(uint8_t v, int n) {
    n &= 7;
    return n == 0 ? v : static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}

// One of the 64 EGA colours (bits rgbRGB: secondary 0x15, primary 0x2A per gun).
void putEgaColour(std::array<uint8_t, kDacBytes>& dac, int entry, int colour) {
    // Colour 0x14 has bits 4 and 2 set: red gets its primary 0x2A, green its secondary 0x15 and
    // blue nothing, which is brown.
    const auto gun = [&](int primaryBit, int secondaryBit) {
        return static_cast<uint8_t>(((colour >> primaryBit) & 1) * 0x2A +
                                    ((colour >> secondaryBit) & 1) * 0x15);
    };
    dac[entry * 3] = gun(2, 5);
    dac[entry * 3 + 1] = gun(1, 4);
    dac[entry * 3 + 2] = gun(0, 3);
}

void putRgb(std::array<uint8_t, kDacBytes>& dac, int entry, uint8_t r, uint8_t g, uint8_t b) {
    dac[entry * 3] = r;
    dac[entry * 3 + 1] = g;
    dac[entry * 3 + 2] = b;
}

// 24 hues walking round the colour wheel between a low and a high gun level, over the five
// levels of the block.
void putHueBlock(std::array<uint8_t, kDacBytes>& dac, int first,
                 const std::array<uint8_t, 5>& level) {
    // Each gun's level index (0..4) for the 24 hues, starting at blue.
    static constexpr std::array<uint8_t, 24> kRed = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                                     4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr std::array<uint8_t, 24> kGreen = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
                                                       4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};
    static constexpr std::array<uint8_t, 24> kBlue = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    // One gun moves at a time: h 0 is pure blue, h 4 magenta (red and blue both at level 4), h 8
    // pure red and h 16 pure green.
    for (int h = 0; h < 24; ++h) {
        putRgb(dac, first + h, level[kRed[h]], level[kGreen[h]], level[kBlue[h]]);
    }
}

// The 256-colour default: the 16 CGA colours, 16 greys, nine blocks of 24 hues (three
// intensities times three saturations), eight blacks.
void putDefault256(std::array<uint8_t, kDacBytes>& dac) {
    static constexpr std::array<uint8_t, 16> kCgaAsEga = {
        0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int k = 0; k < 16; ++k) putEgaColour(dac, k, kCgaAsEga[k]);
    static constexpr std::array<uint8_t, 16> kGreys = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11,
                                                       0x14, 0x18, 0x1C, 0x20, 0x24, 0x28,
                                                       0x2D, 0x32, 0x38, 0x3F};
    for (int k = 0; k < 16; ++k) putRgb(dac, 16 + k, kGreys[k], kGreys[k], kGreys[k]);
    // Three rows for each peak level, 0x3F, 0x1C and 0x10; within the three the lowest level
    // rises, which pales the hues.
    static constexpr std::array<std::array<uint8_t, 5>, 9> kLevels = {{
        {0x00, 0x10, 0x1F, 0x2F, 0x3F},
        {0x1F, 0x27, 0x2D, 0x36, 0x3F},
        {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C},
        {0x0E, 0x11, 0x15, 0x18, 0x1C},
        {0x14, 0x16, 0x17, 0x19, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10},
        {0x08, 0x0A, 0x0C, 0x0E, 0x10},
        {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
    }};
    // The ninth block ends at entry 32 + 9 * 24 - 1 = 247, just before the blacks.
    for (int block = 0; block < 9; ++block) putHueBlock(dac, 32 + block * 24, kLevels[block]);
    for (int k = 248; k < 256; ++k) putRgb(dac, k, 0, 0, 0);
}

}  // namespace

VgaAdapter::VgaAdapter()
    : planes_{ZeroedBytes(kPlaneBytes), ZeroedBytes(kPlaneBytes), ZeroedBytes(kPlaneBytes),
              ZeroedBytes(kPlaneBytes)},
      linearMemory_(kPlaneBytes) {
    biosModeSet(3, false);
}

bool VgaAdapter::isPort(uint16_t port) {
    switch (port) {
        case 0x3C0:
        case 0x3C1:
        case 0x3C4:
        case 0x3C5:
        case 0x3C7:
        case 0x3C8:
        case 0x3C9:
        case 0x3CE:
        case 0x3CF:
        case 0x3DA:
            return true;
        default:
            return false;
    }
}

void VgaAdapter::out(uint16_t port, uint8_t value) {
    switch (port) {
        case 0x3C0:
            writeAttribute(value);
            break;
        case 0x3C4:
            sequencerIndex_ = value;
            break;
        case 0x3C5:
            // The index is kept as written and checked only here, so data for a register that does
            // not exist is dropped.
            if (sequencerIndex_ < sequencer_.size()) sequencer_[sequencerIndex_] = value;
            break;
        case 0x3C7:
            // The DAC is a flat row of gun bytes, so an entry starts at three times its number, at
            // most 765. Reading and writing keep separate positions.
            dacRead_ = static_cast<uint16_t>(value * 3);
            break;
        case 0x3C8:
            dacWrite_ = static_cast<uint16_t>(value * 3);
            break;
        case 0x3C9:
            dac_[dacWrite_] = value & 0x3F;
            // Three writes fill red, green and blue and run on into the next entry, so a palette
            // can be sent after one index; past byte 767 the position returns to 0.
            dacWrite_ = static_cast<uint16_t>((dacWrite_ + 1) % kDacBytes);
            break;
        case 0x3CE:
            graphicsIndex_ = value;
            break;
        case 0x3CF:
            if (graphicsIndex_ < graphics_.size()) graphics_[graphicsIndex_] = value;
            break;
        default:
            break;
    }
}

uint8_t VgaAdapter::in(uint16_t port, bool inRetrace) {
    switch (port) {
        case 0x3C0:
            return attributeIndex_;
        case 0x3C1: {
            const size_t index = attributeIndex_ & 0x1F;
            return index < attribute_.size() ? attribute_[index] : 0;
        }
        case 0x3C4:
            return sequencerIndex_;
        case 0x3C5:
            return sequencerIndex_ < sequencer_.size() ? sequencer_[sequencerIndex_] : 0xFF;
        case 0x3C8:
            return static_cast<uint8_t>(dacWrite_ / 3);
        case 0x3C9: {
            uint8_t v = dac_[dacRead_];
            dacRead_ = static_cast<uint16_t>((dacRead_ + 1) % kDacBytes);
            return v;
        }
        case 0x3CE:
            return graphicsIndex_;
        case 0x3CF:
            return graphicsIndex_ < graphics_.size() ? graphics_[graphicsIndex_] : 0xFF;
        case 0x3DA:
            // Reading the status makes the next write to 0x3C0 an index again, whatever half of a
            // pair came before.
            attributeFlipFlop_ = false;
            return inRetrace ? kStatusRetrace | kStatusDisplayOff : 0;
        default:
            return 0xFF;
    }
}

void VgaAdapter::writeAttribute(uint8_t value) {
    // The first write after a reset of the flip-flop selects the register, the next one
    // writes it.
    if (!attributeFlipFlop_) {
        attributeIndex_ = value;
    } else if ((attributeIndex_ & 0x1F) < attribute_.size()) {
        attribute_[attributeIndex_ & 0x1F] = value & 0x3F;
    }
    // Flips even when the value was dropped for an index above 15, so that index and data writes
    // stay in step.
    attributeFlipFlop_ = !attributeFlipFlop_;
}

uint8_t VgaAdapter::read(uint16_t offset) {
    if (linear_) return linearMemory_[offset];
    // All four latches load whichever value is returned, so one read followed by a write in mode 1
    // copies a byte in all four planes.
    for (int k = 0; k < 4; ++k) latches_[k] = planes_[k][offset];
    if (graphics_[kMode] & 0x08) return compareColour();
    return latches_[graphics_[kReadMap] & 3];
}

uint8_t VgaAdapter::compareColour() const {
    // Read mode 1: a bit is set where the pixel's colour matches the compare colour in
    // every plane that takes part.
    uint8_t differs = 0;
    for (int k = 0; k < 4; ++k) {
        // A set bit makes the plane take part, despite the register's name; with none set, every
        // pixel matches and the result is 0xFF.
        if (!((graphics_[kColourDontCare] >> k) & 1)) continue;
        // With compare colour 5, all planes taking part and latches FF, 00, F0, 00, only plane 2
        // differs, by 0x0F, and the result is 0xF0.
        differs |= latches_[k] ^ expand((graphics_[kColourCompare] >> k) & 1);
    }
    return static_cast<uint8_t>(~differs);
}

void VgaAdapter::write(uint16_t offset, uint8_t value) {
    // Tells biosModeSet that there is memory to clear; it must be set on the linear path too.
    written_ = true;
    if (linear_) {
        linearMemory_[offset] = value;
        return;
    }
    const uint8_t mapMask = sequencer_[kMapMask];
    const int writeMode = graphics_[kMode] & 3;
    const uint8_t rotated = rotateRight(value, graphics_[kRotate] & 7);
    for (int k = 0; k < 4; ++k) {
        if (!((mapMask >> k) & 1)) continue;
        // Mode 1 stores the latches untouched by rotation, set/reset and bit mask; only the map
        // mask still applies.
        planes_[k][offset] =
            writeMode == 1 ? latches_[k] : planeResult(k, writeMode, value, rotated);
    }
}

// Picks the plane's data by write mode, combines it with the latch, then lets the bit mask choose
// between result and latch. In mode 2, value 5 with bit mask 0x80 sets the leftmost pixel to
// colour 5 when the function is plain replace. The other pixels come from the latches, not from
// memory, so they survive only if the same offset was read before.
uint8_t VgaAdapter::planeResult(int k, int writeMode, uint8_t value, uint8_t rotated) const {
    const bool setResetBit = (graphics_[kSetReset] >> k) & 1;
    uint8_t data;
    uint8_t mask = graphics_[kBitMask];
    switch (writeMode) {
        case 0:
            data = ((graphics_[kEnableSetReset] >> k) & 1) ? expand(setResetBit) : rotated;
            break;
        case 2:
            data = expand((value >> k) & 1);
            break;
        default:  // 3: the rotated value narrows the bit mask, set/reset gives the colour
            data = expand(setResetBit);
            // Bit mask 0xF0 and rotated value 0x3C leave 0x30: only those two pixels change.
            mask &= rotated;
            break;
    }
    const uint8_t latch = latches_[k];
    uint8_t result;
    // Bits 3 and 4 of the rotate register choose the function; write has already used the low
    // three as the rotation count.
    switch ((graphics_[kRotate] >> 3) & 3) {
        case 1:
            result = data & latch;
            break;
        case 2:
            result = data | latch;
            break;
        case 3:
            result = data ^ latch;
            break;
        default:
            result = data;
            break;
    }
    return static_cast<uint8_t>((result & mask) | (latch & ~mask));
}

void VgaAdapter::biosModeSet(uint8_t mode, bool keep) {
    linear_ = mode == 0x13;
    // Clearing comes before the single settings below. A map mask left at 0 would store to no
    // plane, and a bit mask of 0 would write back only latches in modes 0, 2 and 3.
    sequencer_ = {};
    sequencer_[kMapMask] = 0x0F;
    sequencer_[4] = linear_ ? 0x0E : 0x06;  // memory mode: chain 4 in mode 0x13
    graphics_ = {};
    graphics_[kMode] = linear_ ? 0x40 : 0x00;
    graphics_[kMisc] = 0x05;
    graphics_[kColourDontCare] = 0x0F;
    graphics_[kBitMask] = 0xFF;
    sequencerIndex_ = graphicsIndex_ = attributeIndex_ = 0;
    attributeFlipFlop_ = false;
    dacWrite_ = dacRead_ = 0;
    latches_ = {};
    if (linear_) {
        for (int k = 0; k < 16; ++k) attribute_[k] = static_cast<uint8_t>(k);
    } else {
        attribute_ = kEgaAttributes;
    }
    // Runs for every mode, before the EGA colours: in the 16-colour modes these replace entries 0
    // to 63, and 64 to 255 keep the 256-colour defaults.
    putDefault256(dac_);
    if (!linear_) {
        // The 16-colour modes get the 64 EGA colours, so that an attribute value v shows
        // EGA colour v.
        for (int k = 0; k < 64; ++k) putEgaColour(dac_, k, k);
    }
    // Memory nothing has written to since it was cleared is clear already.
    if (!keep && written_) {
        // Planes and flat memory are cleared together because written_ does not say which was
        // used. With keep, written_ stays set, so a later mode set without keep still clears.
        for (auto& p : planes_) p.clear();
        linearMemory_.clear();
        written_ = false;
    }
}

}  // namespace zev
