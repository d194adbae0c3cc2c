// The window's pixels: the frame scaled into the view box, and the part of the window that a
// change of the frame touches.
#include <gtest/gtest.h>

#include "hosts/window/window_blit.h"

namespace zev {
namespace {

Frame patterned(int w, int h) {
    Frame f;
    f.resize(w, h);
    for (size_t i = 0; i < f.rgb.size(); ++i) f.rgb[i] = static_cast<uint8_t>(i * 7 + i / 3);
    return f;
}

void setPixel(Frame& f, int x, int y, uint8_t v) {
    uint8_t* p = f.rgb.data() + (static_cast<size_t>(y) * f.width + x) * 3;
    p[1] = static_cast<uint8_t>(p[1] ^ v);
}

TEST(WindowBlit, TheChangedRectHoldsExactlyTheDifferingPixels) {
    const Frame before = patterned(640, 400);
    EXPECT_TRUE(changedRect(before, before).empty());

    Frame after = before;
    setPixel(after, 17, 33, 1);
    EXPECT_EQ(changedRect(before, after), (PixelRect{17, 33, 1, 1}));
    setPixel(after, 639, 399, 1);
    setPixel(after, 3, 200, 1);
    EXPECT_EQ(changedRect(before, after), (PixelRect{3, 33, 637, 367}));

    EXPECT_EQ(changedRect(before, patterned(640, 480)), (PixelRect{0, 0, 640, 480}));
    EXPECT_EQ(changedRect(Frame{}, before), (PixelRect{0, 0, 640, 400}));
}

uint32_t at(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    return pixels[static_cast<size_t>(y) * width + x];
}

struct Sizes {
    ViewRect view;
    int w, h;
    PixelRect part;
};

const Sizes kSizes[] = {
    {{320, 60, 1280, 960}, 640, 400, {8 * 5, 16 * 3 + 14, 8, 2}},  // a text cursor, 2 x 2.4
    {{171, 0, 1024, 768}, 640, 480, {100, 50, 33, 71}},            // 1.6: linear all the way
    {{112, 0, 800, 600}, 640, 400, {0, 0, 1, 1}},                  // the first pixel
    {{0, 0, 640, 480}, 640, 350, {0, 0, 640, 350}},                // 350 lines stretched
    {{10, 20, 1920, 1440}, 320, 200, {319, 199, 1, 1}},            // the last pixel, 6 x 7.2
    {{0, 0, 639, 479}, 720, 348, {100, 50, 33, 71}},               // below scale 1
};
constexpr ScaleMode kModes[] = {ScaleMode::Sharp, ScaleMode::Nearest};

// After a change inside a part of the frame, the window rect of that part holds every window
// pixel that a whole redraw changes, and drawing only that rect gives the whole redraw's
// pixels there: a partial update leaves the window as a whole redraw would.
TEST(WindowBlit, APartialRedrawLeavesTheWindowAsAWholeOneDoes) {
    for (ScaleMode mode : kModes) {
        for (const Sizes& c : kSizes) {
            const Frame before = patterned(c.w, c.h);
            Frame after = before;
            for (int y = c.part.y; y < c.part.y + c.part.h; ++y) {
                for (int x = c.part.x; x < c.part.x + c.part.w; ++x) setPixel(after, x, y, 0x5A);
            }
            const ScaledView scaled(c.view, c.w, c.h, mode);
            const PixelRect all{c.view.x, c.view.y, c.view.w, c.view.h};
            std::vector<uint32_t> old, whole, part;
            scaled.draw(before, all, old);
            scaled.draw(after, all, whole);
            const PixelRect r = scaled.windowRect(c.part);
            ASSERT_FALSE(r.empty());
            scaled.draw(after, r, part);
            for (int y = 0; y < c.view.h; ++y) {
                for (int x = 0; x < c.view.w; ++x) {
                    const int wx = c.view.x + x, wy = c.view.y + y;
                    const bool inRect = wx >= r.x && wx < r.x + r.w && wy >= r.y && wy < r.y + r.h;
                    if (!inRect) {
                        ASSERT_EQ(at(old, c.view.w, x, y), at(whole, c.view.w, x, y))
                            << "a change outside the rect at " << wx << "," << wy;
                    } else {
                        ASSERT_EQ(at(part, r.w, wx - r.x, wy - r.y), at(whole, c.view.w, x, y))
                            << wx << "," << wy;
                    }
                }
            }
        }
    }
}

// Nearest pixels: each window pixel shows the frame pixel its centre lies in; at a whole
// multiple sharp scaling shows the same.
TEST(WindowBlit, NearestPixelsAreTheFramePixelsUnderTheWindowPixelsCentres) {
    for (const Sizes& c : kSizes) {
        const Frame frame = patterned(c.w, c.h);
        std::vector<uint32_t> nearest, sharp;
        const PixelRect all{c.view.x, c.view.y, c.view.w, c.view.h};
        ScaledView(c.view, c.w, c.h, ScaleMode::Nearest).draw(frame, all, nearest);
        ScaledView(c.view, c.w, c.h, ScaleMode::Sharp).draw(frame, all, sharp);
        const bool whole = c.view.w % c.w == 0 && c.view.h % c.h == 0;
        for (int y = 0; y < c.view.h; ++y) {
            const int sy = static_cast<int>((2 * int64_t{y} + 1) * c.h / (2 * c.view.h));
            for (int x = 0; x < c.view.w; ++x) {
                const int sx = static_cast<int>((2 * int64_t{x} + 1) * c.w / (2 * c.view.w));
                const uint8_t* p = frame.rgb.data() + (static_cast<size_t>(sy) * c.w + sx) * 3;
                const uint32_t want = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                ASSERT_EQ(at(nearest, c.view.w, x, y), want) << x << "," << y;
                if (whole) {
                    ASSERT_EQ(at(sharp, c.view.w, x, y), want) << x << "," << y;
                }
            }
        }
    }
}

// Sharp: four frame columns (black, red, black, red) over ten window columns repeat each
// pixel twice (eight columns) and go the last 1.25 linearly, so that only the window columns
// across an edge mix; plain linear scaling would mix nearly every one.
TEST(WindowBlit, SharpScalingRepeatsWholeMultiplesAndMixesOnlyAtTheEdges) {
    Frame frame;
    frame.resize(4, 1);
    for (int x : {1, 3}) frame.rgb[3 * x] = 255;
    std::vector<uint32_t> out;
    ScaledView({0, 0, 10, 1}, 4, 1, ScaleMode::Sharp).draw(frame, {0, 0, 10, 1}, out);
    // Column x samples the repeated picture at 0.8 x - 0.1.
    const int want[10] = {0, 0, 128, 255, 230, 25, 0, 128, 255, 255};
    for (int x = 0; x < 10; ++x) {
        const int r = static_cast<int>(out[x] >> 16);
        EXPECT_NEAR(r, want[x], 1) << "column " << x;
        EXPECT_EQ(out[x] & 0xFFFF, 0u);
    }
}

}  // namespace
}  // namespace zev
