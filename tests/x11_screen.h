// A private X server for the window tests and what they read from it: the screen's pixels
// and the windows mapped on it. Apart from the tests, since X11's macros clash with
// GoogleTest's names.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zev::test {

// Xvfb of the size with no window manager, as a kiosk session or a bare X server runs.
class BareXServer {
  public:
    BareXServer(int width, int height);  // display() is empty when Xvfb did not start
    ~BareXServer();
    BareXServer(const BareXServer&) = delete;
    BareXServer& operator=(const BareXServer&) = delete;
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;  // ":N"
};

struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB, top row first
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// The root window's pixels; false when the display cannot be read.
bool grabScreen(const std::string& display, ScreenPixels& out);

// Counts the top-level windows mapped on the display from its construction on.
class MapWatch {
  public:
    explicit MapWatch(const std::string& display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    int mapped();
    // The last window mapped (as of the last call of mapped()), 0 before any.
    unsigned long lastMapped() const { return lastMapped_; }

  private:
    void* display_ = nullptr;
    int mapped_ = 0;
    unsigned long lastMapped_ = 0;
};

}  // namespace zev::test
