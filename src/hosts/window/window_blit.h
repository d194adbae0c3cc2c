// Showing frames in a window's own pixels: the frame scaled into its view box, and after the
// first frame only the part that changed, so that a blinking cursor costs one cell and not
// the whole window. Each window pixel is sampled at its centre: with nearest pixels it takes
// the frame pixel that the centre lies in; sharp scaling first repeats every frame pixel the
// largest whole number of times that fits, then blends the two nearest of those linearly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host_screen.h"
#include "platform/host_view.h"
#include "platform/renderer.h"

namespace zev {

class ScaledView {
  public:
    ScaledView(const ViewRect& view, int frameWidth, int frameHeight, ScaleMode mode);

    // The window pixels whose value depends on a frame pixel in the frame rectangle.
    PixelRect windowRect(const PixelRect& frameRect) const;
    // The window rectangle's pixels as 0x00RRGGBB, row after row (w x h values); the
    // rectangle lies inside the view.
    void draw(const Frame& frame, const PixelRect& windowRect, std::vector<uint32_t>& out) const;

  private:
    // One window column (or row): the two frame pixels it blends, and the second's weight
    // out of 256 (0 when it shows the first alone).
    struct Tap {
        int first = 0, second = 0;
        int weight = 0;
    };
    static std::vector<Tap> taps(int frameSize, int viewSize, ScaleMode mode);
    static void span(const std::vector<Tap>& taps, int frameStart, int frameEnd, int& from,
                     int& to);
    // The frame row scaled to the window columns from column on (view-relative).
    void scaleRow(const Frame& frame, int row, int column, int width, uint32_t* out) const;

    ViewRect view_;
    std::vector<Tap> columns_, rows_;
};

}  // namespace zev
