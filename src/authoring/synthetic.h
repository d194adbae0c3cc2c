// Deterministic synthetic data for tests and benchmarks: pictures in the player's formats
// and script-like text. The same seed always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zev::authoring {

// A 16-colour image of 640 pixels x rows, one colour (0..15) per pixel: a background,
// bands, filled rectangles and ellipses, a dithered gradient and some text-like speckle.
std::vector<uint8_t> syntheticColourImage(uint32_t rows, uint32_t seed);

// The pixel rows of a 640-pixel-wide 16-colour picture in the player's planar layout:
// per screen byte (8 pixels) four bytes, planes 0 to 3, most significant bit leftmost;
// 320 bytes per row.
std::vector<uint8_t> syntheticPlanarRows(uint32_t rows, uint32_t seed);

// Converts a 640-pixel-wide colour image (one byte per pixel, colours 0..15) to planar rows.
std::vector<uint8_t> planarFromColours(const std::vector<uint8_t>& colours, uint32_t widthPixels);

// A whole unpacked picture (PictureHeader, 768-byte palette, planar rows) for table entry
// `mode` (0 or 1: 640-pixel planar) at x = 0, y = 0, width 80.
std::vector<uint8_t> syntheticPlanarPicture(uint8_t mode, uint32_t rows, uint32_t seed);

// A whole unpacked 320 x 200 picture with 256 colours (entry 2): header, palette, pixels.
std::vector<uint8_t> syntheticLinearPicture(uint32_t seed);

// A task script in the readable source form (UTF-8, Russian and English text, comments,
// string literals), about approxBytes bytes long once compiled.
std::string syntheticScriptSource(uint32_t approxBytes, uint32_t seed);

// Plain prose-like text in CP866 (Russian words), about `bytes` bytes.
std::vector<uint8_t> syntheticCp866Text(uint32_t bytes, uint32_t seed);

}  // namespace zev::authoring
