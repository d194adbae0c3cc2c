/*
 * Each compose first decides whether anything shown has changed, and only then draws. The bare
 * picture is kept apart from the composed view, so a moved pointer or blinking cursor is drawn on
 * a fresh copy without rendering again. The last two views are compared to tell the host which
 * part to repaint.
 */
#include "platform/host_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/host_view.h"
#include "platform/machine.h"

namespace zev {
namespace {

constexpr uint64_t kCursorPhaseMicros = 228571;  // the VGA cursor: 16 frames on, 16 off

int firstDifference(const uint8_t* a, const uint8_t* b, int pixels) {
    for (int i = 0; i < pixels; ++i) {
        if (std::memcmp(a + 3 * i, b + 3 * i, 3) != 0) return i;
    }
    // Equal rows give pixels here and -1 in lastDifference, values that leave the caller's min and
    // max unchanged.
    return pixels;
}

int lastDifference(const uint8_t* a, const uint8_t* b, int pixels) {
    for (int i = pixels - 1; i >= 0; --i) {
        if (std::memcmp(a + 3 * i, b + 3 * i, 3) != 0) return i;
    }
    return -1;
}

}  // namespace

PixelRect changedRect(const Frame& before, const Frame& after) {
    if (before.width != after.width || before.height != after.height)
        return {0, 0, after.width, after.height};
    const size_t rowBytes = static_cast<size_t>(after.width) * 3;
    int top = -1, bottom = -1, left = after.width, right = -1;
    for (int y = 0; y < after.height; ++y) {
        const uint8_t* a = before.rgb.data() + y * rowBytes;
        const uint8_t* b = after.rgb.data() + y * rowBytes;
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, firstDifference(a, b, after.width));
        right = std::max(right, lastDifference(a, b, after.width));
    }
    if (top < 0) return {};
    // Both edges are inclusive, hence the + 1: differences at (10, 5) and (20, 7) give {10, 5, 11,
    // 3}.
    return {left, top, right - left + 1, bottom - top + 1};
}

bool HostScreen::compose(const Machine& machine, uint64_t nowUs) {
    const MouseDriver& mouse = machine.mouse;
    Overlay overlay;
    overlay.pointer = mouse.present() && mouse.visible();
    overlay.x = mouse.position().x;
    overlay.y = mouse.position().y;
    overlay.cursor = machine.video.isTextMode() && (nowUs / kCursorPhaseMicros) % 2 == 0;
    overlay.column = machine.console.cursorColumn();
    overlay.row = machine.console.cursorRow();
    // Called ahead of the test, not inside it: it also records the snapshot, which a
    // short-circuited condition would skip.
    const bool pictureChanged = watch_.changed(machine);
    if (!stale_ && !pictureChanged && overlay == overlay_) return false;
    // Saved before the flag is cleared, since lastChange_ needs it at the end.
    const bool whole = stale_;
    stale_ = false;
    overlay_ = overlay;
    if (pictureChanged || frame_.rgb.empty()) renderDisplay(machine, frame_);
    // The old view must move to previous_ before view_ is overwritten, or there would be nothing
    // to compare with.
    std::swap(previous_, view_);
    view_ = frame_;
    if (overlay.cursor) drawTextCursor(view_, overlay.column, overlay.row);
    if (overlay.pointer) drawPointer(view_, machine.video.pixelRows(), overlay.x, overlay.y);
    lastChange_ =
        whole ? PixelRect{0, 0, view_.width, view_.height} : changedRect(previous_, view_);
    return true;
}

}  // namespace zev
