// The keyboard's push-back stack and whether the mouse pointer is shown.
#pragma once

#include <array>
#include <cstdint>

namespace zev {

inline constexpr int kKeyStackSize = 128;

struct InputState {
    std::array<uint16_t, kKeyStackSize> keyStack{};
    int keyDepth = 0;
    bool mouseShown = false;
};

}  // namespace zev
