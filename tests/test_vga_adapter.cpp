/*
 * Drives the VGA adapter through ports, memory accesses and BIOS mode sets, and checks the plane
 * bytes, palettes and status bits that result. Register helpers send an index and then its value,
 * fill() lays down known bytes, and at() looks at the planes without a read cycle. In the plane
 * tests the order matters: a mode set brings the registers to known values, fill() relies on
 * those, a read loads the latches, and only then are the registers under test changed. The last
 * test goes through Machine, which ties ports, video modes and the clock to its adapter.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace zev {
namespace {

using Planes = std::array<uint8_t, 4>;

void graphics(VgaAdapter& vga, uint8_t index, uint8_t value) {
    vga.out(0x3CE, index);
    vga.out(0x3CF, value);
}

void sequencer(VgaAdapter& vga, uint8_t index, uint8_t value) {
    vga.out(0x3C4, index);
    vga.out(0x3C5, value);
}

// Stores one byte per plane at offset with the registers as the BIOS leaves them.
void fill(VgaAdapter& vga, uint16_t offset, const Planes& bytes) {
    for (int k = 0; k < 4; ++k) {
        sequencer(vga, 2, static_cast<uint8_t>(1 << k));
        vga.write(offset, bytes[k]);
    }
    // Opens all four planes again; otherwise later writes would reach plane 3 alone.
    sequencer(vga, 2, 0x0F);
}

constexpr Planes kZero = {0, 0, 0, 0};

// Looks at plane storage directly, because vga.read() would reload the latches and depend on the
// read mode.
Planes at(const VgaAdapter& vga, uint16_t offset) {
    return {vga.plane(0)[offset], vga.plane(1)[offset], vga.plane(2)[offset], vga.plane(3)[offset]};
}

// The rows of kWrites fill these fields by position, so their order is part of the table.
struct WriteRegisters {
    uint8_t mode;      // graphics register 5
    // The count is in bits 0 to 2, the function in bits 3 and 4: 0 replaces, 0x08 is AND, 0x10 OR
    // and 0x18 XOR with the latches.
    uint8_t rotate;    // graphics register 3: function select and rotate count
    uint8_t setReset;  // register 0
    uint8_t enableSr;  // register 1
    uint8_t bitMask;   // register 8
    uint8_t mapMask;   // sequencer register 2
};

// Plane bytes packed into one word, plane 0 in the top byte, so that a case fits a line.
Planes unpack(uint32_t word) {
    // 0x0F3355AA becomes 0x0F, 0x33, 0x55, 0xAA for planes 0 to 3.
    return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

struct WriteCase {
    std::string name;
    WriteRegisters r;
    uint32_t latch;     // what offset 0 holds when it is read, packed
    uint8_t value;      // written to offset 1, which held 0x5A in every plane
    uint32_t expected;  // offset 1 afterwards, packed
    // By name: printed byte by byte, the padding behind the small fields would be read.
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class VgaWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(VgaWrite, GivesThePlaneBytes) {
    const WriteCase& c = GetParam();
    VgaAdapter vga;
    vga.biosModeSet(0x12, false);
    fill(vga, 0, unpack(c.latch));
    fill(vga, 1, {0x5A, 0x5A, 0x5A, 0x5A});
    // Only the side effect counts: the read loads the four latches from offset 0. The registers
    // follow after this because fill() would store altered bytes under a case's mode, rotation or
    // mask.
    vga.read(0);
    graphics(vga, 5, c.r.mode);
    graphics(vga, 3, c.r.rotate);
    graphics(vga, 0, c.r.setReset);
    graphics(vga, 1, c.r.enableSr);
    graphics(vga, 8, c.r.bitMask);
    sequencer(vga, 2, c.r.mapMask);
    // The target differs from the latched offset, so bits kept by the bit mask show the latch
    // values, while a plane closed by the map mask shows 0x5A.
    vga.write(1, c.value);
    EXPECT_EQ(at(vga, 1), unpack(c.expected));
}

// Latches 0x0F, 0x33, 0x55, 0xAA unless a case needs others.
constexpr uint32_t kLatch = 0x0F3355AA;

// Three rows traced. In the first, mask 0xF0 takes the high half from 0xFF and the low half from
// the latch, so latch 0x33 gives 0xF3. In Mode2Expands, value 9 sets planes 0 and 3; under mask
// 0x0F, plane 1 gets 0 in the low half and keeps 0xF0 from its latch 0xFF. In mode 3 the value
// 0xF0 is ANDed with mask 0x3C to 0x30, and set/reset 6 puts ones there in planes 1 and 2.
const WriteCase kWrites[] = {
    {"Mode0BitMaskTakesTheRestFromTheLatches", {0, 0, 0, 0, 0xF0, 0x0F}, kLatch, 0xFF, 0xFFF3F5FA},
    {"Mode0RotatesRight", {0, 0x04, 0, 0, 0xFF, 0x0F}, 0, 0x0F, 0xF0F0F0F0},
    {"Mode0RotateCountThree", {0, 0x03, 0, 0, 0xFF, 0x0F}, 0, 0x01, 0x20202020},
    {"Mode0SetResetOnlyWhereEnabled", {0, 0, 0x05, 0x03, 0xFF, 0x0F}, 0, 0x3C, 0xFF003C3C},
    {"Mode0And", {0, 0x08, 0, 0, 0xFF, 0x0F}, 0xFF0FF000, 0x3C, 0x3C0C3000},
    {"Mode0Or", {0, 0x10, 0, 0, 0xFF, 0x0F}, 0xFF0FF000, 0x3C, 0xFF3FFC3C},
    {"Mode0Xor", {0, 0x18, 0, 0, 0xFF, 0x0F}, 0xFF0FF000, 0x3C, 0xC333CC3C},
    {"Mode0MapMaskLeavesOtherPlanes", {0, 0, 0, 0, 0xFF, 0x0A}, kLatch, 0xFF, 0x5AFF5AFF},
    {"Mode0BitMaskZeroStoresTheLatches", {0, 0, 0, 0, 0x00, 0x0F}, kLatch, 0xFF, kLatch},
    {"Mode1StoresTheLatches", {1, 0x18, 0x0F, 0x0F, 0x00, 0x0F}, kLatch, 0x00, kLatch},
    {"Mode1HonoursTheMapMask", {1, 0, 0, 0, 0xFF, 0x0E}, kLatch, 0xFF, 0x5A3355AA},
    {"Mode2ExpandsTheColourUnderTheBitMask",
     {2, 0, 0, 0, 0x0F, 0x0F},
     0x00FF00FF,
     0x09,
     0x0FF000FF},
    {"Mode2IgnoresRotateAndSetReset", {2, 0x03, 0x00, 0x0F, 0xFF, 0x0F}, 0, 0x0F, 0xFFFFFFFF},
    {"Mode2UsesTheFunction", {2, 0x18, 0, 0, 0xFF, 0x0F}, 0xF0F0F0F0, 0x01, 0x0FF0F0F0},
    {"Mode2HighBitsOfTheValueIgnored", {2, 0, 0, 0, 0xFF, 0x0F}, 0, 0xF2, 0x00FF0000},
    {"Mode3ValueNarrowsTheBitMask", {3, 0, 0x06, 0, 0x3C, 0x0F}, 0, 0xF0, 0x00303000},
};

INSTANTIATE_TEST_SUITE_P(Modes, VgaWrite, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits or underscores, so a new case must follow that too.
                             return info.param.name;
                         });

TEST(VgaRead, ReadMapSelectPicksThePlaneAndEveryReadLoadsAllLatches) {
    VgaAdapter vga;
    vga.biosModeSet(0x12, false);
    fill(vga, 100, {0x11, 0x22, 0x33, 0x44});
    for (uint8_t k = 0; k < 4; ++k) {
        graphics(vga, 4, k);
        EXPECT_EQ(vga.read(100), 0x11 * (k + 1));
    }
    // The latches of the last read, whichever plane it returned, go out in write mode 1.
    graphics(vga, 5, 0x01);
    // Write mode 1 ignores the value, so the 0 must not appear at offset 200.
    vga.write(200, 0);
    EXPECT_EQ(at(vga, 200), (Planes{0x11, 0x22, 0x33, 0x44}));
}

TEST(VgaRead, ReadMode1ComparesColours) {
    VgaAdapter vga;
    vga.biosModeSet(0x12, false);
    // Pixels (left to right): colour 5 in bits 7..4, colour 0 in bits 3..0.
    fill(vga, 0, {0xF0, 0x00, 0xF0, 0x00});
    graphics(vga, 5, 0x08);
    // Colour 5 is planes 0 and 2, which hold 0xF0 here, so the left four pixels match and the
    // right four do not. This needs plane 0 or 2 to take part, as the mode set leaves register 7.
    graphics(vga, 2, 0x05);
    EXPECT_EQ(vga.read(0), 0xF0);
    graphics(vga, 7, 0x00);  // no plane takes part: every pixel matches
    EXPECT_EQ(vga.read(0), 0xFF);
}

TEST(VgaLinear, Mode13IsOneBytePerPixelAndLeavesThePlanes) {
    VgaAdapter vga;
    vga.biosModeSet(0x13, false);
    EXPECT_TRUE(vga.linear());
    vga.write(0, 1);
    // The last pixel of 320 x 200 is at offset 63999.
    vga.write(63999, 200);
    EXPECT_EQ(vga.read(63999), 200);
    EXPECT_EQ(vga.linearMemory()[0], 1);
    EXPECT_EQ(vga.linearMemory()[63999], 200);
    EXPECT_EQ(at(vga, 0), kZero);
    vga.biosModeSet(0x12, false);
    EXPECT_FALSE(vga.linear());
}

// The classic 16 colours in 6-bit red, green and blue.
constexpr std::array<std::array<uint8_t, 3>, 16> kClassic = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x2A},
    {0x00, 0x2A, 0x00},
    {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00},
    {0x2A, 0x00, 0x2A},
    {0x2A, 0x15, 0x00},
    {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15},
    {0x15, 0x15, 0x3F},
    {0x15, 0x3F, 0x15},
    {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15},
    {0x3F, 0x15, 0x3F},
    {0x3F, 0x3F, 0x15},
    {0x3F, 0x3F, 0x3F},
}};

std::array<uint8_t, 3> dacEntry(const VgaAdapter& vga, int entry) {
    return {vga.dac()[entry * 3], vga.dac()[entry * 3 + 1], vga.dac()[entry * 3 + 2]};
}

TEST(VgaModeSet, SixteenColourModesGetTheEgaPaletteAndTheClassicColours) {
    for (uint8_t mode : {0x03, 0x10, 0x12}) {
        SCOPED_TRACE(mode);
        VgaAdapter vga;
        vga.out(0x3C8, 0);
        // Fills all 256 entries of three bytes with white, so the colours found below must come
        // from the mode set.
        for (int i = 0; i < 768; ++i) vga.out(0x3C9, 0x3F);
        vga.biosModeSet(mode, false);
        constexpr std::array<uint8_t, 16> kAttributes = {
            0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
        EXPECT_EQ(vga.attributePalette(), kAttributes);
        for (int k = 0; k < 16; ++k) {
            // The lookup takes two steps: colour 6 goes through the palette to DAC entry 0x14,
            // which must hold brown, 0x2A 0x15 0x00.
            EXPECT_EQ(dacEntry(vga, vga.attributePalette()[k]), kClassic[k]) << "colour " << k;
        }
    }
}

TEST(VgaModeSet, Mode13GetsThe256ColourDefault) {
    VgaAdapter vga;
    vga.biosModeSet(0x13, false);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(vga.attributePalette()[k], k);
        EXPECT_EQ(dacEntry(vga, k), kClassic[k]) << "entry " << k;
    }
    // Entries 16 to 31 run from black to white. From 32 the hues come in runs of 24, so 104, which
    // is 32 + 3 x 24, is blue again but darker. The runs end at 247, and black follows.
    EXPECT_EQ(dacEntry(vga, 16), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(dacEntry(vga, 31), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(dacEntry(vga, 32), (std::array<uint8_t, 3>{0, 0, 0x3F}));   // blue
    EXPECT_EQ(dacEntry(vga, 40), (std::array<uint8_t, 3>{0x3F, 0, 0}));   // red
    EXPECT_EQ(dacEntry(vga, 48), (std::array<uint8_t, 3>{0, 0x3F, 0}));   // green
    EXPECT_EQ(dacEntry(vga, 104), (std::array<uint8_t, 3>{0, 0, 0x1C}));  // darker blue
    EXPECT_EQ(dacEntry(vga, 247), (std::array<uint8_t, 3>{0x0B, 0x0C, 0x10}));
    EXPECT_EQ(dacEntry(vga, 248), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(VgaModeSet, ResetsTheRegistersAndClearsMemoryUnlessKept) {
    VgaAdapter vga;
    vga.biosModeSet(0x12, false);
    fill(vga, 7, {1, 2, 3, 4});
    graphics(vga, 5, 0x02);
    graphics(vga, 3, 0x1B);
    graphics(vga, 0, 0x0F);
    graphics(vga, 1, 0x0F);
    graphics(vga, 4, 0x03);
    graphics(vga, 8, 0x01);
    sequencer(vga, 2, 0x01);
    // Port 0x3C0 takes index and value in turn, so this pair sets palette entry 0 to 0x22.
    vga.out(0x3C0, 0);
    vga.out(0x3C0, 0x22);

    vga.biosModeSet(0x12, true);
    EXPECT_EQ(at(vga, 7), (Planes{1, 2, 3, 4}));
    EXPECT_EQ(vga.attributePalette()[0], 0);
    EXPECT_EQ(vga.read(7), 1);  // read map 0, read mode 0
    // The read above left 1, 2, 3, 4 in the latches, so a leftover bit mask or XOR function would
    // show in the stored bytes.
    vga.write(8, 0xAB);         // all planes, no rotation, set/reset or mask: replace
    EXPECT_EQ(at(vga, 8), (Planes{0xAB, 0xAB, 0xAB, 0xAB}));

    vga.biosModeSet(0x10, false);
    EXPECT_EQ(at(vga, 7), kZero);
    EXPECT_EQ(at(vga, 8), kZero);
}

TEST(VgaDac, WriteIndexAutoIncrementsAndKeepsSixBits) {
    VgaAdapter vga;
    vga.out(0x3C8, 10);
    // Only the low six bits stay: 0xFF becomes 0x3F and 0x41 becomes 0x01. Six bytes fill two
    // entries, which moves the index from 10 to 12.
    for (uint8_t v : {0xFF, 0x41, 0x02, 0x03, 0x04, 0x05}) vga.out(0x3C9, v);
    EXPECT_EQ(dacEntry(vga, 10), (std::array<uint8_t, 3>{0x3F, 0x01, 0x02}));
    EXPECT_EQ(dacEntry(vga, 11), (std::array<uint8_t, 3>{0x03, 0x04, 0x05}));
    EXPECT_EQ(vga.in(0x3C8, false), 12);
    vga.out(0x3C8, 255);
    for (uint8_t v : {1, 2, 3, 4}) vga.out(0x3C9, v);
    EXPECT_EQ(dacEntry(vga, 255), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(vga.dac()[0], 4);  // wraps round to entry 0
    // Port 0x3C7 sets the index for reading, and successive reads give red, then green.
    vga.out(0x3C7, 10);
    EXPECT_EQ(vga.in(0x3C9, false), 0x3F);
    EXPECT_EQ(vga.in(0x3C9, false), 0x01);
}

TEST(VgaAttribute, StatusReadResetsTheFlipFlop) {
    VgaAdapter vga;
    vga.out(0x3C0, 3);
    vga.out(0x3C0, 0x11);  // index 3, then its value
    EXPECT_EQ(vga.attributePalette()[3], 0x11);
    vga.out(0x3C0, 4);  // an index left hanging
    // Without this read the 5 would be taken as the value for entry 4, and 0x22 as an index.
    vga.in(0x3DA, false);
    vga.out(0x3C0, 5);
    vga.out(0x3C0, 0x22);
    EXPECT_EQ(vga.attributePalette()[5], 0x22);
    EXPECT_EQ(vga.attributePalette()[4], 0x04);
    // The flag passed to in() comes back as bit 3 of the status, the vertical retrace bit.
    EXPECT_EQ(vga.in(0x3DA, true) & 0x08, 0x08);
    EXPECT_EQ(vga.in(0x3DA, false) & 0x08, 0);
}

TEST(VgaMachine, PortsWordWritesModeSetsAndRetrace) {
    HeadlessHost host;
    Machine machine(MachineConfig{}, host, nullptr);
    machine.video.setMode(0x12);
    // A word write sends the low byte to the index port and the high byte to the next port:
    // register 2 gets 3.
    machine.outw(0x3C4, 0x0302);  // map mask: planes 0 and 1
    machine.vga.write(0, 0xFF);
    EXPECT_EQ(at(machine.vga, 0), (Planes{0xFF, 0xFF, 0, 0}));
    machine.out(0x3C8, 1);
    machine.out(0x3C9, 0x3F);
    EXPECT_EQ(machine.vga.dac()[3], 0x3F);

    // Bit 7 of the mode number asks for memory to be kept: 0x92 is mode 0x12 with 0x80 added.
    machine.video.setMode(0x92);  // keeps memory, resets registers
    EXPECT_EQ(at(machine.vga, 0), (Planes{0xFF, 0xFF, 0, 0}));
    // Byte 3 is the red of entry 1, which the mode set returns to 0.
    EXPECT_EQ(machine.vga.dac()[3], 0);
    machine.video.setMode(0x12);
    EXPECT_EQ(at(machine.vga, 0), kZero);
    machine.video.setMode(0x13);
    EXPECT_TRUE(machine.vga.linear());
    machine.video.setMode(0x55);  // no such mode: nothing changes
    EXPECT_TRUE(machine.vga.linear());

    machine.clock.advanceTo(1000);
    EXPECT_EQ(machine.in(0x3DA) & 0x08, 0);
    // The wait ends inside the retrace, so the bit is set at once; 200 clock units later the
    // retrace is over.
    machine.wait(WaitKind::Retrace);
    EXPECT_EQ(machine.in(0x3DA) & 0x08, 0x08);
    machine.clock.advanceTo(machine.clock.now() + 200);
    EXPECT_EQ(machine.in(0x3DA) & 0x08, 0);
}

}  // namespace
}  // namespace zev
