/*
 * Joins the emulated devices to a host and an optional input source, and moves time for them.
 * Waits jump the clock in virtual mode or sleep in slices on the real one, then feed the input
 * source. Between waits, poll counts down to pollSlow, which asks the host at a limited rate. Port
 * accesses are routed by number to the speaker, the video BIOS or the VGA. At the end,
 * signalPlayerEnd and then shutdown notify the same list of listeners, once each.
 */
#include "platform/machine.h"

#include <algorithm>

#include "platform/final_screenshot.h"
#include "platform/host.h"
#include "platform/idle_end.h"
#include "platform/png.h"
#include "platform/wav_recorder.h"

namespace zev {
namespace {

constexpr uint32_t kPollsPerHostCheck = 4096;
constexpr uint64_t kHostCheckMicros = 1000;
constexpr uint64_t kSliceMicros = 5000;  // longest sleep before input is looked at again
constexpr uint64_t kFrameLines = 449;    // scan lines of a 70 Hz frame
constexpr uint64_t kRetraceLines = 2;

bool isHerculesPort(uint16_t port) {
    return port == 0x3B4 || port == 0x3B5 || port == 0x3B8;
}

}  // namespace

Machine::Machine(const MachineConfig& config, Host& host, std::FILE* out)
    : memory(config.memoryLimit),
      console(out, config.rawCp866),
      consoleInput(console),
      clock(config.clock),
      speaker(clock),
      mouse(config.mousePresent),
      host_(host),
      config_(config) {
    consoleInput.useStdin(stdin);
    video.onModeChange([this](int rows) { mouse.setScreenRows(rows); });
    video.onModeSet([this](uint8_t mode, bool keep) { vga.biosModeSet(mode, keep); });
    // The callback serves later mode changes; the mouse gets the rows of the starting mode here.
    mouse.setScreenRows(video.pixelRows());
    // Idleness ends a run only where no user can: a host without a keyboard, or a source.
    if (config.idleEnd && !host.interactive()) {
        input_ = std::make_unique<IdleEnd>(config.idleEndTicks, nullptr);
    }
    startOutputs();
}

void Machine::startOutputs() {
    if (!config_.wavPath.empty()) {
        std::unique_ptr<WavRecorder> wav = WavRecorder::start(config_.wavPath);
        if (!wav) {
            // The player does not start: no final screen of it either.
            startupError_ = "cannot write " + config_.wavPath;
            return;
        }
        speaker.addListener(*wav);
        // The list keeps a plain pointer. Moving the unique_ptr into ownListeners_ afterwards
        // leaves the recorder at the same address, so the pointer stays valid.
        addEndListener(*wav);
        ownListeners_.push_back(std::move(wav));
    }
    if (!config_.screenshotPath.empty()) {
        ownListeners_.push_back(std::make_unique<FinalScreenshot>(config_.screenshotPath));
        addEndListener(*ownListeners_.back());
    }
}

Machine::~Machine() {
    shutdown();
}

void Machine::plugInput(std::unique_ptr<InputSource> source) {
    // A null source is not wrapped: it leaves the machine with the host's input alone, and also
    // drops an idle end set up by the constructor.
    if (source && config_.idleEnd) {
        source = std::make_unique<IdleEnd>(config_.idleEndTicks, std::move(source));
    }
    input_ = std::move(source);
}

void Machine::wait(WaitKind kind) {
    uint64_t target = kind == WaitKind::NextTick ? clock.nextTick() : clock.nextRetrace();
    if (clock.mode() == ClockMode::Virtual) {
        // Time moves before the host is called, so the host sees the machine at the new time.
        clock.advanceTo(target);
        host_.present(*this);
        host_.pump(*this);
    } else {
        console.flush();
        host_.present(*this);
        // A pass that found nothing sleeps until the next tick (the host wakes it early when
        // input arrives); a retrace wait lasts until the retrace.
        if (kind == WaitKind::NextTick) {
            sleepSlice(target, Clock::pitToMicros(kPitPerTick));
        } else {
            sleepUntil(target);
        }
    }
    // Feeding comes after the clock has moved, so that events falling due during this pass are
    // delivered before the caller looks again.
    feedInput();
    // Only a tick wait means that the loop found nothing; a retrace wait paces drawing and is not
    // reported as idle.
    if (kind == WaitKind::NextTick && input_) input_->idle(*this);
}

void Machine::waitMillis(uint32_t ms) {
    uint64_t target = clock.now() + Clock::millisToPit(ms);
    if (clock.mode() == ClockMode::Virtual) {
        clock.advanceTo(target);
    } else {
        console.flush();
        sleepUntil(target);
    }
    feedInput();
}

uint16_t Machine::biosReadKey() {
    while (keyboard.empty()) wait(WaitKind::NextTick);
    uint16_t word = keyboard.pop();
    // Taking a key may be what the source's next event waits for, so it is asked again at once.
    feedInput();
    return word;
}

bool Machine::biosPeekKey(uint16_t& word) {
    if (keyboard.empty()) return false;
    word = keyboard.front();
    return true;
}

MousePresses Machine::mousePresses(int button) {
    MousePresses presses = mouse.takePresses(button);
    // Counted before the source is fed, so a source that watches pressReads already sees this
    // read. Other buttons have no counter and would index past the array.
    if (button == kLeftButton || button == kRightButton) ++pressReads_[button];
    feedInput();
    return presses;
}

uint64_t Machine::pressReads(int button) const {
    return button == kLeftButton || button == kRightButton ? pressReads_[button] : 0;
}

void Machine::out(uint16_t port, uint8_t value) {
    if (port == 0x61) {
        speaker.setPort61(value);
    } else if (isHerculesPort(port)) {
        video.herculesOut(port, value);
    } else if (VgaAdapter::isPort(port)) {
        vga.out(port, value);
    }
}

void Machine::outw(uint16_t port, uint16_t word) {
    // Writing 0x0F02 to port 0x3C4 sends 0x02 to 0x3C4 first, then 0x0F to 0x3C5: the index must
    // be in place before its data.
    out(port, static_cast<uint8_t>(word));
    out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(word >> 8));
}

bool Machine::inRetrace() const {
    // Where the clock stands within its frame, in units of kPitHz per frame.
    const uint64_t phase = clock.now() * kRetracesPerSecond % kPitHz;
    // Compares phase / kPitHz with 2 / 449 by cross-multiplying, which loses nothing to integer
    // division. The retrace thus lasts about 64 microseconds of each frame.
    return phase * kFrameLines < kRetraceLines * kPitHz;
}

uint8_t Machine::in(uint16_t port) {
    if (port == 0x61) return speaker.port61();
    if (isHerculesPort(port)) return video.herculesIn(port);
    if (VgaAdapter::isPort(port)) return vga.in(port, inRetrace());
    return 0xFF;  // nothing answers
}

void Machine::beep(uint32_t hz, uint32_t ms) {
    speaker.toneOn(hz);
    waitMillis(ms);
    speaker.toneOff();
}

void Machine::startShowing() {
    host_.startShowing();
}

void Machine::addEndListener(RunEndListener& listener) {
    endListeners_.push_back(&listener);
}

void Machine::signalPlayerEnd() {
    if (playerEnded_) return;
    // Set before the listeners run, so a listener that gets back here does not start a second
    // round.
    playerEnded_ = true;
    for (RunEndListener* listener : endListeners_) listener->playerEnds(*this);
}

void Machine::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Listeners hear playerEnds before machineShutsDown even when the player never signalled its
    // end.
    signalPlayerEnd();  // an end that did not pass through the player's exit
    console.flush();
    for (RunEndListener* listener : endListeners_) listener->machineShutsDown(*this);
}

bool Machine::writeScreenshot(const std::string& file, std::string& error) const {
    Frame frame;
    renderDisplay(*this, frame);
    return writePng(file, frame.width, frame.height, frame.rgb.data(), error);
}

void Machine::pollSlow() {
    // The countdown starts at 1, so the very first poll arrives here; after that, one in 4096
    // does.
    pollCountdown_ = kPollsPerHostCheck;
    // Raised even when the host is not pumped below, because the countdown was reset and older
    // poll marks can no longer be subtracted from it.
    ++hostChecks_;
    if (!inputStarted_) {
        // Nothing reaches the devices before the program first looks for input, so a
        // mouse reset at start-up cannot swallow a replayed click.
        inputStarted_ = true;
        feedInput();
    }
    uint64_t us = clock.realMicros();
    // Measured on real time in both clock modes, so a fast script does not pump the host more than
    // once a millisecond from here.
    if (us - lastHostPollUs_ < kHostCheckMicros) return;
    lastHostPollUs_ = us;
    host_.pump(*this);
    feedInput();
}

void Machine::feedInput() {
    if (input_) input_->feed(*this);
}

void Machine::sleepUntil(uint64_t pit) {
    while (clock.now() < pit) sleepSlice(pit, kSliceMicros);
}

void Machine::sleepSlice(uint64_t pit, uint64_t longest) {
    uint64_t now = clock.now();
    // The added microsecond keeps the request above zero when the rest of the wait converts to 0.
    // The host is pumped below even if the target has already passed.
    if (now < pit) host_.sleepMicros(std::min(Clock::pitToMicros(pit - now) + 1, longest));
    host_.pump(*this);
}

}  // namespace zev
