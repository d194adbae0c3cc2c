// The page has no libpng (the build takes nothing from outside the toolchain): screenshots
// are refused with a reason, the player itself is unaffected.
#include "platform/png.h"

namespace zev {

bool writePng(const std::string&, int, int, const uint8_t*, std::string& error) {
    error = "the browser player writes no PNG files";
    return false;
}

}  // namespace zev
