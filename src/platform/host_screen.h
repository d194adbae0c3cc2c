// What a host shows: the machine's display with the mouse pointer and the blinking text
// cursor drawn over it, rendered again only when the picture or an overlay changed, so
// that an idle player costs the host next to nothing.
#pragma once

#include <cstdint>

#include "platform/display_watch.h"
#include "platform/renderer.h"

namespace zev {

class Machine;

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding every pixel in which the frames differ; the whole of
// `after` when their sizes differ.
PixelRect changedRect(const Frame& before, const Frame& after);

class HostScreen {
  public:
    // Renders the display and the overlays into view(); false when nothing changed since
    // the last call and no redraw was asked for.
    bool compose(const Machine& machine, uint64_t nowUs);
    // The next compose draws whatever the picture (the host's surface was lost or resized).
    void invalidate() { stale_ = true; }
    bool stale() const { return stale_; }
    const Frame& view() const { return view_; }
    // The part of view() that the last compose changed: all of it after a redraw was asked.
    const PixelRect& lastChange() const { return lastChange_; }

  private:
    struct Overlay {
        bool pointer = false;
        int x = 0, y = 0;
        bool cursor = false;
        int column = 0, row = 0;
        bool operator==(const Overlay&) const = default;
    };

    Frame frame_, view_, previous_;
    PixelRect lastChange_;
    Overlay overlay_;
    DisplayWatch watch_;
    bool stale_ = true;
};

}  // namespace zev
