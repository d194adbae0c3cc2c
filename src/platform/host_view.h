// Where the machine's picture sits in a host's surface and what is drawn over it: the
// picture fills the largest 4:3 box (every mode stretched as a monitor shows it), or one of
// whole multiples of 640 x 480, centred; surface positions become INT 33h positions of the
// current mode and back; the mouse pointer and the text cursor are drawn into the picture.
#pragma once

#include <cstdint>

#include "platform/renderer.h"

namespace zev {

struct ViewRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ViewRect&) const = default;
};

inline constexpr int kBoxWidth = 640;  // the 4:3 box at scale 1
inline constexpr int kBoxHeight = 480;

// How the picture fills its surface. Sharp: the whole surface height (or width) at 4:3, by
// the largest whole multiple with nearest pixels and the rest of the way linear; integer:
// whole multiples of 640 x 480 only; nearest: the whole height (or width), nearest pixels.
enum class ScaleMode : uint8_t { Sharp, Integer, Nearest };

// The largest whole scale whose box fits into the area (at least 1).
int fittingScale(int areaW, int areaH);
// The largest 4:3 box that fits into the area, centred in it.
ViewRect fittingBox(int areaW, int areaH);
// The picture's place in a window of that size: the largest 4:3 box, or for integer scaling
// the largest whole-scale box (the largest 4:3 box when not even scale 1 fits), centred.
ViewRect viewRect(int windowW, int windowH, ScaleMode mode);

// The INT 33h position of a window position: the virtual pixel that the window pixel's
// centre lies in (x 0..639, y 0..rows - 1, clamped).
struct VirtualPoint {
    int x = 0, y = 0;
    bool operator==(const VirtualPoint&) const = default;
};
VirtualPoint windowToVirtual(const ViewRect& view, int rows, int wx, int wy);
// The first window position that maps to the INT 33h position (exact while the picture is
// shown at least at its size).
VirtualPoint virtualToWindow(const ViewRect& view, int rows, int x, int y);

// The pointer: the classic arrow with its tip at the INT 33h position, in the frame's pixels.
void drawPointer(Frame& frame, int rows, int x, int y);
// The text cursor: the two bottom lines of the cell at (column, row) of an 80 x 25 screen.
void drawTextCursor(Frame& frame, int column, int row);

}  // namespace zev
