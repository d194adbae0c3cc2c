/*
 * Scales a frame into a view box through two lookup tables, built once by the constructor, that
 * give the frame column and row for each view column and row. A caller turns a changed frame
 * rectangle into window pixels with windowRect, then has draw fill that rectangle from the same
 * tables.
 */
#include "platform/window_blit.h"

#include <algorithm>
#include <cstring>

namespace zev {
namespace {

// First index i with i * to / from >= edge: the first target pixel of source pixel edge.
int firstTarget(int edge, int from, int to) {
    // Rounds up where the tables round down. With from 320 and to 800, edge 1 gives (800 + 319) /
    // 320 = 3: column 3 is the first to map to source 1, column 2 still maps to 0.
    return static_cast<int>((static_cast<int64_t>(edge) * to + from - 1) / from);
}

}  // namespace

ScaledView::ScaledView(const ViewRect& view, int frameWidth, int frameHeight)
    : view_(view), sourceColumn_(std::max(view.w, 0)), sourceRow_(std::max(view.h, 0)) {
    for (int x = 0; x < view.w; ++x)
        sourceColumn_[x] = static_cast<int>(static_cast<int64_t>(x) * frameWidth / view.w);
    for (int y = 0; y < view.h; ++y)
        sourceRow_[y] = static_cast<int>(static_cast<int64_t>(y) * frameHeight / view.h);
}

PixelRect ScaledView::windowRect(const PixelRect& frameRect) const {
    if (frameRect.empty() || view_.w <= 0 || view_.h <= 0) return {};
    const int frameWidth = sourceColumn_.back() + 1;
    const int frameHeight = sourceRow_.back() + 1;
    const int x0 = firstTarget(frameRect.x, frameWidth, view_.w);
    const int x1 = firstTarget(frameRect.x + frameRect.w, frameWidth, view_.w);
    const int y0 = firstTarget(frameRect.y, frameHeight, view_.h);
    const int y1 = firstTarget(frameRect.y + frameRect.h, frameHeight, view_.h);
    return {view_.x + x0, view_.y + y0, std::min(x1, view_.w) - x0, std::min(y1, view_.h) - y0};
}

void ScaledView::draw(const Frame& frame, const PixelRect& r, std::vector<uint32_t>& out) const {
    out.resize(static_cast<size_t>(r.w) * r.h);
    const int vx = r.x - view_.x, vy = r.y - view_.y;
    for (int row = 0; row < r.h; ++row) {
        uint32_t* line = out.data() + static_cast<size_t>(row) * r.w;
        const int source = sourceRow_[vy + row];
        // When enlarging, neighbouring window rows often share a frame row, so the finished line
        // is copied. The first row has no line above it in out and must be computed.
        if (row > 0 && sourceRow_[vy + row - 1] == source) {
            std::memcpy(line, line - r.w, sizeof(uint32_t) * r.w);  // the row above, repeated
            continue;
        }
        const uint8_t* src = frame.rgb.data() + static_cast<size_t>(source) * frame.width * 3;
        for (int col = 0; col < r.w; ++col) {
            const uint8_t* p = src + 3 * sourceColumn_[vx + col];
            line[col] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    }
}

}  // namespace zev
