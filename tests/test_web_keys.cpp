// A web page's keydown events into BIOS key words.
#include <gtest/gtest.h>

#include "platform/web_keys.h"

namespace zev {
namespace {

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.leftShift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kAltGr{.ctrl = true, .alt = true};

struct DomCase {
    const char* code;
    const char* key;
    KeyModifiers modifiers;
    uint16_t word;
};

TEST(WebKeys, KeydownsGiveTheBiosWordsOfTheirKeysAndCharacters) {
    const DomCase cases[] = {
        {"KeyA", "a", kNone, 0x1E61},
        {"KeyA", "A", kShift, 0x1E41},
        {"KeyZ", "z", kNone, 0x2C7A},
        {"Digit0", "0", kNone, 0x0B30},
        {"Digit1", "!", kShift, 0x0221},
        {"Space", " ", kNone, 0x3920},
        // A Russian layout on the same keys: CP866 on the key's scan code.
        {"KeyQ", "й", kNone, 0x10A9},
        {"KeyA", "Ф", kShift, 0x1E94},
        {"Backquote", "ё", kNone, 0x29F1},
        {"Enter", "Enter", kNone, 0x1C0D},
        {"NumpadEnter", "Enter", kNone, 0x1C0D},
        {"Escape", "Escape", kNone, 0x011B},
        {"Backspace", "Backspace", kNone, 0x0E08},
        {"Tab", "Tab", kNone, 0x0F09},
        {"Tab", "Tab", kShift, 0x0F00},
        {"F1", "F1", kNone, 0x3B00},
        {"F10", "F10", kNone, 0x4400},
        {"F12", "F12", kNone, 0x8600},
        {"ArrowUp", "ArrowUp", kNone, 0x4800},
        {"PageDown", "PageDown", kNone, 0x5100},
        {"Insert", "Insert", kNone, 0x5200},
        {"Delete", "Delete", kNone, 0x5300},
        // The keypad moves without Num Lock and types digits with it.
        {"Numpad8", "ArrowUp", kNone, 0x4800},
        {"Numpad5", "Clear", kNone, 0x4C00},
        {"Numpad8", "8", kNone, 0x4838},
        {"NumpadDecimal", ",", kNone, 0x532C},
        {"KeyC", "c", kCtrl, 0x2E03},
        {"KeyX", "x", kAlt, 0x2D00},
        {"Digit2", "@", kAltGr, 0x0340},
        // Nothing for the PC: modifiers, dead keys, Ctrl with a digit, characters CP866 lacks.
        {"ShiftLeft", "Shift", kShift, 0},
        {"KeyE", "Dead", kNone, 0},
        {"Digit1", "1", kCtrl, 0},
        {"KeyE", "€", kAltGr, 0},
        {"MetaLeft", "Meta", kNone, 0},
        {"Digit5", "", kNone, 0},
    };
    for (const DomCase& c : cases) {
        EXPECT_EQ(keyWordOfDomKeyDown({c.code, c.key, c.modifiers}), c.word)
            << c.code << " '" << c.key << "'";
    }
}

TEST(WebKeys, CodesNameThePhysicalKeys) {
    EXPECT_EQ(pcKeyOfDomCode("KeyP"), 0x19);
    EXPECT_EQ(pcKeyOfDomCode("KeyM"), 0x32);
    EXPECT_EQ(pcKeyOfDomCode("Digit9"), 0x0A);
    EXPECT_EQ(pcKeyOfDomCode("ArrowLeft"), kGreyKey | 0x4B);
    EXPECT_EQ(pcKeyOfDomCode("Pause"), kBreakKey);
    // Lookalikes of the prefixed names are no keys.
    EXPECT_EQ(pcKeyOfDomCode("Keya"), 0);
    EXPECT_EQ(pcKeyOfDomCode("KeyAB"), 0);
    EXPECT_EQ(pcKeyOfDomCode("Digit"), 0);
    EXPECT_EQ(pcKeyOfDomCode("Lang1"), 0);
}

}  // namespace
}  // namespace zev
