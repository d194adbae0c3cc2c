// Host keys as the BIOS keyboard gives them: key words of ASCII byte and scan code (set 1),
// extended keys with ASCII byte 0, the shift flags, and the typematic repeat.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

namespace zev {

// The scan code of the physical key; 0 for a key the PC keyboard lacks.
uint8_t pcScanCode(SDL_Scancode key);

// The key word of a key press whose character does not come as text: Enter, Esc, Tab,
// Shift+Tab, Backspace, the extended keys, the keypad without Num Lock, Ctrl and Alt with
// a letter or digit. 0 for keys that give text (or nothing).
uint16_t keyWordOfPress(SDL_Scancode key, uint16_t modifiers);

// The key word of a typed character (Unicode) on the key with the scan code; 0 when CP866
// has no such character.
uint16_t keyWordOfText(char32_t character, uint8_t scan);

// The BIOS shift-flag byte for the host's modifier state.
uint8_t shiftFlagsOf(uint16_t modifiers);

bool isCtrlBreak(SDL_Scancode key, uint16_t modifiers);
bool isAltEnter(SDL_Scancode key, uint16_t modifiers);

// The keyboard's own repeat: a held key's word again after 500 ms, then 10.9 times a second
// (what the keyboard does after a reset), only for the key pressed last.
class Typematic {
  public:
    static constexpr uint64_t kDelayMicros = 500000;
    static constexpr uint64_t kPeriodMicros = 91743;  // 10.9 per second

    // A key went down at nowUs; its word may follow with setWord (text keys).
    void press(SDL_Scancode key, uint16_t word, uint64_t nowUs);
    void setWord(uint16_t word) { word_ = word; }
    void release(SDL_Scancode key);
    void releaseAll() { key_ = SDL_SCANCODE_UNKNOWN; }
    // Repeats that have fallen due by nowUs, each to be stored as word().
    int due(uint64_t nowUs);
    uint16_t word() const { return word_; }

  private:
    SDL_Scancode key_ = SDL_SCANCODE_UNKNOWN;
    uint16_t word_ = 0;
    uint64_t nextAt_ = 0;
};

}  // namespace zev
