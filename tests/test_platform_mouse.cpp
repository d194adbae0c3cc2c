/*
 * Tests the mouse driver and the video BIOS state apart from a Machine. Host events move the
 * pointer and press buttons, while the program's side sets limits, shows or hides the pointer and
 * collects counted presses. The video tests cover the pixel rows announced on a mode change, which
 * is the range a mouse needs, and the Hercules registers behind their ports.
 */
#include <gtest/gtest.h>

#include "platform/mouse.h"
#include "platform/video.h"

namespace zev {
namespace {

// Limits, a press and a show come first so that reset has something to undo. The centre is that of
// a 640 by 200 screen. An absent mouse answers 0 and also drops what the host sends.
TEST(PlatformMouse, ResetReportsPresenceHidesAndCentres) {
    MouseDriver mouse(true);
    mouse.setYLimits(10, 20);
    mouse.hostButton(kLeftButton, true);
    mouse.show();
    EXPECT_EQ(mouse.reset(), -1);
    EXPECT_FALSE(mouse.visible());
    EXPECT_EQ(mouse.position().x, 320);
    EXPECT_EQ(mouse.position().y, 100);
    EXPECT_EQ(mouse.takePresses(kLeftButton).count, 0);
    mouse.setPosition(0, 199);  // the limits are the whole screen again
    EXPECT_EQ(mouse.position().y, 199);

    MouseDriver absent(false);
    EXPECT_EQ(absent.reset(), 0);
    absent.hostButton(kLeftButton, true);
    EXPECT_EQ(absent.takePresses(kLeftButton).count, 0);
}

// The pointer is visible only at 0, and reset leaves the counter one below. If the second show had
// counted up to 1, the single hide after it would leave the pointer visible.
TEST(PlatformMouse, ShowCounterRisesOnlyToZero) {
    MouseDriver mouse(true);
    mouse.reset();
    mouse.show();
    mouse.show();  // does not go above 0
    EXPECT_TRUE(mouse.visible());
    mouse.hide();
    EXPECT_FALSE(mouse.visible());
    mouse.hide();
    mouse.show();  // two hides want two shows
    EXPECT_FALSE(mouse.visible());
    mouse.show();
    EXPECT_TRUE(mouse.visible());
}

TEST(PlatformMouse, PositionsClampToLimitsAndScreen) {
    MouseDriver mouse(true);
    mouse.reset();
    struct Case {
        int x, y, wantX, wantY;
    };
    const Case free[] = {{-5, -5, 0, 0}, {700, 300, 639, 199}, {100, 50, 100, 50}};
    for (const Case& c : free) {
        mouse.setPosition(c.x, c.y);
        EXPECT_EQ(mouse.position().x, c.wantX);
        EXPECT_EQ(mouse.position().y, c.wantY);
    }
    mouse.setXLimits(635, 0);  // given the wrong way round
    mouse.setYLimits(0, 475);  // beyond the 200 rows of text mode
    mouse.setPosition(639, 400);
    EXPECT_EQ(mouse.position().x, 635);
    // The screen wins over a wider limit: 400 is within 0 to 475 but ends at the last row, 199.
    EXPECT_EQ(mouse.position().y, 199);
    mouse.setXLimits(10, 20);  // the pointer moves inside new limits
    EXPECT_EQ(mouse.position().x, 20);
    mouse.hostMove(0, 0);
    EXPECT_EQ(mouse.position().x, 10);
}

TEST(PlatformMouse, PressesCountUntilTakenWithTheLastPressPosition) {
    MouseDriver mouse(true);
    mouse.reset();
    mouse.hostMove(10, 20);
    mouse.hostButton(kLeftButton, true);
    mouse.hostButton(kLeftButton, true);  // still held: no new press
    mouse.hostButton(kLeftButton, false);
    mouse.hostMove(30, 40);
    mouse.hostButton(kLeftButton, true);
    mouse.hostButton(kLeftButton, false);
    mouse.hostButton(kRightButton, true);
    MousePresses left = mouse.takePresses(kLeftButton);
    EXPECT_EQ(left.count, 2);
    // The position is that of the second press. Taking the presses clears that button's count and
    // leaves the other button's alone.
    EXPECT_EQ(left.x, 30);
    EXPECT_EQ(left.y, 40);
    EXPECT_EQ(mouse.takePresses(kLeftButton).count, 0);
    EXPECT_EQ(mouse.takePresses(kRightButton).count, 1);
    // The right button is still held, as bit 1: taking its presses does not release it. A button
    // number that does not exist counts no presses.
    EXPECT_EQ(mouse.buttons(), 2);
    EXPECT_EQ(mouse.takePresses(7).count, 0);
}

TEST(PlatformVideo, ModeSetsAndTheRowsTheMouseSees) {
    VideoBios video;
    int rows = 0;
    video.onModeChange([&](int r) { rows = r; });
    EXPECT_EQ(video.getMode(), 3);
    struct Case {
        uint8_t request, mode;
        int rows;
    };
    // The rows run in order on one object: the refused 0x04 expects the mode that the 0x03 before
    // it set. In 0x93 the top bit stays in the reported mode but does not change the row count,
    // 200 as for mode 13h.
    const Case cases[] = {
        {0x12, 0x12, 480}, {0x10, 0x10, 350}, {0x93, 0x93, 200},
        {0x03, 0x03, 200}, {0x04, 0x03, 200},  // no such mode: left as it was
    };
    for (const Case& c : cases) {
        video.setMode(c.request);
        EXPECT_EQ(video.getMode(), c.mode) << int(c.request);
        EXPECT_EQ(video.pixelRows(), c.rows) << int(c.request);
        EXPECT_EQ(rows, c.rows) << int(c.request);
    }
    video.setModeByte(6);  // the Hercules graphics mark
    EXPECT_EQ(rows, 348);
    EXPECT_FALSE(video.isTextMode());
}

TEST(PlatformVideo, HerculesPortsReachModeControlAndCrtc) {
    VideoBios video;
    video.herculesOut(0x3B8, 0x02);
    video.herculesOut(0x3B4, 1);
    video.herculesOut(0x3B5, 0x2D);
    // There are 32 registers, so index 255 lands on 255 mod 32 = 31.
    video.herculesOut(0x3B4, 0xFF);  // an index past the registers wraps, never overruns
    video.herculesOut(0x3B5, 0x11);
    EXPECT_EQ(video.hercules.modeControl, 0x02);
    EXPECT_EQ(video.hercules.crtc[1], 0x2D);
    EXPECT_EQ(video.hercules.crtc[31], 0x11);
}

}  // namespace
}  // namespace zev
