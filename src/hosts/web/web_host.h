// The browser host: the machine's display drawn into the page's canvas, the page's keyboard
// and mouse events taken into the BIOS keyboard and the INT 33h driver, the speaker played
// by the page's WebAudio. Every wait of the player sleeps in the page's event loop
// (ASYNCIFY), so an idle player costs next to nothing, and a player that keeps computing
// yields to it after 40 ms of work, so the page never stops answering.
// The page's side is web_glue.js.
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_input.h"
#include "platform/host.h"
#include "platform/host_screen.h"
#include "platform/pc_keys.h"
#include "platform/speaker.h"

namespace zev {

class WebHost final : public Host, private SpeakerListener {
  public:
    // Takes the events of the canvas (a CSS selector) and the window's keyboard.
    explicit WebHost(std::string canvas);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Plugs the speaker and the typed lines of the input statement into the machine; the
    // host must outlive it.
    void attach(Machine& machine);
    // Unplugs what attach plugged in.
    void detach(Machine& machine);

    void pump(Machine& machine) override;
    void sleepMicros(uint64_t us) override;
    void present(Machine& machine) override;
    bool interactive() const override { return true; }

    // Draws the final screen (the player's message) at once.
    void showFinal(Machine& machine);

  private:
    // What arrived from the page, applied to the machine by the next pump.
    struct Input {
        enum class Kind : uint8_t { KeyDown, KeyUp, Break, Move, Button } kind;
        PcKey key = 0;
        uint16_t word = 0;
        uint8_t shiftFlags = 0;
        int x = 0, y = 0;  // on the canvas, CSS pixels
        int button = 0;
        bool down = false;
    };

    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL onBlur(int type, const EmscriptenFocusEvent* e, void* self);
    bool takeKey(int type, const EmscriptenKeyboardEvent& e);
    bool takeMouse(int type, const EmscriptenMouseEvent& e);
    KeyModifiers modifiersOf(const EmscriptenKeyboardEvent& e) const;
    void apply(const Input& input, Machine& machine);
    void moveMouse(int x, int y, Machine& machine);
    void yieldToPage(Machine& machine);
    void arrived(const Input& input);
    void draw();
    void speakerChanged(uint64_t pit, double hz) override;

    std::string canvas_;
    std::vector<Input> inputs_;
    Typematic typematic_;
    bool leftShiftDown_ = false, rightShiftDown_ = false;
    bool released_ = false;  // the page lost the keyboard: no key is held any more
    std::unique_ptr<KeyboardLineSource> lines_;
    HostScreen screen_;
    std::vector<uint8_t> rgba_;
    uint64_t nextFrameUs_ = 0;
    double pageHadControlMs_;  // when the page's event loop last ran (emscripten_get_now)
};

}  // namespace zev
