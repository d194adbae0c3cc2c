// The picture's place in the window, window positions as INT 33h positions, and what is
// drawn over the picture.
#include <gtest/gtest.h>

#include "platform/host_view.h"

namespace zev {
namespace {

TEST(HostView, ThePictureFillsTheHeightOrWidthAt4By3OrWholeScaleBoxes) {
    struct Case {
        int w, h;
        ViewRect sharp, integer;  // nearest fills as sharp does
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {1366, 768, {171, 0, 1024, 768}, {363, 144, 640, 480}},  // the common laptop
        {1024, 600, {112, 0, 800, 600}, {192, 60, 640, 480}},
        {1920, 1080, {240, 0, 1440, 1080}, {320, 60, 1280, 960}},
        {1300, 2000, {0, 512, 1300, 975}, {10, 520, 1280, 960}},  // taller than wide
        {639, 480, {0, 0, 639, 479}, {0, 0, 639, 479}},  // below scale 1: the largest 4:3 box
        {320, 480, {0, 120, 320, 240}, {0, 120, 320, 240}},
        {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(viewRect(c.w, c.h, ScaleMode::Sharp), c.sharp) << c.w << "x" << c.h;
        EXPECT_EQ(viewRect(c.w, c.h, ScaleMode::Nearest), c.sharp) << c.w << "x" << c.h;
        EXPECT_EQ(viewRect(c.w, c.h, ScaleMode::Integer), c.integer) << c.w << "x" << c.h;
    }
    EXPECT_EQ(fittingScale(1920 * 9 / 10, 1080 * 9 / 10), 2);
    EXPECT_EQ(fittingScale(600, 400), 1);
}

TEST(HostView, WindowPositionsBecomeInt33PositionsOfTheMode) {
    const ViewRect scale2{320, 60, 1280, 960};
    struct Case {
        int rows, wx, wy;
        VirtualPoint p;
    };
    const Case cases[] = {
        {480, 320, 60, {0, 0}},        {480, 1599, 1019, {639, 479}},
        {200, 960, 540, {320, 100}},                         // text mode: 200 rows over 960 pixels
        {350, 960, 540, {320, 175}},   {480, 0, 0, {0, 0}},  // left of and above the picture
        {480, 1900, 1079, {639, 479}},                       // right of and below it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowToVirtual(scale2, c.rows, c.wx, c.wy), c.p)
            << c.rows << " rows at " << c.wx << "," << c.wy;
    }
}

// Each window pixel maps to the virtual pixel its centre lies in; the window position a
// program's pointer is put at is the first of those, at whole and at fractional scales.
TEST(HostView, AProgramsPointerPositionComesBackFromTheWindow) {
    const ViewRect views[] = {
        {0, 0, 640, 480}, {320, 60, 1280, 960}, {171, 0, 1024, 768}, {112, 0, 800, 600}};
    for (const ViewRect& view : views) {
        for (int rows : {200, 350, 480}) {
            for (int y = 0; y < rows; y += 7) {
                for (int x : {0, 1, 3, 317, 635, 639}) {
                    const VirtualPoint w = virtualToWindow(view, rows, x, y);
                    ASSERT_EQ(windowToVirtual(view, rows, w.x, w.y), (VirtualPoint{x, y}))
                        << rows << " rows, view " << view.w;
                    if (x == 0 || y == 0) continue;
                    ASSERT_EQ(windowToVirtual(view, rows, w.x - 1, w.y - 1),
                              (VirtualPoint{x - 1, y - 1}))
                        << rows << " rows, view " << view.w;
                }
            }
        }
    }
    // 1.6 window pixels a virtual pixel: the centre of window column 12 (12.5) is in virtual
    // column 7 (11.2 to 12.8), that of column 13 in column 8.
    const ViewRect laptop{171, 0, 1024, 768};
    EXPECT_EQ(windowToVirtual(laptop, 480, 171 + 12, 12), (VirtualPoint{7, 7}));
    EXPECT_EQ(windowToVirtual(laptop, 480, 171 + 13, 13), (VirtualPoint{8, 8}));
}

uint8_t red(const Frame& f, int x, int y) {
    return f.rgb[(static_cast<size_t>(y) * f.width + x) * 3];
}

TEST(HostView, ThePointerIsAnArrowWithItsTipAtThePosition) {
    Frame f;
    f.resize(320, 200);  // mode 0x13: x in virtual pixels is twice the picture's
    std::fill(f.rgb.begin(), f.rgb.end(), uint8_t{0x40});
    drawPointer(f, 200, 100, 50);
    EXPECT_EQ(red(f, 50, 50), 0);     // the tip: outline
    EXPECT_EQ(red(f, 49, 50), 0x40);  // left of it: the picture
    EXPECT_EQ(red(f, 51, 53), 0xFF);  // inside: fill
    EXPECT_EQ(red(f, 50, 49), 0x40);  // above the tip
    EXPECT_EQ(red(f, 70, 80), 0x40);  // far from it
    drawPointer(f, 200, 639, 199);    // clipped at the corner, nothing outside is touched
    EXPECT_EQ(red(f, 319, 199), 0);
}

TEST(HostView, TheTextCursorIsTheCellsTwoBottomLines) {
    Frame f;
    f.resize(640, 400);
    drawTextCursor(f, 2, 1);
    EXPECT_EQ(red(f, 16, 16 + 13), 0);
    EXPECT_EQ(red(f, 16, 16 + 14), 0xAA);
    EXPECT_EQ(red(f, 23, 16 + 15), 0xAA);
    EXPECT_EQ(red(f, 24, 16 + 15), 0);
    drawTextCursor(f, 80, 0);  // past the last column (a full line): nothing
    drawTextCursor(f, 0, 25);
    EXPECT_EQ(std::count(f.rgb.begin(), f.rgb.end(), 0xAA), 8 * 2 * 3);
}

}  // namespace
}  // namespace zev
