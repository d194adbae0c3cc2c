// A web page's keydown events into BIOS key words.
#include <gtest/gtest.h>

#include "hosts/web/web_keys.h"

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
    bool lessonReads;  // else the press is the browser's
};

TEST(WebKeys, KeydownsGiveTheBiosWordsOfTheirKeysAndTheLessonOnlyWhatItReads) {
    const DomCase cases[] = {
        {"KeyA", "a", kNone, 0x1E61, true},
        {"KeyA", "A", kShift, 0x1E41, true},
        {"KeyZ", "z", kNone, 0x2C7A, true},
        {"Digit0", "0", kNone, 0x0B30, true},
        {"Digit1", "!", kShift, 0x0221, true},
        {"Space", " ", kNone, 0x3920, true},
        // A Russian layout on the same keys: CP866 on the key's scan code.
        {"KeyQ", "й", kNone, 0x10A9, true},
        {"KeyA", "Ф", kShift, 0x1E94, true},
        {"Backquote", "ё", kNone, 0x29F1, true},
        {"Enter", "Enter", kNone, 0x1C0D, true},
        {"NumpadEnter", "Enter", kNone, 0x1C0D, true},
        {"Escape", "Escape", kNone, 0x011B, true},
        {"Backspace", "Backspace", kNone, 0x0E08, true},
        {"Tab", "Tab", kNone, 0x0F09, true},
        {"Tab", "Tab", kShift, 0x0F00, true},
        {"ArrowUp", "ArrowUp", kNone, 0x4800, true},
        {"PageDown", "PageDown", kNone, 0x5100, true},
        {"Insert", "Insert", kNone, 0x5200, true},
        {"Delete", "Delete", kNone, 0x5300, true},
        // The keypad moves without Num Lock and types digits with it.
        {"Numpad8", "ArrowUp", kNone, 0x4800, true},
        {"Numpad5", "Clear", kNone, 0x4C00, true},
        {"Numpad8", "8", kNone, 0x4838, true},
        {"NumpadDecimal", ",", kNone, 0x532C, true},
        {"Digit2", "@", kAltGr, 0x0340, true},
        // Words no lesson reads: the browser keeps reloading, the address bar, find, copy,
        // full screen, developer tools, history and tabs.
        {"F1", "F1", kNone, 0x3B00, false},
        {"F5", "F5", kNone, 0x3F00, false},
        {"F10", "F10", kNone, 0x4400, false},
        {"F10", "F10", kShift, 0x4400, false},
        {"F11", "F11", kNone, 0x8500, false},
        {"F12", "F12", kNone, 0x8600, false},
        {"KeyR", "r", kCtrl, 0x1312, false},
        {"KeyL", "l", kCtrl, 0x260C, false},
        {"KeyF", "f", kCtrl, 0x2106, false},
        {"KeyC", "c", kCtrl, 0x2E03, false},
        {"Tab", "Tab", kCtrl, 0x0F09, false},
        {"PageDown", "PageDown", kCtrl, 0x5100, false},
        {"Enter", "Enter", kCtrl, 0x1C0D, false},
        {"KeyX", "x", kAlt, 0x2D00, false},
        {"ArrowLeft", "ArrowLeft", kAlt, 0x4B00, false},
        // Nothing for the PC: modifiers, dead keys, Ctrl with a digit, characters CP866 lacks.
        {"ShiftLeft", "Shift", kShift, 0, false},
        {"KeyE", "Dead", kNone, 0, false},
        {"Digit1", "1", kCtrl, 0, false},
        {"KeyE", "€", kAltGr, 0, false},
        {"MetaLeft", "Meta", kNone, 0, false},
        {"Digit5", "", kNone, 0, false},
    };
    for (const DomCase& c : cases) {
        const uint16_t word = keyWordOfDomKeyDown({c.code, c.key, c.modifiers});
        EXPECT_EQ(word, c.word) << c.code << " '" << c.key << "'";
        EXPECT_EQ(lessonReadsKey(word, c.modifiers), c.lessonReads)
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
