/*
 * Starts an Xvfb that picks its own display number and reads that display back through Xlib.
 * BareXServer learns the number through a pipe and ends the server in its destructor; grabScreen
 * and MapWatch each open their own connection by display name. A MapWatch must exist before the
 * windows it is to count, and its count moves on only in mapped().
 */
#include "x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace zev::test {

BareXServer::BareXServer(int width, int height) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(ready[1]);
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent's write end must go, or read would never see the end of the pipe when Xvfb exits
    // without writing.
    close(ready[1]);
    // Xvfb writes its display number once it takes connections; it does not reset when its
    // last client leaves, which would refuse the next one for a moment.
    char number[16] = {};
    ssize_t n = 0, got;
    while (n < 15 && (got = read(ready[0], number + n, 15 - n)) > 0) {
        n += got;
        if (number[n - 1] == '\n') break;
    }
    close(ready[0]);
    // For "99\n" n is 3 and the display becomes ":99"; without the newline the number may be cut
    // short, so display_ stays empty.
    if (n > 1 && number[n - 1] == '\n') display_ = ":" + std::string(number, n - 1);
}

BareXServer::~BareXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool grabScreen(const std::string& name, ScreenPixels& out) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image =
        XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image) {
        out.width = attributes.width;
        out.height = attributes.height;
        out.rgb.resize(static_cast<size_t>(out.width) * out.height);
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                out.rgb[static_cast<size_t>(y) * out.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return image != nullptr;
}

MapWatch::MapWatch(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // The round trip makes sure the server has taken the event mask before the constructor
    // returns, so a window mapped right afterwards is counted.
    XSync(display, False);
    display_ = display;
}

MapWatch::~MapWatch() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

int MapWatch::mapped() {
    auto* display = static_cast<Display*>(display_);
    if (!display) return -1;
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        // The mask also reports windows created, moved, unmapped and destroyed. Each MapNotify
        // counts, so a window mapped twice counts twice.
        if (e.type != MapNotify) continue;
        ++mapped_;
        lastMapped_ = e.xmap.window;
    }
    return mapped_;
}

}  // namespace zev::test
