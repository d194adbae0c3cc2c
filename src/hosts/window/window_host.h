// The desktop host: an SDL window that shows the machine's display, takes the keyboard and
// the mouse into the BIOS keyboard and the INT 33h driver, and plays the speaker on the
// sound device. An idle player sleeps in SDL's event wait. The window shows only once the
// program runs, so that a task set that fails to load opens none.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/window/audio_out.h"
#include "hosts/window/window_blit.h"
#include "hosts/window/window_keys.h"
#include "platform/console_input.h"
#include "platform/host.h"
#include "platform/host_screen.h"
#include "platform/host_view.h"
#include "platform/mouse.h"
#include "platform/renderer.h"

namespace zev {

struct WindowOptions {
    std::string title = "zevp";
    int scale = 0;  // 0: the largest that fits the desktop
    ScaleMode scaleMode = ScaleMode::Sharp;
    bool fullscreen = false;
    bool sound = true;  // open the sound device
};

class WindowHost final : public Host {
  public:
    // Opens the window; null with the problem in error. A missing sound device is not a
    // failure: it is reported in warning and the speaker stays silent.
    static std::unique_ptr<WindowHost> open(const WindowOptions& options, std::string& error,
                                            std::string& warning);
    ~WindowHost() override;

    // Plugs the speaker and console input into the machine; the host must outlive it.
    // Without a replay the input statement reads lines typed in the window.
    void attach(Machine& machine, bool typedLines);
    // Unplugs what attach plugged in.
    void detach(Machine& machine);

    void pump(Machine& machine) override;
    void sleepMicros(uint64_t us) override;
    void present(Machine& machine) override;
    bool interactive() const override { return true; }
    void startShowing() override;

    // Keeps the final screen up until a key, a click or the window's close, and says so in
    // the title; nothing when the window never showed.
    void awaitDismissal(Machine& machine);

  private:
    struct SdlLibrary {
        ~SdlLibrary() { SDL_Quit(); }
    };
    struct Deleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };

    WindowHost() = default;
    bool create(const WindowOptions& options, std::string& error);
    void openSound(std::string& warning);
    void handle(const SDL_Event& e, Machine& machine);
    void handleKeyDown(const SDL_KeyboardEvent& e, Machine& machine);
    void handleText(const char* utf8, Machine& machine);
    void handleWindow(const SDL_WindowEvent& e);
    void moveMouse(int wx, int wy, Machine& machine);
    void followProgramPointer(Machine& machine);
    void setFullscreen(bool on);
    bool dismisses(const SDL_Event& e);
    bool ending() const;
    ViewRect view() const;
    // Draws the screen's view where it differs from what the window shows, or whole.
    void show(bool whole);

    SdlLibrary library_;
    std::unique_ptr<SDL_Window, Deleter> window_;
    std::unique_ptr<AudioOut> audio_;
    std::unique_ptr<KeyboardLineSource> lines_;

    std::string title_;
    ScaleMode scaleMode_ = ScaleMode::Sharp;
    bool startFullscreen_ = false;
    bool shown_ = false;
    bool fullscreen_ = false;
    // The desktop's window manager takes full-screen requests; without one (a bare X server,
    // a kiosk session) the window covers the display by its own geometry.
    bool managedFullscreen_ = true;
    SDL_Rect windowed_{};  // the window's place before it covered the display

    std::vector<SDL_Event> waited_;  // taken by the sleep, handled by the next pump
    int displayFd_ = -1;             // the X11 connection, when the window is there
    bool quietWait_ = false;         // the last sleep saw nothing arrive on it
    uint64_t pumpedAt_ = 0;          // when SDL's queue was last looked at
    Typematic typematic_;
    bool dropText_ = false;      // the next text is that of a press taken whole or repeated
    bool textForPress_ = false;  // the next text is the last key press's
    uint8_t textScan_ = 0;       // scan code for the text of the last key press
    bool closed_ = false;        // the window was closed: the player is to end

    // The pointer as the host last set it; a different driver position was the program's.
    MousePosition hostPointer_{};
    bool pointerKnown_ = false;
    HostScreen screen_;
    std::vector<uint32_t> pixels_;  // the window pixels of the part being drawn
    uint64_t nextFrameUs_ = 0;
};

}  // namespace zev
