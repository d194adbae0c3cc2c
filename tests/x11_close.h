// What a window manager's close button does: the WM_DELETE_WINDOW message to a window.
// Apart from the tests, since X11's macros clash with GoogleTest's names.
#pragma once

namespace zev::test {

// False when there is no X display.
bool askToClose(unsigned long window);

}  // namespace zev::test
