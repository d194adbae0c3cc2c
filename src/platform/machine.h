// The virtual PC: the one interface through which the player reaches the machine.
//
// Each piece of hardware is a module with a narrow interface (memory, files, text console,
// console input, clock, speaker, BIOS keyboard, INT 33h mouse, BIOS video). The machine knows
// nothing of scripts. A Host (headless, a window, a browser) plugs in underneath: it delivers
// the user's input and shows the display, and every waiting loop of the player goes through
// Machine::wait, so a single-threaded host can hand control back while the player waits.
// Input from elsewhere (a replay) comes from an InputSource that the machine asks as it waits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_input.h"
#include "platform/input_source.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/renderer.h"
#include "platform/run_end.h"
#include "platform/speaker.h"
#include "platform/text_font.h"
#include "platform/vga.h"
#include "platform/video.h"

namespace zev {

class Host;

struct MachineConfig {
    ClockMode clock = ClockMode::Virtual;
    uint64_t memoryLimit = uint64_t{1} << 30;  // free far heap in bytes
    bool mousePresent = true;
    bool rawCp866 = false;       // stdout gets CP866 bytes instead of UTF-8
    std::string wavPath;         // empty: no recording
    std::string screenshotPath;  // empty: no picture of the final screen
    uint32_t idleEndTicks = 18200;
    bool idleEnd = true;  // deliver Esc once input has run dry (no user at a keyboard)
};

// What a waiting loop is waiting for, for one pass.
enum class WaitKind : uint8_t {
    NextTick,  // a pass that found nothing to do: until the clock's next tick
    Retrace,   // until the start of the next vertical retrace (70 per second)
};

class Machine {
  public:
    Machine(const MachineConfig& config, Host& host, std::FILE* out);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Takes input from a source besides the host, in place of the one before; call before the
    // player starts. Nobody attends a run with a source: where the configuration asks for an
    // idle end, it follows the source's input.
    void plugInput(std::unique_ptr<InputSource> source);

    // One pass of a waiting loop. Moves virtual time, or sleeps on the real clock while
    // letting the host deliver input; then lets in what the input source has due.
    void wait(WaitKind kind);
    // Waits n milliseconds (beeps, pauses).
    void waitMillis(uint32_t ms);

    // Cheap enough to call before every script token: asks the host for new input at
    // most about once a millisecond.
    void poll() {
        if (--pollCountdown_ == 0) pollSlow();
    }
    // n polls in a row when none of them would ask the host; false, with nothing done,
    // when one would.
    bool pollMany(uint32_t n) {
        if (pollCountdown_ <= n) return false;
        pollCountdown_ -= n;
        return true;
    }
    // Where the polls stand; two marks with no host check between them tell how many polls
    // lay between.
    struct PollMark {
        uint64_t hostChecks = 0;
        uint32_t countdown = 0;
    };
    PollMark pollMark() const { return {hostChecks_, pollCountdown_}; }
    // The polls made since mark; false when the host was asked between.
    bool pollsSince(PollMark mark, uint32_t& polls) const {
        if (mark.hostChecks != hostChecks_) return false;
        polls = mark.countdown - pollCountdown_;
        return true;
    }

    // The host asks the player to end (another task set in the page, a restart): unlike a
    // typed Esc, which waits behind keys put back for an answer, the player's next look at
    // the keyboard ends the run. The host also stores an Esc, so that a wait ends.
    void requestEnd() { endRequested_ = true; }
    bool endRequested() const { return endRequested_; }

    // BIOS keyboard services (INT 16h functions 0, 1, 2; the Ctrl+Break flag at 0040:0071).
    uint16_t biosReadKey();            // function 0: waits for a key word
    bool biosPeekKey(uint16_t& word);  // function 1: the next key word, left in the buffer
    uint8_t biosShiftFlags() const { return keyboard.shiftFlags(); }
    bool breakFlag() const { return keyboard.breakFlag(); }
    void clearBreakFlag() { keyboard.setBreakFlag(false); }

    // INT 33h function 5: presses of a button since the last call and the last press position.
    MousePresses mousePresses(int button);
    // How often function 5 has been asked about the button (a replay click waits on it).
    uint64_t pressReads(int button) const;

    // Port I/O: the speaker gate (0x61), the Hercules ports (0x3B4, 0x3B5, 0x3B8), the VGA
    // ports (VgaAdapter::isPort).
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);
    // A 16-bit write: the low byte (a register index) to port, the high byte to port + 1.
    void outw(uint16_t port, uint16_t word);
    // The display is in its vertical retrace: the first two of the 449 lines of each of the
    // 70 frames a second.
    bool inRetrace() const;

    // Sounds the speaker at hz, waits ms, silences it.
    void beep(uint32_t hz, uint32_t ms);

    // A listener hears the end of the run from now on; it must outlive the machine's
    // shutdown. The machine adds the speaker recording and the final screenshot its
    // configuration asks for.
    void addEndListener(RunEndListener& listener);
    // The player ends: the end listeners hear it while its last screen is still up; only the
    // first call counts. The player restores the text screen after it.
    void signalPlayerEnd();
    // Flushes the console mirror, then the end listeners finish what they wrote (the speaker
    // recording, the final screen). Called once at the end; the destructor calls it when
    // nobody did.
    void shutdown();

    // The program is past its start-up and runs: the host shows the display from now on.
    void startShowing();

    // Renders the display and writes it as PNG; false with the problem in error.
    bool writeScreenshot(const std::string& file, std::string& error) const;

    // What went wrong while the machine was built (the recording could not be started: the
    // player is not to start, and the machine writes no final screen); empty when all is well.
    const std::string& startupError() const { return startupError_; }

    Memory memory;
    TextConsole console;
    ConsoleInput consoleInput;
    Clock clock;
    Speaker speaker;
    BiosKeyboard keyboard;
    MouseDriver mouse;
    VideoBios video;
    VgaAdapter vga;
    TextFont textFont;  // the character generator the text screen is shown with

  private:
    void startOutputs();  // the speaker recording and final screenshot the configuration asks for
    void pollSlow();
    void feedInput();               // what the input source has due
    void sleepUntil(uint64_t pit);  // real clock: sleeps in short slices, pumping the host
    void sleepSlice(uint64_t pit, uint64_t longestMicros);  // real clock: one slice towards pit

    Host& host_;
    MachineConfig config_;
    std::unique_ptr<InputSource> input_;                         // null: the host's input alone
    std::vector<std::unique_ptr<RunEndListener>> ownListeners_;  // from the configuration
    std::vector<RunEndListener*> endListeners_;
    bool playerEnded_ = false;
    uint32_t pollCountdown_ = 1;
    uint64_t hostChecks_ = 0;  // slow polls so far
    uint64_t lastHostPollUs_ = 0;
    std::array<uint64_t, 2> pressReads_{};
    std::string startupError_;
    bool shutDown_ = false;
    bool inputStarted_ = false;  // the source's input flows from the player's first poll on
    bool endRequested_ = false;
};

}  // namespace zev
