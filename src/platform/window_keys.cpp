/*
 * Turns SDL key events into BIOS key words, along two paths. Keys without text get their word from
 * keyWordOfPress, which looks up the scan code and applies the modifiers; typed characters go
 * through keyWordOfText, which takes the scan code from its caller. Typematic holds the last
 * pressed key with its word and counts the repeats that have fallen due. Throughout, a word of 0
 * means that there is nothing to store.
 */
#include "platform/window_keys.h"

#include <utility>

#include "platform/cp866.h"
#include "platform/keyboard.h"

namespace zev {
namespace {

constexpr uint8_t kCtrlFlag = 0x04;
constexpr uint8_t kAltFlag = 0x08;
constexpr uint8_t kScrollFlag = 0x10;
constexpr uint8_t kNumFlag = 0x20;
constexpr uint8_t kCapsFlag = 0x40;

// The scan code takes the high byte, the ASCII code the low one: word(0x1C, 13) is 0x1C0D.
constexpr uint16_t word(uint8_t scan, uint8_t ascii) {
    return static_cast<uint16_t>(scan << 8 | ascii);
}

// Physical keys and their scan codes, set 1.
constexpr std::pair<SDL_Scancode, uint8_t> kScans[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
};

// Keys that give the same word whatever the modifiers (but Shift+Tab).
constexpr std::pair<SDL_Scancode, uint16_t> kFixedWords[] = {
    {SDL_SCANCODE_RETURN, word(0x1C, 13)},  {SDL_SCANCODE_KP_ENTER, word(0x1C, 13)},
    {SDL_SCANCODE_ESCAPE, word(0x01, 27)},  {SDL_SCANCODE_BACKSPACE, word(0x0E, 8)},
    {SDL_SCANCODE_TAB, word(0x0F, 9)},      {SDL_SCANCODE_F11, word(0x85, 0)},
    {SDL_SCANCODE_F12, word(0x86, 0)},      {SDL_SCANCODE_HOME, word(0x47, 0)},
    {SDL_SCANCODE_UP, word(0x48, 0)},       {SDL_SCANCODE_PAGEUP, word(0x49, 0)},
    {SDL_SCANCODE_LEFT, word(0x4B, 0)},     {SDL_SCANCODE_RIGHT, word(0x4D, 0)},
    {SDL_SCANCODE_END, word(0x4F, 0)},      {SDL_SCANCODE_DOWN, word(0x50, 0)},
    {SDL_SCANCODE_PAGEDOWN, word(0x51, 0)}, {SDL_SCANCODE_INSERT, word(0x52, 0)},
    {SDL_SCANCODE_DELETE, word(0x53, 0)},   {SDL_SCANCODE_KP_5, 0},
    {SDL_SCANCODE_PRINTSCREEN, 0},          {SDL_SCANCODE_PAUSE, 0},
};

bool isKeypadDigit(SDL_Scancode key) {
    // SDL numbers the keypad digits 1 to 9 and then 0, so the range ends at KP_0; the period lies
    // just past it and is tested by itself.
    return (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_0) || key == SDL_SCANCODE_KP_PERIOD;
}

bool isLetterOrDigit(SDL_Scancode key) {
    // The digit row is also numbered 1 to 9, then 0, in SDL, hence the range from 1 to 0.
    return (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) ||
           (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0);
}

}  // namespace

// Keypad Enter and the separate cursor keys are not in the table and give 0 here; their words in
// kFixedWords carry their own scan codes.
uint8_t pcScanCode(SDL_Scancode key) {
    for (const auto& [k, scan] : kScans) {
        if (k == key) return scan;
    }
    return 0;
}

// The order of the tests decides. The keypad without Num Lock comes first, so its 5 gives 0x4C00
// before the fixed table can answer 0 for it, and Shift+Tab must come before the table's plain
// Tab.
uint16_t keyWordOfPress(SDL_Scancode key, uint16_t modifiers) {
    const uint8_t scan = pcScanCode(key);
    // Without Num Lock the keypad is the cursor block (its 5 gives the centre's scan code).
    if (isKeypadDigit(key) && !(modifiers & KMOD_NUM)) return word(scan, 0);
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return word(scan, 0);
    if (key == SDL_SCANCODE_TAB && (modifiers & KMOD_SHIFT)) return word(0x0F, 0);
    for (const auto& [k, w] : kFixedWords) {
        if (k == key) return w;
    }
    // Alt is tested before Ctrl, so with both held a letter gets ASCII byte 0: Alt+A gives 0x1E00.
    if ((modifiers & KMOD_ALT) && isLetterOrDigit(key)) return word(scan, 0);
    // SDL numbers A to Z in sequence, so the difference plus one is the control code: Ctrl+C gives
    // 0x2E03.
    if ((modifiers & KMOD_CTRL) && key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return word(scan, static_cast<uint8_t>(key - SDL_SCANCODE_A + 1));
    return 0;
}

uint16_t keyWordOfText(char32_t character, uint8_t scan) {
    uint8_t byte;
    // A byte of 0 is refused too, since a word with ASCII byte 0 would read as an extended key.
    if (!unicodeToCp866(character, byte) || byte == 0) return 0;
    return word(scan, byte);
}

// KMOD_CTRL and KMOD_ALT each cover the left and right keys, which share one flag here; only the
// two Shift keys are told apart.
uint8_t shiftFlagsOf(uint16_t modifiers) {
    uint8_t flags = 0;
    if (modifiers & KMOD_RSHIFT) flags |= kShiftRight;
    if (modifiers & KMOD_LSHIFT) flags |= kShiftLeft;
    if (modifiers & KMOD_CTRL) flags |= kCtrlFlag;
    if (modifiers & KMOD_ALT) flags |= kAltFlag;
    if (modifiers & KMOD_SCROLL) flags |= kScrollFlag;
    if (modifiers & KMOD_NUM) flags |= kNumFlag;
    if (modifiers & KMOD_CAPS) flags |= kCapsFlag;
    return flags;
}

bool isCtrlBreak(SDL_Scancode key, uint16_t modifiers) {
    return key == SDL_SCANCODE_PAUSE && (modifiers & KMOD_CTRL);
}

bool isAltEnter(SDL_Scancode key, uint16_t modifiers) {
    return (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) && (modifiers & KMOD_ALT);
}

// Replaces whatever key was held, so only the newest repeats. The delay runs from this press, and
// setWord does not restart it; while the word is 0 nothing falls due.
void Typematic::press(SDL_Scancode key, uint16_t word, uint64_t nowUs) {
    key_ = key;
    word_ = word;
    nextAt_ = nowUs + kDelayMicros;
}

// Letting go of an older key leaves the newer one repeating: press A, press B, release A, and B
// goes on. Releasing B stops the repeat, and A does not take it up again.
void Typematic::release(SDL_Scancode key) {
    if (key == key_) key_ = SDL_SCANCODE_UNKNOWN;
}

// Counts every period passed since the last call, so a late caller loses no repeats. Pressed at 0
// and asked at 600000, n is 100000 / 91743 + 1 = 2, for the repeats at 500000 and 591743, and
// nextAt_ moves to 683486. The early return also keeps the unsigned subtraction from wrapping.
int Typematic::due(uint64_t nowUs) {
    if (key_ == SDL_SCANCODE_UNKNOWN || word_ == 0 || nowUs < nextAt_) return 0;
    const uint64_t n = (nowUs - nextAt_) / kPeriodMicros + 1;
    nextAt_ += n * kPeriodMicros;
    return static_cast<int>(n);
}

}  // namespace zev
