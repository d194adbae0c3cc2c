/*
 * Sends the window a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, over a connection
 * opened for this one call. XCloseDisplay flushes the queued event; true means it was sent, not
 * that the window closed.
 */
#include "x11_close.h"

#include <X11/Xlib.h>

namespace zev::test {

bool askToClose(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XCloseDisplay(display);
    return true;
}

}  // namespace zev::test
