// SDL's keys as the PC keyboard's: the scan code of the physical key and the modifiers, for
// the host-neutral key words, shift flags and repeat of pc_keys.h.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

#include "platform/pc_keys.h"

namespace zev {

// The PC key of the physical key; 0 for a key the PC keyboard lacks.
PcKey pcKeyOf(SDL_Scancode key);
// SDL's modifier state (SDL_Keymod bits).
KeyModifiers modifiersOf(uint16_t sdlModifiers);

inline uint8_t pcScanCode(SDL_Scancode key) {
    return scanOf(pcKeyOf(key));
}
inline uint16_t keyWordOfPress(SDL_Scancode key, uint16_t sdlModifiers) {
    return keyWordOfPress(pcKeyOf(key), modifiersOf(sdlModifiers));
}
inline uint8_t shiftFlagsOf(uint16_t sdlModifiers) {
    return shiftFlagsOf(modifiersOf(sdlModifiers));
}
inline bool isCtrlBreak(SDL_Scancode key, uint16_t sdlModifiers) {
    return isCtrlBreak(pcKeyOf(key), modifiersOf(sdlModifiers));
}
inline bool isAltEnter(SDL_Scancode key, uint16_t sdlModifiers) {
    return isAltEnter(pcKeyOf(key), modifiersOf(sdlModifiers));
}

}  // namespace zev
