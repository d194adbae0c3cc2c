#include "platform/host_screen.h"

#include "platform/host_view.h"
#include "platform/machine.h"

namespace zev {
namespace {

constexpr uint64_t kCursorPhaseMicros = 228571;  // the VGA cursor: 16 frames on, 16 off

}  // namespace

bool HostScreen::compose(const Machine& machine, uint64_t nowUs) {
    const MouseDriver& mouse = machine.mouse;
    Overlay overlay;
    overlay.pointer = mouse.present() && mouse.visible();
    overlay.x = mouse.position().x;
    overlay.y = mouse.position().y;
    overlay.cursor = machine.video.isTextMode() && (nowUs / kCursorPhaseMicros) % 2 == 0;
    overlay.column = machine.console.cursorColumn();
    overlay.row = machine.console.cursorRow();
    const bool pictureChanged = watch_.changed(machine);
    if (!stale_ && !pictureChanged && overlay == overlay_) return false;
    stale_ = false;
    overlay_ = overlay;
    if (pictureChanged || frame_.rgb.empty()) renderDisplay(machine, frame_);
    view_ = frame_;
    if (overlay.cursor) drawTextCursor(view_, overlay.column, overlay.row);
    if (overlay.pointer) drawPointer(view_, machine.video.pixelRows(), overlay.x, overlay.y);
    return true;
}

}  // namespace zev
