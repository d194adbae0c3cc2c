/*
 * Models the driver's state behind two sets of callers: the program, through the numbered
 * functions, and the host, through hostMove and hostButton. Each position either side sets passes
 * through setPosition, which clamps it. A press is stored with the pointer position of that moment
 * and waits until takePresses collects it. Host reports are dropped while no mouse is present.
 */
#include "platform/mouse.h"

#include <algorithm>
#include <climits>

namespace zev {
namespace {

constexpr int kScreenWidth = 640;

}  // namespace

int16_t MouseDriver::reset() {
    if (!present_) return 0;
    showCounter_ = -1;
    presses_ = {};
    xMin_ = 0;
    xMax_ = kScreenWidth - 1;
    yMin_ = 0;
    yMax_ = screenRows_ - 1;
    pos_ = {static_cast<int16_t>(kScreenWidth / 2), static_cast<int16_t>(screenRows_ / 2)};
    return -1;
}

void MouseDriver::show() {
    // The counter stops at 0, the one value that counts as visible, so two hides need two shows.
    if (showCounter_ < 0) ++showCounter_;
}

void MouseDriver::hide() {
    if (showCounter_ > INT_MIN) --showCounter_;
}

void MouseDriver::setPosition(int x, int y) {
    pos_ = {static_cast<int16_t>(clampX(x)), static_cast<int16_t>(clampY(y))};
}

MousePresses MouseDriver::takePresses(int button) {
    if (button != kLeftButton && button != kRightButton) return {};
    MousePresses taken = presses_[button];
    // Only the count is cleared; the position of the last press stays for the next call.
    presses_[button].count = 0;
    return taken;
}

void MouseDriver::setXLimits(int lo, int hi) {
    xMin_ = std::min(lo, hi);  // a driver swaps limits given the wrong way round
    xMax_ = std::max(lo, hi);
    setPosition(pos_.x, pos_.y);
}

void MouseDriver::setYLimits(int lo, int hi) {
    yMin_ = std::min(lo, hi);
    yMax_ = std::max(lo, hi);
    setPosition(pos_.x, pos_.y);
}

void MouseDriver::setScreenRows(int rows) {
    // A mode change gives the pointer the whole new screen.
    screenRows_ = std::max(rows, 1);
    xMin_ = 0;
    xMax_ = kScreenWidth - 1;
    yMin_ = 0;
    yMax_ = screenRows_ - 1;
    setPosition(pos_.x, pos_.y);
}

void MouseDriver::hostMove(int x, int y) {
    if (present_) setPosition(x, y);
}

void MouseDriver::hostButton(int button, bool down) {
    if (!present_ || (button != kLeftButton && button != kRightButton)) return;
    uint16_t bit = static_cast<uint16_t>(1u << button);
    bool wasDown = (buttons_ & bit) != 0;
    // A repeated report of a held button is no new press.
    if (down && !wasDown) {
        MousePresses& p = presses_[button];
        if (p.count < UINT16_MAX) ++p.count;
        p.x = pos_.x;
        p.y = pos_.y;
    }
    buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
}

int MouseDriver::clampX(int x) const {
    // The program's limits apply first, then the screen: with limits 700..800, x = 100 becomes 700
    // and then 639.
    return std::clamp(std::clamp(x, xMin_, xMax_), 0, kScreenWidth - 1);
}

int MouseDriver::clampY(int y) const {
    return std::clamp(std::clamp(y, yMin_, yMax_), 0, screenRows_ - 1);
}

}  // namespace zev
