// SDL's keys into BIOS key words and the shift flags.
#include <gtest/gtest.h>

#include "hosts/window/window_keys.h"

namespace zev {
namespace {

struct PressCase {
    SDL_Scancode key;
    uint16_t mods;
    uint16_t word;
};

TEST(WindowKeys, PressesTakenWholeGiveTheirBiosWords) {
    const PressCase cases[] = {
        {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x011B},
        {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F09},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_F1, KMOD_NONE, 0x3B00},
        {SDL_SCANCODE_F10, KMOD_NONE, 0x4400},
        {SDL_SCANCODE_F11, KMOD_NONE, 0x8500},
        {SDL_SCANCODE_F12, KMOD_NONE, 0x8600},
        {SDL_SCANCODE_HOME, KMOD_NONE, 0x4700},
        {SDL_SCANCODE_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_PAGEUP, KMOD_NONE, 0x4900},
        {SDL_SCANCODE_LEFT, KMOD_NONE, 0x4B00},
        {SDL_SCANCODE_RIGHT, KMOD_NONE, 0x4D00},
        {SDL_SCANCODE_END, KMOD_NONE, 0x4F00},
        {SDL_SCANCODE_DOWN, KMOD_NONE, 0x5000},
        {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 0x5100},
        {SDL_SCANCODE_INSERT, KMOD_NONE, 0x5200},
        {SDL_SCANCODE_DELETE, KMOD_NONE, 0x5300},
        // The keypad without Num Lock is the cursor block; its 5 is the centre.
        {SDL_SCANCODE_KP_8, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_KP_7, KMOD_NONE, 0x4700},
        {SDL_SCANCODE_KP_5, KMOD_NONE, 0x4C00},
        {SDL_SCANCODE_KP_3, KMOD_NONE, 0x5100},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, 0x5300},
        {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
        {SDL_SCANCODE_Z, KMOD_RCTRL, 0x2C1A},
        {SDL_SCANCODE_X, KMOD_LALT, 0x2D00},
        // These come as text (or not at all).
        {SDL_SCANCODE_A, KMOD_NONE, 0},
        {SDL_SCANCODE_A, KMOD_LSHIFT, 0},
        {SDL_SCANCODE_SPACE, KMOD_NONE, 0},
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0},
        {SDL_SCANCODE_1, KMOD_LCTRL, 0},
    };
    for (const PressCase& c : cases) {
        EXPECT_EQ(keyWordOfPress(c.key, c.mods), c.word)
            << SDL_GetScancodeName(c.key) << " mods " << c.mods;
    }
}

TEST(WindowKeys, TextBecomesCp866OnTheKeysScanCode) {
    EXPECT_EQ(keyWordOfText(U'a', pcScanCode(SDL_SCANCODE_A)), 0x1E61);
    EXPECT_EQ(keyWordOfText(U'A', pcScanCode(SDL_SCANCODE_A)), 0x1E41);
    EXPECT_EQ(keyWordOfText(U' ', pcScanCode(SDL_SCANCODE_SPACE)), 0x3920);
    EXPECT_EQ(keyWordOfText(U'7', pcScanCode(SDL_SCANCODE_KP_7)), 0x4737);
    // A Russian layout on the same keys: й on Q, Ф on A, ё on the grave key.
    EXPECT_EQ(keyWordOfText(U'й', pcScanCode(SDL_SCANCODE_Q)), 0x10A9);
    EXPECT_EQ(keyWordOfText(U'Ф', pcScanCode(SDL_SCANCODE_A)), 0x1E94);
    EXPECT_EQ(keyWordOfText(U'ё', pcScanCode(SDL_SCANCODE_GRAVE)), 0x29F1);
    // Text without a key of its own (a composition), and characters CP866 lacks.
    EXPECT_EQ(keyWordOfText(U'щ', 0), 0x00E9);
    EXPECT_EQ(keyWordOfText(U'€', 0x12), 0);
    EXPECT_EQ(keyWordOfText(U'\0', 0x12), 0);
}

TEST(WindowKeys, ShiftFlagsFollowTheModifiers) {
    EXPECT_EQ(shiftFlagsOf(KMOD_NONE), 0);
    EXPECT_EQ(shiftFlagsOf(KMOD_RSHIFT), 0x01);
    EXPECT_EQ(shiftFlagsOf(KMOD_LSHIFT), 0x02);
    EXPECT_EQ(shiftFlagsOf(KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT), 0x0E);
    EXPECT_EQ(shiftFlagsOf(KMOD_NUM | KMOD_CAPS), 0x60);
}

TEST(WindowKeys, CtrlBreakAndAltEnterAreTheHostsOwn) {
    EXPECT_TRUE(isCtrlBreak(SDL_SCANCODE_PAUSE, KMOD_LCTRL));
    EXPECT_FALSE(isCtrlBreak(SDL_SCANCODE_PAUSE, KMOD_NONE));
    EXPECT_FALSE(isCtrlBreak(SDL_SCANCODE_C, KMOD_LCTRL));  // Ctrl+C is a key: 0x2E03
    EXPECT_EQ(keyWordOfPress(SDL_SCANCODE_C, KMOD_LCTRL), 0x2E03);
    EXPECT_TRUE(isAltEnter(SDL_SCANCODE_RETURN, KMOD_RALT));
    EXPECT_FALSE(isAltEnter(SDL_SCANCODE_RETURN, KMOD_NONE));
}

}  // namespace
}  // namespace zev
