// The window's pixels: the frame scaled into the view box, and the part of the window that a
// change of the frame touches.
#include <gtest/gtest.h>

#include "platform/window_blit.h"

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

// Each window pixel shows the frame pixel its view position scales down to; drawing only a
// changed part gives the same pixels there as drawing the whole view, and the window rect
// of a frame rect takes every window pixel showing it and no other.
TEST(WindowBlit, PartsAreDrawnAsTheWholeViewDrawsThem) {
    struct Case {
        ViewRect view;
        int w, h;
        PixelRect part;
    };
    const Case cases[] = {
        {{320, 60, 1280, 960}, 640, 400, {8 * 5, 16 * 3 + 14, 8, 2}},  // a text cursor, 1.2 x 2.4
        {{0, 0, 640, 480}, 640, 350, {0, 0, 640, 350}},                // 350 lines stretched
        {{10, 20, 1920, 1440}, 320, 200, {319, 199, 1, 1}},            // the last pixel
        {{0, 0, 639, 479}, 720, 348, {100, 50, 33, 71}},               // below scale 1
    };
    for (const Case& c : cases) {
        const Frame frame = patterned(c.w, c.h);
        const ScaledView scaled(c.view, c.w, c.h);
        std::vector<uint32_t> whole, part;
        const PixelRect all{c.view.x, c.view.y, c.view.w, c.view.h};
        scaled.draw(frame, all, whole);
        const PixelRect r = scaled.windowRect(c.part);
        ASSERT_FALSE(r.empty());
        scaled.draw(frame, r, part);
        for (int y = 0; y < c.view.h; ++y) {
            const int sy = static_cast<int>(int64_t{y} * c.h / c.view.h);
            for (int x = 0; x < c.view.w; ++x) {
                const int sx = static_cast<int>(int64_t{x} * c.w / c.view.w);
                const uint8_t* p = frame.rgb.data() + (static_cast<size_t>(sy) * c.w + sx) * 3;
                const uint32_t want = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                ASSERT_EQ(whole[static_cast<size_t>(y) * c.view.w + x], want) << x << "," << y;
                const bool inPart = sx >= c.part.x && sx < c.part.x + c.part.w && sy >= c.part.y &&
                                    sy < c.part.y + c.part.h;
                const int wx = c.view.x + x, wy = c.view.y + y;
                const bool inRect = wx >= r.x && wx < r.x + r.w && wy >= r.y && wy < r.y + r.h;
                ASSERT_EQ(inPart, inRect) << "window " << wx << "," << wy;
                if (inRect) {
                    ASSERT_EQ(part[static_cast<size_t>(wy - r.y) * r.w + (wx - r.x)], want);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zev
