// Picture blocks: a picture is unpacked chunk by chunk into a small
// buffer and its rows are drawn as they arrive.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

inline constexpr uint32_t kPictureBufferSize = 9216;
inline constexpr uint32_t kPictureHeaderSize = 9;

// position: a grid cell for the picture's top-left corner, or -1 for the header's place.
void showPicture(Player& p, const char* name, int position);
// Draws only inside the cells whose character occurs in chars.
void showPictureMasked(Player& p, const char* name, const char* chars, int position);

}  // namespace zev
