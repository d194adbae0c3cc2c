#include "hosts/web/web_keys.h"

#include <string>
#include <utility>

#include "platform/cp866.h"

namespace zev {
namespace {

constexpr std::string_view kLetterPrefix = "Key";
constexpr std::string_view kDigitPrefix = "Digit";

// The keys that are no letter or digit, set 1 (the grey keys with the E0 prefix).
constexpr std::pair<std::string_view, PcKey> kCodes[] = {
    {"Escape", 0x01},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"ControlLeft", 0x1D},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"ShiftLeft", 0x2A},
    {"Backslash", 0x2B},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"ShiftRight", 0x36},
    {"NumpadMultiply", 0x37},
    {"AltLeft", 0x38},
    {"Space", 0x39},
    {"CapsLock", 0x3A},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"NumLock", 0x45},
    {"ScrollLock", 0x46},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56},
    {"F11", 0x57},
    {"F12", 0x58},
    {"NumpadEnter", kGreyKey | 0x1C},
    {"ControlRight", kGreyKey | 0x1D},
    {"NumpadDivide", kGreyKey | 0x35},
    {"AltRight", kGreyKey | 0x38},
    {"Pause", kBreakKey},
    {"Home", kGreyKey | 0x47},
    {"ArrowUp", kGreyKey | 0x48},
    {"PageUp", kGreyKey | 0x49},
    {"ArrowLeft", kGreyKey | 0x4B},
    {"ArrowRight", kGreyKey | 0x4D},
    {"End", kGreyKey | 0x4F},
    {"ArrowDown", kGreyKey | 0x50},
    {"PageDown", kGreyKey | 0x51},
    {"Insert", kGreyKey | 0x52},
    {"Delete", kGreyKey | 0x53},
};

// The single character of a key's value; false for a name ("Enter", "Dead").
bool singleCharacter(std::string_view key, char32_t& character) {
    size_t pos = 0;
    return decodeUtf8(key, pos, character) && pos == key.size();
}

bool isKeypadDigit(PcKey key) {
    return key >= 0x47 && key <= 0x53 && key != 0x4A && key != 0x4E;
}

constexpr uint8_t kShiftTabScan = 0x0F;
constexpr uint8_t kFirstCursorScan = 0x47;  // Home, the cursor keys, ..., Insert, Delete
constexpr uint8_t kLastCursorScan = 0x53;

}  // namespace

PcKey pcKeyOfDomCode(std::string_view code) {
    if (code.size() == kLetterPrefix.size() + 1 && code.starts_with(kLetterPrefix)) {
        const char c = code.back();
        return c >= 'A' && c <= 'Z' ? letterKey(static_cast<char>(c - 'A' + 'a')) : 0;
    }
    if (code.size() == kDigitPrefix.size() + 1 && code.starts_with(kDigitPrefix)) {
        const char c = code.back();
        if (c == '0') return 0x0B;
        return c >= '1' && c <= '9' ? static_cast<PcKey>(c - '1' + 0x02) : 0;
    }
    for (const auto& [name, key] : kCodes) {
        if (name == code) return key;
    }
    return 0;
}

uint16_t keyWordOfDomKeyDown(const DomKeyDown& e) {
    const PcKey key = pcKeyOfDomCode(e.code);
    char32_t character = 0;
    const bool typesCharacter = singleCharacter(e.key, character);
    KeyModifiers modifiers = e.modifiers;
    // A page sees no Num Lock state; the keypad says it by typing digits or moving.
    if (isKeypadDigit(key)) modifiers.numLock = typesCharacter;
    // Ctrl and Alt together with a character are AltGr on many layouts: only the character.
    if (modifiers.ctrl && modifiers.alt && typesCharacter) modifiers.ctrl = modifiers.alt = false;
    if (const uint16_t word = keyWordOfPress(key, modifiers)) return word;
    if (modifiers.ctrl || modifiers.alt || !typesCharacter) return 0;
    return keyWordOfText(character, scanOf(key));
}

bool lessonReadsKey(uint16_t word, const KeyModifiers& modifiers) {
    if (word == 0) return false;
    const bool character = (word & 0xFF) != 0;
    // AltGr's characters come with Ctrl and Alt but without the control code Ctrl gives.
    if (modifiers.ctrl && modifiers.alt) return character && (word & 0xFF) >= 0x20;
    if (modifiers.ctrl || modifiers.alt) return false;
    if (character) return true;
    const uint8_t scan = static_cast<uint8_t>(word >> 8);
    return scan == kShiftTabScan || (scan >= kFirstCursorScan && scan <= kLastCursorScan);
}

}  // namespace zev
