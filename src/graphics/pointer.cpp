// The mouse pointer over the screen: the INT 33h driver reset, shown inside the current
// mode's lines, hidden before drawing, and its position as a cell of the grid.
#include "graphics/pointer.h"

#include "core/fatal.h"
#include "core/player.h"
#include "graphics/video_modes.h"

namespace zev {
namespace {

int cellAtPosition(int16_t x, int16_t y) {
    const int16_t column = static_cast<int16_t>((x + 1) / 8);
    const int16_t row = static_cast<int16_t>((y + 1) / 8);
    return column + 80 * row;
}

}  // namespace

void mouseReset(Player& p) {
    p.input.mouseShown = false;
    if (p.pc.mouse.reset() == 0) fatalError(p, "Mouse driver not installed", 6);
}

void mouseShow(Player& p) {
    if (p.input.mouseShown) return;
    p.input.mouseShown = true;
    p.pc.mouse.setXLimits(0, 635);
    p.pc.mouse.setYLimits(0, currentDriver(p).lines - 5);
    p.pc.mouse.show();
}

void mouseHide(Player& p) {
    if (!p.input.mouseShown) return;
    p.pc.mouse.hide();
    p.input.mouseShown = false;
}

int mouseSetCell(Player& p, int cell) {
    p.pc.mouse.setPosition(8 * (cell % 80) + 3, 8 * (cell / 80) + 3);
    mouseShow(p);
    return cell;
}

int mouseCell(Player& p) {
    mouseShow(p);
    const MousePosition at = p.pc.mouse.position();
    return cellAtPosition(at.x, at.y);
}

int mousePressCell(Player& p) {
    mouseShow(p);
    if (p.pc.mousePresses(kRightButton).count != 0) return -2;
    const MousePresses left = p.pc.mousePresses(kLeftButton);
    if (left.count == 0) return -1;
    return cellAtPosition(left.x, left.y);
}

}  // namespace zev
