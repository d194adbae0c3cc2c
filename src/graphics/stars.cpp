#include "graphics/stars.h"

#include <string>

#include "container/side_file_search.h"
#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "platform/files.h"

namespace zev {
namespace {

constexpr const char* kStarFile = "star.lib";
constexpr uint32_t kImageOffset = 256;
constexpr uint32_t kImageBytes = 2560;  // four planes of 16 rows of 40 bytes
constexpr uint32_t kPlaneBytes = 640;
constexpr int kSpriteRowBytes = 5;

// Row j of the table is row j mod 8 of sprite j div 8: sprites 0 to 39 lie side by side in
// the upper band of the image, 40 to 79 in the lower band. The mask marks every pixel whose
// colour is not 0.
void convertSprites(const uint8_t* image, uint8_t* rows) {
    for (uint32_t band = 0; band < 2; ++band) {
        for (uint32_t sprite = 0; sprite < 40; ++sprite) {
            for (uint32_t r = 0; r < 8; ++r) {
                const uint32_t at = 320 * band + 40 * r + sprite;
                uint8_t* row = rows + kSpriteRowBytes * (320 * band + 8 * sprite + r);
                uint8_t mask = 0;
                for (uint32_t k = 0; k < 4; ++k) {
                    row[1 + k] = image[kPlaneBytes * k + at];
                    mask |= row[1 + k];
                }
                row[0] = mask;
            }
        }
    }
}

}  // namespace

void loadStarSprites(Player& p) {
    if (p.stars.loaded) return;
    const std::string path = sideFilePath(p, kStarFile);
    File f;  // closes on every way out, the fatal ones included
    if (!f.openRegular(path)) {
        reportMissingSideFile(p, kStarFile);
        fatalError(p, "File not found: ", 8, kStarFile);
    }
    p.stars.rows = static_cast<uint8_t*>(trackedAlloc(p, kStarSpriteBytes));
    uint8_t* image = static_cast<uint8_t*>(trackedAlloc(p, kImageBytes));
    if (!f.seek(kImageOffset) || f.read(image, kImageBytes) != kImageBytes)
        fatalError(p, "Error reading file: ", 8, kStarFile);
    convertSprites(image, p.stars.rows);
    trackedFree(p, image);
    p.stars.loaded = true;
}

}  // namespace zev
