// The INT 33h mouse driver: pointer position in virtual pixels (x 0..639, y 0..rows-1 of the
// current mode, 199 in text mode), limits, the show/hide counter, and per button the number
// of presses and the position of the last press since the program last asked.
#pragma once

#include <array>
#include <cstdint>

namespace zev {

struct MousePosition {
    int16_t x = 0;
    int16_t y = 0;
};

struct MousePresses {
    uint16_t count = 0;
    int16_t x = 0;
    int16_t y = 0;
};

inline constexpr int kLeftButton = 0;
inline constexpr int kRightButton = 1;

class MouseDriver {
  public:
    explicit MouseDriver(bool present) : present_(present) {}

    bool present() const { return present_; }
    int16_t reset();  // function 0: -1 when installed, 0 when absent
    void show();      // function 1
    void hide();      // function 2
    bool visible() const { return showCounter_ == 0; }
    MousePosition position() const { return pos_; }  // function 3
    uint16_t buttons() const { return buttons_; }
    void setPosition(int x, int y);        // function 4
    MousePresses takePresses(int button);  // function 5
    void setXLimits(int lo, int hi);       // function 7
    void setYLimits(int lo, int hi);       // function 8

    // The height of the virtual screen follows the video mode.
    void setScreenRows(int rows);

    // What the host reports.
    void hostMove(int x, int y);
    void hostButton(int button, bool down);

  private:
    int clampX(int x) const;
    int clampY(int y) const;

    bool present_;
    int showCounter_ = -1;
    MousePosition pos_{};
    uint16_t buttons_ = 0;
    std::array<MousePresses, 2> presses_{};
    int xMin_ = 0, xMax_ = 639, yMin_ = 0, yMax_ = 199;
    int screenRows_ = 200;
};

}  // namespace zev
