// The read of a picture block as the player's show makes it, chunk by chunk into the
// 9216-byte PictureBuffer: the header and palette in the first chunk, every later chunk
// behind the part of a row left over from the one before.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zev::authoring {

// What the player would refuse of the picture: the unpacked data (whose length is the
// block's unpacked size) and the chunk stream as stored. Empty when it shows.
std::vector<std::string> pictureProblems(std::span<const uint8_t> unpacked,
                                         std::span<const uint8_t> stored);

}  // namespace zev::authoring
