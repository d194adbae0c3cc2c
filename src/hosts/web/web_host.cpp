#include "hosts/web/web_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <utility>

#include "hosts/web/web_glue.h"
#include "hosts/web/web_keys.h"
#include "platform/host_view.h"
#include "platform/machine.h"

namespace zev {
namespace {

constexpr uint16_t kEscWord = 0x011B;
constexpr uint64_t kFrameMicros = 16667;  // at most 60 pictures a second
// How long the player keeps the page's event loop busy before it yields: a script that
// never waits still lets the page take keys, clicks and its own buttons. With the last
// token's work and the picture shown on the way out, no turn lasts much over 40 ms and
// none 50.
constexpr double kLongestBusyMillis = 40;

}  // namespace

WebHost::WebHost(std::string canvas)
    : canvas_(std::move(canvas)), pageHadControlMs_(emscripten_get_now()) {
    const char* c = canvas_.c_str();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onBlur);
    emscripten_set_mousedown_callback(c, this, true, onMouse);
    emscripten_set_mouseup_callback(c, this, true, onMouse);
    emscripten_set_mousemove_callback(c, this, true, onMouse);
}

WebHost::~WebHost() {
    const char* c = canvas_.c_str();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_mousedown_callback(c, nullptr, true, nullptr);
    emscripten_set_mouseup_callback(c, nullptr, true, nullptr);
    emscripten_set_mousemove_callback(c, nullptr, true, nullptr);
    zevp_tone(0, 0);
}

void WebHost::attach(Machine& machine) {
    if (machine.clock.mode() == ClockMode::Real) machine.speaker.addListener(*this);
    lines_ = std::make_unique<KeyboardLineSource>(machine);
    machine.consoleInput.useLineSource(lines_.get());
}

void WebHost::detach(Machine& machine) {
    machine.speaker.removeListener(*this);
    machine.consoleInput.useLineSource(nullptr);
    lines_.reset();
    zevp_tone(0, 0);
}

EM_BOOL WebHost::onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    return static_cast<WebHost*>(self)->takeKey(type, *e);
}

EM_BOOL WebHost::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    return static_cast<WebHost*>(self)->takeMouse(type, *e);
}

EM_BOOL WebHost::onBlur(int, const EmscriptenFocusEvent*, void* self) {
    auto* host = static_cast<WebHost*>(self);
    host->released_ = true;
    host->leftShiftDown_ = host->rightShiftDown_ = false;
    return false;
}

KeyModifiers WebHost::modifiersOf(const EmscriptenKeyboardEvent& e) const {
    KeyModifiers m;
    // The event tells only that a Shift is down; which one, the host has seen go down.
    m.rightShift = e.shiftKey && rightShiftDown_;
    m.leftShift = e.shiftKey && (leftShiftDown_ || !rightShiftDown_);
    m.ctrl = e.ctrlKey;
    m.alt = e.altKey;
    return m;
}

bool WebHost::takeKey(int type, const EmscriptenKeyboardEvent& e) {
    const std::string_view code = e.code;
    const PcKey key = pcKeyOfDomCode(code);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (code == "ShiftLeft") leftShiftDown_ = down;
    if (code == "ShiftRight") rightShiftDown_ = down;
    if (e.metaKey) return false;  // the browser's and the desktop's own shortcuts
    const KeyModifiers modifiers = modifiersOf(e);
    Input input{down ? Input::Kind::KeyDown : Input::Kind::KeyUp};
    input.key = key;
    input.shiftFlags = shiftFlagsOf(modifiers);
    if (down) {
        if (isAltEnter(key, modifiers)) return false;  // the page's full screen
        if (isCtrlBreak(key, modifiers)) input.kind = Input::Kind::Break;
        const uint16_t word = keyWordOfDomKeyDown({code, e.key, modifiers});
        // The browser's shortcuts stay the browser's; the key still counts as held.
        if (lessonReadsKey(word, modifiers)) input.word = word;
    }
    const bool ours = input.kind == Input::Kind::Break || input.word != 0;
    // The keyboard's own repeat stands in for the browser's.
    if (down && e.repeat) return ours;
    arrived(input);
    return ours;
}

bool WebHost::takeMouse(int type, const EmscriptenMouseEvent& e) {
    Input input{Input::Kind::Move};
    input.x = e.targetX;
    input.y = e.targetY;
    if (type != EMSCRIPTEN_EVENT_MOUSEMOVE) {
        if (e.button != 0 && e.button != 2) return false;
        input.kind = Input::Kind::Button;
        input.button = e.button == 0 ? kLeftButton : kRightButton;
        input.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    }
    arrived(input);
    return true;
}

void WebHost::arrived(const Input& input) {
    inputs_.push_back(input);
    zevp_wake();
}

void WebHost::pump(Machine& machine) {
    if (emscripten_get_now() - pageHadControlMs_ >= kLongestBusyMillis) yieldToPage(machine);
    const uint64_t now = machine.clock.realMicros();
    if (released_) {
        released_ = false;
        typematic_.releaseAll();
        machine.keyboard.setShiftFlags(0);
    }
    for (const Input& input : inputs_) apply(input, machine);
    inputs_.clear();
    for (int n = typematic_.due(now); n > 0; --n) machine.keyboard.push(typematic_.word());
    // Until the player has ended, it always finds an Esc.
    if (!zevp_end_requested()) return;
    machine.requestEnd();
    if (machine.keyboard.empty()) machine.keyboard.push(kEscWord);
}

void WebHost::apply(const Input& input, Machine& machine) {
    switch (input.kind) {
        case Input::Kind::KeyDown:
            machine.keyboard.setShiftFlags(input.shiftFlags);
            typematic_.press(input.key, input.word, machine.clock.realMicros());
            if (input.word != 0) machine.keyboard.push(input.word);
            break;
        case Input::Kind::KeyUp:
            machine.keyboard.setShiftFlags(input.shiftFlags);
            typematic_.release(input.key);
            break;
        case Input::Kind::Break:
            machine.keyboard.ctrlBreak();
            typematic_.releaseAll();
            break;
        case Input::Kind::Move:
            moveMouse(input.x, input.y, machine);
            break;
        case Input::Kind::Button:
            moveMouse(input.x, input.y, machine);
            machine.mouse.hostButton(input.button, input.down);
            break;
    }
}

// The canvas is the picture's box. The pointer is at the centre of the CSS pixel the event
// names, and there it sees the picture's pixel the scaling put in that pixel's centre:
// hence the mapping in half pixels, exact at any size, whole multiple or not.
void WebHost::moveMouse(int x, int y, Machine& machine) {
    double w = 0, h = 0;
    emscripten_get_element_css_size(canvas_.c_str(), &w, &h);
    const ViewRect halves{0, 0, 2 * static_cast<int>(w), 2 * static_cast<int>(h)};
    const VirtualPoint p = windowToVirtual(halves, machine.video.pixelRows(), 2 * x + 1, 2 * y + 1);
    machine.mouse.hostMove(p.x, p.y);
}

void WebHost::sleepMicros(uint64_t us) {
    zevp_sleep(static_cast<int>((us + 999) / 1000));
    pageHadControlMs_ = emscripten_get_now();
}

// The picture and the console output so far go with it: the page shows a busy script's
// progress.
void WebHost::yieldToPage(Machine& machine) {
    machine.console.flush();
    present(machine);
    zevp_yield();
    pageHadControlMs_ = emscripten_get_now();
}

void WebHost::present(Machine& machine) {
    const uint64_t now = machine.clock.realMicros();
    if (now < nextFrameUs_ && !screen_.stale()) return;
    nextFrameUs_ = now + kFrameMicros;
    if (screen_.compose(machine, now)) draw();
}

void WebHost::showFinal(Machine& machine) {
    screen_.invalidate();
    if (screen_.compose(machine, machine.clock.realMicros())) draw();
}

// Only the part that changed goes to the canvas: a blinking cursor is one cell.
void WebHost::draw() {
    const Frame& frame = screen_.view();
    const PixelRect r = screen_.lastChange();
    if (r.empty()) return;
    rgba_.resize(static_cast<size_t>(r.w) * r.h * 4);
    uint8_t* out = rgba_.data();
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint8_t* in = &frame.rgb[(static_cast<size_t>(y) * frame.width + r.x) * 3];
        for (int x = 0; x < r.w; ++x, in += 3, out += 4) {
            std::copy_n(in, 3, out);
            out[3] = 0xFF;
        }
    }
    zevp_draw(rgba_.data(), r.x, r.y, r.w, r.h, frame.width, frame.height);
}

void WebHost::speakerChanged(uint64_t pit, double hz) {
    zevp_tone(static_cast<double>(pit) / kPitHz, hz);
}

}  // namespace zev
