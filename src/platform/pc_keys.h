// Keys as the PC keyboard and its BIOS give them, whatever host they come from: a host
// names the physical key by its set 1 scan code (the grey keys with the E0 prefix) and its
// modifiers, and gets the BIOS key word, the shift flags and the keyboard's own repeat.
#pragma once

#include <cstdint>

namespace zev {

// A physical key: the set 1 scan code in the low byte, kGreyKey for the keys the PC sends
// with the E0 prefix (the cursor block beside the keypad, keypad Enter); 0 for a key the
// PC keyboard lacks.
using PcKey = uint16_t;
inline constexpr PcKey kGreyKey = 0xE000;
inline constexpr PcKey kBreakKey = kGreyKey | 0x46;  // Pause, which with Ctrl is Break

inline constexpr uint8_t scanOf(PcKey key) {
    return static_cast<uint8_t>(key);
}

// The key of a letter a..z; 0 for any other character.
PcKey letterKey(char letter);
// The function key F1 to F12; 0 for any other number.
PcKey functionKey(int number);
// The scan code of the key that types the character on the US layout or, for Cyrillic
// letters, on the Russian one (space and tab included); 0 for a character neither types.
uint8_t scanOfCharacter(char32_t character);

struct KeyModifiers {
    bool leftShift = false;
    bool rightShift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;
    bool capsLock = false;
    bool scrollLock = false;
};

// The key word of a key press whose character does not come as text: Enter, Esc, Tab,
// Shift+Tab, Backspace, the extended keys, the keypad without Num Lock, Ctrl and Alt with
// a letter or digit. 0 for keys that give text (or nothing).
uint16_t keyWordOfPress(PcKey key, const KeyModifiers& modifiers);

// The key word of a typed character (Unicode) on the key with the scan code; 0 when CP866
// has no such character.
uint16_t keyWordOfText(char32_t character, uint8_t scan);

// The BIOS shift-flag byte.
uint8_t shiftFlagsOf(const KeyModifiers& modifiers);

bool isCtrlBreak(PcKey key, const KeyModifiers& modifiers);
bool isAltEnter(PcKey key, const KeyModifiers& modifiers);

// The keyboard's own repeat: a held key's word again after 500 ms, then 10.9 times a second
// (what the keyboard does after a reset), only for the key pressed last. Keys are the
// host's own numbers, 0 for none.
class Typematic {
  public:
    static constexpr uint64_t kDelayMicros = 500000;
    static constexpr uint64_t kPeriodMicros = 91743;  // 10.9 per second

    // A key went down at nowUs; its word may follow with setWord (text keys).
    void press(int key, uint16_t word, uint64_t nowUs);
    void setWord(uint16_t word) { word_ = word; }
    void release(int key);
    void releaseAll() { key_ = 0; }
    // Repeats that have fallen due by nowUs, each to be stored as word().
    int due(uint64_t nowUs);
    uint16_t word() const { return word_; }

  private:
    int key_ = 0;
    uint16_t word_ = 0;
    uint64_t nextAt_ = 0;
};

}  // namespace zev
