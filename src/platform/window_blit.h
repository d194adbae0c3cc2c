// Showing frames in a window's own pixels: the frame scaled into its view box (each window
// pixel takes the nearest frame pixel to its left and above), and after the first frame only
// the part that changed, so that a blinking cursor costs one cell and not the whole window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host_screen.h"
#include "platform/host_view.h"
#include "platform/renderer.h"

namespace zev {

class ScaledView {
  public:
    ScaledView(const ViewRect& view, int frameWidth, int frameHeight);

    // The window pixels whose nearest frame pixel lies in the frame rectangle.
    PixelRect windowRect(const PixelRect& frameRect) const;
    // The window rectangle's pixels as 0x00RRGGBB, row after row (w x h values); the
    // rectangle lies inside the view.
    void draw(const Frame& frame, const PixelRect& windowRect, std::vector<uint32_t>& out) const;

  private:
    ViewRect view_;
    std::vector<int> sourceColumn_;  // per view column, the frame column
    std::vector<int> sourceRow_;     // per view row, the frame row
};

}  // namespace zev
