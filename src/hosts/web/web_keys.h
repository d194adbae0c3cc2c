// A web page's keyboard events as the PC keyboard's: the physical key from the event's
// code, the character from its key, Cyrillic ones included, as a BIOS key word.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc_keys.h"

namespace zev {

// The PC key of a KeyboardEvent.code ("KeyA", "ArrowUp", "Numpad7"); 0 for a key the PC
// keyboard lacks.
PcKey pcKeyOfDomCode(std::string_view code);

struct DomKeyDown {
    std::string_view code;  // the physical key
    std::string_view key;   // the character it types, or the key's name ("Enter", "Shift")
    KeyModifiers modifiers;
};

// The key word of a keydown: the BIOS word of a key taken whole, else the key's character
// on its scan code; 0 for neither (a modifier, a dead key, a character CP866 lacks).
uint16_t keyWordOfDomKeyDown(const DomKeyDown& e);

// Whether a lesson can read the key word of a press: characters, Enter, Esc, Tab and
// Backspace, Shift+Tab, the cursor keys and the keypad, Insert and Delete. Presses with
// Ctrl or Alt (but AltGr's characters) and the function keys it never reads; they are the
// browser's (reload, address bar, find, copy, full screen, developer tools, tabs).
bool lessonReadsKey(uint16_t word, const KeyModifiers& modifiers);

}  // namespace zev
