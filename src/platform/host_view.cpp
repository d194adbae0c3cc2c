/*
 * Maps between a host surface and the emulated picture, and draws the overlays. A placement
 * function first yields a ViewRect in surface pixels, and windowToVirtual and virtualToWindow then
 * take that same rectangle to go one way or the other. The drawing functions work in the frame's
 * own pixels instead, so they need no rectangle. All arithmetic is in integers and nothing is kept
 * between calls.
 */
#include "platform/host_view.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zev {
namespace {

constexpr int kVirtualWidth = 640;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// 'X' outline, 'o' fill, ' ' the picture shows through.
constexpr std::array<const char*, 19> kArrow = {
    "X           ", "XX          ", "XoX         ", "XooX        ", "XoooX       ",
    "XooooX      ", "XoooooX     ", "XooooooX    ", "XoooooooX   ", "XooooooooX  ",
    "XoooooooooX ", "XooooooXXXXX", "XoooXooX    ", "XooXXooX    ", "XoX  XooX   ",
    "XX   XooX   ", "X     XooX  ", "      XooX  ", "       XX   ",
};

constexpr uint8_t kOutline[3] = {0, 0, 0};
constexpr uint8_t kFill[3] = {0xFF, 0xFF, 0xFF};
constexpr uint8_t kCursor[3] = {0xAA, 0xAA, 0xAA};  // the console's usual grey on black

void setPixel(Frame& frame, int x, int y, const uint8_t* rgb) {
    // Clipping happens here, pixel by pixel, so the arrow may hang over the frame's right or
    // bottom edge without its caller checking.
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
    std::memcpy(&frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3], rgb, 3);
}

}  // namespace

int fittingScale(int areaW, int areaH) {
    return std::max(1, std::min(areaW / kBoxWidth, areaH / kBoxHeight));
}

ViewRect fittingBox(int areaW, int areaH) {
    // The tighter side decides: an area of 1920 x 1080 gives min(1920, 1440) = 1440, hence a 1440
    // x 1080 box at x = 240, y = 0.
    const int w = std::max(0, std::min(areaW, areaH * kBoxWidth / kBoxHeight));
    const int h = w * kBoxHeight / kBoxWidth;
    return {(areaW - w) / 2, (areaH - h) / 2, w, h};
}

ViewRect viewRect(int windowW, int windowH, ScaleMode mode) {
    const int scale = std::min(windowW / kBoxWidth, windowH / kBoxHeight);
    // A window smaller than 640 x 480 gives scale 0, which would make an empty box, so it falls
    // back to the fitted one.
    if (mode != ScaleMode::Integer || scale == 0) return fittingBox(windowW, windowH);
    const int w = kBoxWidth * scale, h = kBoxHeight * scale;
    return {(windowW - w) / 2, (windowH - h) / 2, w, h};
}

VirtualPoint windowToVirtual(const ViewRect& view, int rows, int wx, int wy) {
    if (view.w <= 0 || view.h <= 0) return {};
    const auto scaled = [](int offset, int extent, int span) {
        if (offset < 0) return 0;
        // Doubling keeps the half pixel of the centre in integers: with extent 1280 and span 640,
        // offset 3 gives 7 * 640 / 2560 = 1. Offsets past the far edge are held at span - 1.
        return std::min(static_cast<int>((2 * int64_t{offset} + 1) * span / (2 * extent)),
                        span - 1);
    };
    return {scaled(wx - view.x, view.w, kVirtualWidth), scaled(wy - view.y, view.h, rows)};
}

VirtualPoint virtualToWindow(const ViewRect& view, int rows, int x, int y) {
    // The first offset o whose centre (o + 1/2) * span / extent reaches at.
    const auto first = [](int at, int extent, int span) {
        // Solves the inequality for o and rounds up: at 1, extent 1280 and span 640 give twice =
        // 1920 and offset 2, while offset 1 would still map to 0.
        const int64_t twice = 2 * int64_t{at} * extent - span;
        return twice <= 0 ? 0 : static_cast<int>((twice + 2 * span - 1) / (2 * span));
    };
    return {view.x + first(x, view.w, kVirtualWidth), view.y + first(y, view.h, rows)};
}

void drawPointer(Frame& frame, int rows, int x, int y) {
    const int fx = x * frame.width / kVirtualWidth;
    const int fy = rows > 0 ? y * frame.height / rows : 0;
    for (int r = 0; r < static_cast<int>(kArrow.size()); ++r) {
        for (int c = 0; kArrow[r][c] != 0; ++c) {
            const char p = kArrow[r][c];
            if (p != ' ') setPixel(frame, fx + c, fy + r, p == 'X' ? kOutline : kFill);
        }
    }
}

void drawTextCursor(Frame& frame, int column, int row) {
    if (column < 0 || row < 0 || column >= kTextColumns || row >= kTextRows) return;
    const int cellW = frame.width / kTextColumns;
    const int cellH = frame.height / kTextRows;
    for (int line = cellH - 2; line < cellH; ++line) {
        for (int i = 0; i < cellW; ++i)
            setPixel(frame, column * cellW + i, row * cellH + line, kCursor);
    }
}

}  // namespace zev
