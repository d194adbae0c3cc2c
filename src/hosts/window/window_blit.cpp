/*
 * Scales a frame into window pixels in two passes, across the columns and then down the rows. The
 * constructor works out once, for each window column and row, which frame pixels it blends, and
 * the later steps look these up. A changed frame rectangle goes through windowRect to find the
 * window pixels it touches, and draw then fills them. The tables hold for one view, frame size and
 * mode, so a change of any needs a new object.
 */
#include "hosts/window/window_blit.h"

#include <algorithm>
#include <cstring>

namespace zev {
namespace {

uint32_t packed(const uint8_t* rgb) {
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

// a and b, 0x00RRGGBB, mixed with b's weight out of 256: red and blue in one product, green
// in the other.
uint32_t mix(uint32_t a, uint32_t b, int weight) {
    // The weights add up to 256, so the largest red and blue sum is 0xFF00FF * 256 = 0xFF00FF00
    // and fits 32 bits. The mask after the shift drops red's fraction, which lands in the gap
    // above blue.
    const uint32_t wb = static_cast<uint32_t>(weight), wa = 256 - wb;
    const uint32_t redBlue = (((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8) & 0xFF00FF;
    const uint32_t green = (((a & 0x00FF00) * wa + (b & 0x00FF00) * wb) >> 8) & 0x00FF00;
    return redBlue | green;
}

}  // namespace

std::vector<ScaledView::Tap> ScaledView::taps(int n, int m, ScaleMode mode) {
    std::vector<Tap> out(std::max(m, 0));
    if (n <= 0) return out;
    const int64_t twiceM = 2 * int64_t{m};
    if (mode != ScaleMode::Sharp) {
        for (int x = 0; x < m; ++x) {
            const int source =
                static_cast<int>(std::min<int64_t>((2 * x + 1) * int64_t{n} / twiceM, n - 1));
            out[x] = {source, source, 0};
        }
        return out;
    }
    // The frame repeated k times, then sampled linearly at the window pixel's centre:
    // u = (x + 1/2) * P / m - 1/2 in the repeated picture of P pixels.
    const int k = std::max(1, m / n);
    const int64_t repeated = int64_t{n} * k;
    for (int x = 0; x < m; ++x) {
        // With n = 2 and m = 5, k is 2 and the repeated picture has 4 pixels. x = 2 gives u = 15,
        // i = 1, frame pixels 0 and 1 and weight (5 * 256 + 5) / 10 = 128; x = 1 gives u = 7,
        // whose two neighbours are both copies of pixel 0.
        const int64_t u = (2 * x + 1) * repeated - m;  // twice m times u
        if (u <= 0) continue;                          // the first pixel alone
        const int64_t i = u / twiceM;
        const int first = static_cast<int>(i / k);
        const int second = static_cast<int>(std::min(i + 1, repeated - 1) / k);
        // Adding m, half the divisor, rounds to the nearest weight, which can therefore reach 256;
        // that case becomes a single tap, so windowRect does not count a pixel that contributes
        // nothing.
        const int weight = static_cast<int>(((u % twiceM) * 256 + m) / twiceM);
        if (first == second || weight == 0) {
            out[x] = {first, first, 0};
        } else if (weight == 256) {
            out[x] = {second, second, 0};
        } else {
            out[x] = {first, second, weight};
        }
    }
    return out;
}

ScaledView::ScaledView(const ViewRect& view, int frameWidth, int frameHeight, ScaleMode mode)
    : view_(view),
      columns_(taps(frameWidth, view.w, mode)),
      rows_(taps(frameHeight, view.h, mode)) {}

// The run is half-open, from..to. For 2 frame pixels over 5 sharp columns, pixel 0 gives 0..3 and
// pixel 1 gives 2..5, since column 2 blends both.
void ScaledView::span(const std::vector<Tap>& taps, int frameStart, int frameEnd, int& from,
                      int& to) {
    // Both taps grow with the window position: the ones touching the frame span are a run.
    from =
        static_cast<int>(std::partition_point(taps.begin(), taps.end(),
                                              [&](const Tap& t) { return t.second < frameStart; }) -
                         taps.begin());
    to = static_cast<int>(std::partition_point(taps.begin(), taps.end(),
                                               [&](const Tap& t) { return t.first < frameEnd; }) -
                          taps.begin());
}

PixelRect ScaledView::windowRect(const PixelRect& frameRect) const {
    if (frameRect.empty() || view_.w <= 0 || view_.h <= 0) return {};
    int x0, x1, y0, y1;
    span(columns_, frameRect.x, frameRect.x + frameRect.w, x0, x1);
    span(rows_, frameRect.y, frameRect.y + frameRect.h, y0, y1);
    // A shrunk view can skip frame pixels altogether, and a change confined to those leaves
    // nothing to draw.
    if (x0 >= x1 || y0 >= y1) return {};
    return {view_.x + x0, view_.y + y0, x1 - x0, y1 - y0};
}

void ScaledView::scaleRow(const Frame& frame, int row, int column, int width, uint32_t* out) const {
    const uint8_t* src = frame.rgb.data() + static_cast<size_t>(row) * frame.width * 3;
    for (int i = 0; i < width; ++i) {
        const Tap& t = columns_[column + i];
        const uint32_t first = packed(src + 3 * t.first);
        out[i] = t.weight == 0 ? first : mix(first, packed(src + 3 * t.second), t.weight);
    }
}

void ScaledView::draw(const Frame& frame, const PixelRect& r, std::vector<uint32_t>& out) const {
    out.resize(static_cast<size_t>(r.w) * r.h);
    const int vx = r.x - view_.x, vy = r.y - view_.y;
    // The last two frame rows scaled, which the window rows of one stretch share.
    std::vector<uint32_t> lines[2] = {std::vector<uint32_t>(r.w), std::vector<uint32_t>(r.w)};
    int held[2] = {-1, -1};
    const auto line = [&](int row, int keep) -> const uint32_t* {
        for (int i = 0; i < 2; ++i) {
            if (held[i] == row) return lines[i].data();
        }
        // A miss must not overwrite the row named by keep: upper still points into that buffer
        // while the lower row is scaled. Rows are never negative, so -1 marks an empty slot.
        const int slot = held[0] == keep ? 1 : 0;
        scaleRow(frame, row, vx, r.w, lines[slot].data());
        held[slot] = row;
        return lines[slot].data();
    };
    for (int y = 0; y < r.h; ++y) {
        const Tap& t = rows_[vy + y];
        uint32_t* dst = out.data() + static_cast<size_t>(y) * r.w;
        const uint32_t* upper = line(t.first, -1);
        if (t.weight == 0) {
            std::memcpy(dst, upper, sizeof(uint32_t) * r.w);
            continue;
        }
        const uint32_t* lower = line(t.second, t.first);
        for (int i = 0; i < r.w; ++i) dst[i] = mix(upper[i], lower[i], t.weight);
    }
}

}  // namespace zev
