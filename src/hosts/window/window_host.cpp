#include "hosts/window/window_host.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/cp866.h"
#include "platform/machine.h"

namespace zev {
namespace {

// Ctrl+C in the terminal: the handler only raises the flag, the next pump delivers Esc.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
}

constexpr uint16_t kEscWord = 0x011B;
constexpr uint64_t kFrameMicros = 16667;  // at most 60 pictures a second
constexpr int kDismissSliceMillis = 20;
constexpr uint64_t kPumpMicros = 50000;  // SDL's own queue is looked at at least this often

uint64_t nowMicros() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

bool isModifier(SDL_Scancode key) {
    return key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI;
}

// Sound libraries report every device they fail to open on stderr; the player says it once.
class QuietStderr {
  public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
};

// SDL's video on a desktop display; its other drivers (a frame buffer, offscreen) are no
// window a user can see.
bool initVideo(std::string& error) {
    const QuietStderr quiet;  // the display libraries report each attempt themselves
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (driver == "x11" || driver == "wayland") return true;
    error = "no desktop display (SDL found only its " + driver + " video)";
    return false;
}

// An EWMH window manager names its check window on the root window; without one nobody acts
// on SDL's full-screen request and the window would keep its size.
bool managesFullscreen(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) == Success &&
        items == 1;
    if (data) XFree(data);
    return named;
}

// The window's size in pixels before the user changes it.
SDL_Point initialSize(const WindowOptions& options) {
    if (options.scale > 0) return {kBoxWidth * options.scale, kBoxHeight * options.scale};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {kBoxWidth, kBoxHeight};
    const int areaW = usable.w * 9 / 10, areaH = usable.h * 9 / 10;
    if (options.scaleMode == ScaleMode::Integer) {
        const int scale = fittingScale(areaW, areaH);
        return {kBoxWidth * scale, kBoxHeight * scale};
    }
    const ViewRect box = fittingBox(areaW, areaH);
    return {std::max(box.w, 1), std::max(box.h, 1)};
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(const WindowOptions& options, std::string& error,
                                             std::string& warning) {
    // The player takes SIGINT itself; SDL would turn it into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // One small picture, drawn only when it changes: the processor does it for less than a
    // GL context costs where the GL is itself software (llvmpipe, Xvfb).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!initVideo(error)) {
        SDL_Quit();
        return nullptr;
    }
    std::unique_ptr<WindowHost> host(new WindowHost());
    if (!host->create(options, error)) return nullptr;
    if (options.sound) host->openSound(warning);
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;  // a second Ctrl+C ends a player that does not listen
    sigaction(SIGINT, &sa, nullptr);
    return host;
}

WindowHost::~WindowHost() {
    std::signal(SIGINT, SIG_DFL);
}

bool WindowHost::create(const WindowOptions& options, std::string& error) {
    const SDL_Point size = initialSize(options);
    // Hidden until the program runs (startShowing).
    window_.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
    // The window's own pixels, updated where the picture changed: no renderer, whose every
    // frame would redraw the whole window (in software where the desktop has no GPU).
    if (!window_ || !SDL_GetWindowSurface(window_.get())) {
        error = SDL_GetError();
        return false;
    }
    title_ = options.title;
    scaleMode_ = options.scaleMode;
    startFullscreen_ = options.fullscreen;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_.get(), &info) && info.subsystem == SDL_SYSWM_X11) {
        displayFd_ = ConnectionNumber(info.info.x11.display);
        managedFullscreen_ = managesFullscreen(info.info.x11.display);
    }
    SDL_ShowCursor(SDL_DISABLE);  // the machine's pointer is drawn instead
    SDL_StartTextInput();
    return true;
}

void WindowHost::startShowing() {
    if (shown_) return;
    shown_ = true;
    if (startFullscreen_) setFullscreen(true);
    SDL_ShowWindow(window_.get());
    screen_.invalidate();
}

void WindowHost::openSound(std::string& warning) {
    std::string problem;
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = SDL_GetError();
    } else {
        audio_ = AudioOut::open(problem);
    }
    if (!audio_) warning = "no sound device (" + problem + "); the speaker stays silent";
}

void WindowHost::attach(Machine& machine, bool typedLines) {
    // Sound follows the real clock only; virtual time runs far ahead of any device.
    if (audio_ && machine.clock.mode() == ClockMode::Real) {
        machine.speaker.addListener(*audio_);
        audio_->start(machine.clock.now());
    } else {
        audio_.reset();
    }
    if (typedLines) {
        lines_ = std::make_unique<KeyboardLineSource>(machine);
        machine.consoleInput.useLineSource(lines_.get());
    }
}

void WindowHost::detach(Machine& machine) {
    if (audio_) machine.speaker.removeListener(*audio_);
    machine.consoleInput.useLineSource(nullptr);
    lines_.reset();
}

void WindowHost::pump(Machine& machine) {
    for (const SDL_Event& e : waited_) handle(e, machine);
    waited_.clear();
    const uint64_t now = nowMicros();
    // After a quiet wait on the display's connection nothing new can be there, but SDL's
    // queue is still looked at now and then for what its other threads put there.
    if (!quietWait_ || now - pumpedAt_ >= kPumpMicros) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, machine);
        pumpedAt_ = now;
    }
    quietWait_ = false;
    for (int n = typematic_.due(now); n > 0; --n) machine.keyboard.push(typematic_.word());
    // Until the player has ended, it always finds an Esc; the end is also asked for apart
    // from the keys, so that keys put back for an answer cannot keep the Esc waiting.
    if (ending()) {
        machine.requestEnd();
        if (machine.keyboard.empty()) machine.keyboard.push(kEscWord);
    }
    followProgramPointer(machine);
}

void WindowHost::sleepMicros(uint64_t us) {
    const int ms = static_cast<int>((us + 999) / 1000);
    // On X11 a wait on the connection costs one system call where SDL's wait pumps its
    // whole event machinery, two hundred times a second.
    if (displayFd_ >= 0 &&
        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
        pollfd p{displayFd_, POLLIN, 0};
        quietWait_ = ::poll(&p, 1, ms) == 0;
        return;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms)) waited_.push_back(e);
}

bool WindowHost::ending() const {
    return closed_ || interrupted;
}

void WindowHost::handle(const SDL_Event& e, Machine& machine) {
    switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            handleWindow(e.window);
            break;
        case SDL_KEYDOWN:
            handleKeyDown(e.key, machine);
            break;
        case SDL_KEYUP:
            machine.keyboard.setShiftFlags(shiftFlagsOf(e.key.keysym.mod));
            typematic_.release(e.key.keysym.scancode);
            break;
        case SDL_TEXTINPUT:
            handleText(e.text.text, machine);
            break;
        case SDL_MOUSEMOTION:
            moveMouse(e.motion.x, e.motion.y, machine);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            moveMouse(e.button.x, e.button.y, machine);
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
                machine.mouse.hostButton(
                    e.button.button == SDL_BUTTON_LEFT ? kLeftButton : kRightButton,
                    e.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_AUDIODEVICEREMOVED:
            if (!e.adevice.iscapture && audio_ && audio_->handleRemoval(e.adevice.which)) {
                machine.speaker.removeListener(*audio_);
                audio_.reset();
                std::fputs("zevp: the sound device went away; the speaker stays silent\n", stderr);
            }
            break;
        default:
            break;
    }
}

void WindowHost::handleWindow(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            SDL_HideWindow(window_.get());
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            typematic_.releaseAll();
            break;
        default:
            screen_.invalidate();  // exposed, resized, restored: draw again
            break;
    }
}

void WindowHost::handleKeyDown(const SDL_KeyboardEvent& e, Machine& machine) {
    const SDL_Scancode key = e.keysym.scancode;
    const uint16_t mods = e.keysym.mod;
    machine.keyboard.setShiftFlags(shiftFlagsOf(mods));
    const uint16_t word = keyWordOfPress(key, mods);
    textForPress_ = false;
    // The text of a press we take whole or repeat ourselves is no key. Only such a press
    // drops text: characters may also come with no press at all (a composition).
    dropText_ = word == 0 ? e.repeat && !isModifier(key) : (mods & KMOD_ALT) != 0;
    if (e.repeat) return;  // the keyboard's own repeat stands in for the host's
    if (isAltEnter(key, mods)) {
        setFullscreen(!fullscreen_);
        typematic_.releaseAll();
        return;
    }
    if (isCtrlBreak(key, mods)) {
        machine.keyboard.ctrlBreak();
        typematic_.releaseAll();
        return;
    }
    typematic_.press(key, word, nowMicros());
    if (word != 0) {
        machine.keyboard.push(word);
        return;
    }
    textForPress_ = true;
    textScan_ = pcScanCode(key);
}

void WindowHost::handleText(const char* utf8, Machine& machine) {
    if (dropText_) {
        dropText_ = false;
        return;
    }
    const std::string_view text(utf8, std::strlen(utf8));
    uint8_t scan = textForPress_ ? textScan_ : 0;
    size_t pos = 0;
    char32_t cp;
    int keys = 0;
    uint16_t word = 0;
    while (pos < text.size() && decodeUtf8(text, pos, cp)) {
        word = keyWordOfText(cp, scan);
        scan = 0;  // the further characters of a composition have no key of their own
        if (word == 0) continue;
        machine.keyboard.push(word);
        ++keys;
    }
    if (textForPress_ && keys == 1) typematic_.setWord(word);
    textForPress_ = false;
}

ViewRect WindowHost::view() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
    return viewRect(w, h, scaleMode_);
}

void WindowHost::moveMouse(int wx, int wy, Machine& machine) {
    const VirtualPoint p = windowToVirtual(view(), machine.video.pixelRows(), wx, wy);
    machine.mouse.hostMove(p.x, p.y);
    hostPointer_ = machine.mouse.position();
    pointerKnown_ = true;
}

void WindowHost::followProgramPointer(Machine& machine) {
    // The program moved the pointer (a reset, a cell, a keypad key): the host's pointer
    // follows, so that the next move of the mouse goes on from there.
    const MousePosition at = machine.mouse.position();
    if (pointerKnown_ && at.x == hostPointer_.x && at.y == hostPointer_.y) return;
    hostPointer_ = at;
    pointerKnown_ = true;
    if (SDL_GetMouseFocus() != window_.get()) return;
    const VirtualPoint w = virtualToWindow(view(), machine.video.pixelRows(), at.x, at.y);
    SDL_WarpMouseInWindow(window_.get(), w.x, w.y);
}

void WindowHost::setFullscreen(bool on) {
    fullscreen_ = on;
    screen_.invalidate();
    SDL_Window* w = window_.get();
    if (managedFullscreen_) {
        SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    if (on) {
        SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &display) != 0) return;
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, display.x, display.y);
        SDL_SetWindowSize(w, display.w, display.h);
        SDL_RaiseWindow(w);
    } else {
        SDL_SetWindowBordered(w, SDL_TRUE);
        SDL_SetWindowSize(w, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
    }
}

void WindowHost::present(Machine& machine) {
    const uint64_t now = nowMicros();
    if (now < nextFrameUs_ && !screen_.stale()) return;
    nextFrameUs_ = now + kFrameMicros;
    const bool whole = screen_.stale();
    if (screen_.compose(machine, now)) show(whole);
}

void WindowHost::show(bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (!surface) {
        screen_.invalidate();  // try again whole when the window has its pixels back
        return;
    }
    const Frame& frame = screen_.view();
    const ViewRect v = view();
    const ScaledView scaled(v, frame.width, frame.height, scaleMode_);
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const PixelRect dirty =
        whole ? PixelRect{v.x, v.y, v.w, v.h} : scaled.windowRect(screen_.lastChange());
    if (!dirty.empty()) {
        scaled.draw(frame, dirty, pixels_);
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        uint8_t* at = static_cast<uint8_t*>(surface->pixels) + dirty.y * surface->pitch +
                      dirty.x * surface->format->BytesPerPixel;
        SDL_ConvertPixels(dirty.w, dirty.h, SDL_PIXELFORMAT_XRGB8888, pixels_.data(), dirty.w * 4,
                          surface->format->format, at, surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_.get());
    } else if (!dirty.empty()) {
        const SDL_Rect rect{dirty.x, dirty.y, dirty.w, dirty.h};
        SDL_UpdateWindowSurfaceRects(window_.get(), &rect, 1);
    }
    pumpedAt_ = 0;  // the display's replies may have brought events along
}

bool WindowHost::dismisses(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_MOUSEBUTTONDOWN:
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return true;
            screen_.invalidate();
            return false;
        case SDL_KEYDOWN:
            if (isAltEnter(e.key.keysym.scancode, e.key.keysym.mod)) {
                setFullscreen(!fullscreen_);
                return false;
            }
            return !e.key.repeat && !isModifier(e.key.keysym.scancode);
        default:
            return false;
    }
}

void WindowHost::awaitDismissal(Machine& machine) {
    if (ending() || !shown_) return;
    SDL_SetWindowTitle(window_.get(), (title_ + " - press a key or click to close").c_str());
    screen_.invalidate();
    for (const SDL_Event& e : waited_) {
        if (dismisses(e)) return;
    }
    waited_.clear();
    for (;;) {
        present(machine);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, kDismissSliceMillis) && dismisses(e)) return;
        if (interrupted) return;
    }
}

}  // namespace zev
