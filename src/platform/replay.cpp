/*
 * Parses a replay script into timed input events and console lines, then plays the events into the
 * machine as a host would. Parser turns each script line into entries of a ReplayScript, and
 * attachReplay hands the lines to the console input and the events to a ReplayFeeder. The feeder
 * delivers events in order and holds the next one back until the program has taken the last key or
 * click, so playback follows the program's own pace. Screenshots are taken only from idle, once
 * the input before them is used up.
 */
#include "platform/replay.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/cp866.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"

namespace zev {
namespace {

// The keys a replay names, as the PC keyboard has them: their key words are what the keys
// give in a window or a page.
struct NamedKey {
    std::string_view name;
    PcKey key;
    // Tells Shift+Tab, word 0x0F00, from plain Tab, 0x0F09, which share a key.
    bool shift = false;
};

// The cursor keys are the grey ones, whose words carry a zero character byte: Up gives 0x4800.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", 0x1C},
    {"Esc", 0x01},
    {"Tab", 0x0F},
    {"Shift+Tab", 0x0F, true},
    {"Backspace", 0x0E},
    {"Space", 0x39},
    {"Delete", kGreyKey | 0x53},
    {"Insert", kGreyKey | 0x52},
    {"Home", kGreyKey | 0x47},
    {"End", kGreyKey | 0x4F},
    {"PgUp", kGreyKey | 0x49},
    {"PgDn", kGreyKey | 0x51},
    {"Up", kGreyKey | 0x48},
    {"Down", kGreyKey | 0x50},
    {"Left", kGreyKey | 0x4B},
    {"Right", kGreyKey | 0x4D},
};
constexpr std::string_view kCtrlBreakName = "Ctrl+Break";

// F1 to F12, named by their numbers; 0 for any other name.
PcKey functionKeyNamed(std::string_view name) {
    if (name.size() < 2 || std::tolower(static_cast<unsigned char>(name[0])) != 'f') return 0;
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    // The whole rest of the name must be a number without a leading zero, so F1x and F05 are
    // refused; functionKey turns away numbers outside 1 to 12.
    if (ec != std::errc() || end != name.data() + name.size() || name[1] == '0') return 0;
    return functionKey(n);
}

// The key word of a named key: Space is the one that types its character.
uint16_t wordOf(const NamedKey& k) {
    KeyModifiers modifiers;
    modifiers.leftShift = k.shift;
    // Enter gives 0x1C0D here. Space has no press word, so it falls through to the text word
    // 0x3920.
    if (const uint16_t word = keyWordOfPress(k.key, modifiers)) return word;
    return keyWordOfText(U' ', scanOf(k.key));
}

bool equalsFolded(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts keep bytes above 0x7F from reaching tolower as negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The words are views into text, which must outlive them. Runs of blanks separate words and never
// yield an empty one.
std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

template <typename T>
std::optional<T> parseNumber(std::string_view word) {
    T value{};
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Trailing characters fail as well as overflow: 12x is no number, and neither is -1 when T is
    // unsigned.
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Parses the lines of one file; a malformed line returns false and leaves what is wrong with
// it in problem() (parseReplay puts the file name and line number before it).
class Parser {
  public:
    explicit Parser(ReplayScript& out) : out_(out) {}

    bool line(std::string_view text, int number) {
        line_ = number;
        // Only the first space separates the command from its argument, so type and line keep any
        // further spaces as text. A line that starts with a blank has an empty command and is
        // refused.
        size_t space = text.find(' ');
        std::string_view command = text.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? "" : text.substr(space + 1);
        if (command == "key") return keys(splitWords(rest));
        if (command == "type") return type(rest);
        if (command == "click") return click(kLeftButton, splitWords(rest), false);
        // Only rclick may leave out the position and press where the pointer already is.
        if (command == "rclick") return click(kRightButton, splitWords(rest), true);
        if (command == "move") return move(splitWords(rest));
        if (command == "shift") return shift(splitWords(rest));
        if (command == "wait") return wait(splitWords(rest));
        if (command == "line") return consoleLine(rest);
        if (command == "shot") return shot(rest);
        return fail("unknown event '" + std::string(command) + "'");
    }

    const std::string& problem() const { return problem_; }

  private:
    using Words = std::vector<std::string_view>;

    // Returns false so that a caller can record the problem and give up in one statement.
    bool fail(std::string text) {
        problem_ = std::move(text);
        return false;
    }

    bool keys(const Words& names) {
        if (names.empty()) return fail("key needs at least one key name");
        for (std::string_view name : names)
            if (!key(name)) return false;
        return true;
    }

    bool key(std::string_view name) {
        size_t pos = 0;
        char32_t cp;
        // A name that is one single character is typed as such, so F is the letter and F1 the
        // function key. For Enter, decoding stops after the E, short of the end, and the search
        // goes on to the names.
        if (decodeUtf8(name, pos, cp) && pos == name.size()) return character(cp);
        if (equalsFolded(name, kCtrlBreakName)) {
            out_.events.push_back(event(ReplayEvent::Kind::CtrlBreak));
            return true;
        }
        if (const PcKey key = functionKeyNamed(name)) return namedKey({name, key});
        for (const NamedKey& k : kNamedKeys) {
            if (equalsFolded(name, k.name)) return namedKey(k);
        }
        return fail("unknown key '" + std::string(name) + "'");
    }

    bool namedKey(const NamedKey& k) {
        ReplayEvent e = event(ReplayEvent::Kind::Key);
        e.keyWord = wordOf(k);
        out_.events.push_back(e);
        return true;
    }

    bool character(char32_t cp) {
        uint8_t byte;
        if (!unicodeToCp866(cp, byte)) return fail("a character CP866 lacks");
        ReplayEvent e = event(ReplayEvent::Kind::Key);
        // The scan code goes in the high byte and the CP866 code in the low one: a gives 0x1E61,
        // and the Cyrillic ф on the same key gives 0x1EE4.
        e.keyWord = static_cast<uint16_t>(scanOfCharacter(cp) << 8 | byte);
        out_.events.push_back(e);
        return true;
    }

    bool type(std::string_view text) {
        if (text.empty()) return fail("type needs text");
        size_t pos = 0;
        // Each character becomes a key event of its own, so a long text is fed only as fast as the
        // program takes keys.
        while (pos < text.size()) {
            char32_t cp;
            if (!decodeUtf8(text, pos, cp)) return fail("text is not UTF-8");
            if (!character(cp)) return false;
        }
        return true;
    }

    bool click(int button, const Words& args, bool pointerAllowed) {
        ReplayEvent e = event(ReplayEvent::Kind::Click);
        e.button = button;
        if (args.empty() && pointerAllowed) {
            e.atPointer = true;
        } else if (!position(args, e)) {
            return false;
        }
        out_.events.push_back(e);
        return true;
    }

    bool move(const Words& args) {
        ReplayEvent e = event(ReplayEvent::Kind::Move);
        if (!position(args, e)) return false;
        out_.events.push_back(e);
        return true;
    }

    // "X Y" or "cell N".
    bool position(const Words& args, ReplayEvent& e) {
        constexpr int kLimit = 100000;  // far outside any screen; the driver clamps
        if (args.size() == 2 && args[0] == "cell") {
            auto n = parseNumber<int>(args[1]);
            if (!n || *n < 0 || *n > kLimit) return fail("bad cell '" + std::string(args[1]) + "'");
            // Cells are 8 by 8 virtual pixels, 80 to a row, numbered from 0. Cell 165 is column 5
            // of row 2, giving x = 43 and y = 19; the 3 puts the point inside the cell and not on
            // its edge.
            e.x = 8 * (*n % 80) + 3;
            e.y = 8 * (*n / 80) + 3;
            return true;
        }
        if (args.size() != 2) return fail("expected X Y or cell N");
        auto x = parseNumber<int>(args[0]);
        auto y = parseNumber<int>(args[1]);
        // Negative positions within the limit are accepted, since the mouse driver brings them to
        // the edge.
        if (!x || !y || std::abs(*x) > kLimit || std::abs(*y) > kLimit)
            return fail("bad position '" + std::string(args[0]) + " " + std::string(args[1]) + "'");
        e.x = *x;
        e.y = *y;
        return true;
    }

    bool shift(const Words& args) {
        if (args.size() != 1 || (args[0] != "down" && args[0] != "up"))
            return fail("expected shift down or shift up");
        ReplayEvent e = event(ReplayEvent::Kind::Shift);
        e.down = args[0] == "down";
        out_.events.push_back(e);
        return true;
    }

    bool wait(const Words& args) {
        auto n = args.size() == 1 ? parseNumber<uint32_t>(args[0]) : std::nullopt;
        if (!n) return fail("expected wait TICKS");
        ReplayEvent e = event(ReplayEvent::Kind::Wait);
        e.ticks = *n;
        out_.events.push_back(e);
        return true;
    }

    bool consoleLine(std::string_view text) {
        std::string bytes;
        size_t badAt;
        if (!utf8ToCp866(text, bytes, badAt))
            return fail("line text is not UTF-8 or holds a character CP866 lacks");
        // Console lines go to a list of their own, so their place among the events in the script
        // has no effect on timing.
        out_.lines.push_back(std::move(bytes));
        return true;
    }

    bool shot(std::string_view file) {
        if (file.empty()) return fail("shot needs a file name");
        ReplayEvent e = event(ReplayEvent::Kind::Shot);
        e.file = std::string(file);
        out_.events.push_back(e);
        return true;
    }

    ReplayEvent event(ReplayEvent::Kind kind) const {
        ReplayEvent e;
        e.kind = kind;
        e.line = line_;
        return e;
    }

    ReplayScript& out_;
    int line_ = 0;
    std::string problem_;
};

}  // namespace

bool parseReplay(std::string_view text, std::string_view name, ReplayScript& out,
                 std::string& error) {
    // The result is cleared first. After a failure it still holds what was parsed before the bad
    // line, so a caller must look at the return value before using it.
    out = ReplayScript{};
    Parser parser(out);
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // For a last line without a newline this passes the end of the text, which ends the loop.
        start = end + 1;
        ++number;
        // Accepts files with CR LF line ends; otherwise the CR would become part of the last
        // argument.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A comment needs its # in the first column.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == '#') continue;
        if (!parser.line(line, number)) {
            error = std::string(name) + ":" + std::to_string(number) + ": " + parser.problem();
            return false;
        }
    }
    return true;
}

void attachReplay(Machine& machine, ReplayScript script, ReplayFeeder::Shoot shoot) {
    // The lines must be moved out before the rest of the script is given away; the feeder keeps
    // only the events.
    machine.consoleInput.useLines(std::move(script.lines));
    machine.plugInput(std::make_unique<ReplayFeeder>(std::move(script), std::move(shoot)));
}

ReplayFeeder::ReplayFeeder(ReplayScript script, Shoot shoot)
    : events_(std::move(script.events)), shoot_(std::move(shoot)) {
    // Without a callback, shots are written by the machine itself. A failed one is reported on
    // stderr and the replay goes on.
    if (shoot_) return;
    shoot_ = [](const Machine& machine, const std::string& file) {
        std::string error;
        if (!machine.writeScreenshot(file, error)) {
            std::fprintf(stderr, "zevp: cannot write %s: %s\n", file.c_str(), error.c_str());
        }
    };
}

// Delivers as many events as it can and returns when it must wait: for the program to take the
// last input, for a wait to run out, for room in the keyboard buffer, or for idle to take a shot.
void ReplayFeeder::feed(Machine& machine) {
    for (;;) {
        if (outstanding_) {
            if (!consumed(machine)) return;
            outstanding_ = false;
        }
        if (next_ >= events_.size() || machine.clock.now() < availableAt_) return;
        const ReplayEvent& e = events_[next_];
        // next_ moves on only after a delivery, so a refused event is tried again at the next
        // call.
        if (e.kind == ReplayEvent::Kind::Shot || !deliver(machine, e)) return;
        ++next_;
    }
}

void ReplayFeeder::idle(Machine& machine) {
    // Feeding first clears an input that has been taken meanwhile, so that a shot right behind it
    // can be made now.
    feed(machine);
    while (!outstanding_ && next_ < events_.size() && machine.clock.now() >= availableAt_ &&
           events_[next_].kind == ReplayEvent::Kind::Shot) {
        shoot_(machine, events_[next_].file);
        ++next_;
        // Events after the shot may be due already, and they can lead straight to another shot,
        // which the loop then takes.
        feed(machine);
    }
}

bool ReplayFeeder::deliver(Machine& machine, const ReplayEvent& e) {
    switch (e.kind) {
        case ReplayEvent::Kind::Key:
        case ReplayEvent::Kind::CtrlBreak: {
            BiosKeyboard& keyboard = machine.keyboard;
            if (keyboard.size() >= BiosKeyboard::kBufferWords) return false;  // wait for room
            // The buffer is first in, first out: this key is taken after those before it.
            mark_ = keyboard.taken() + keyboard.size() + 1;
            // With 7 words taken and 2 waiting the mark is 10, the count reached once this key is
            // taken. It is worked out before the push, which would change the size.
            if (e.kind == ReplayEvent::Kind::Key) {
                keyboard.push(e.keyWord);
            } else {
                keyboard.ctrlBreak();
            }
            outstanding_ = true;
            return true;
        }
        case ReplayEvent::Kind::Click:
            // The pointer moves first because the driver stores its position with the press.
            if (!e.atPointer) machine.mouse.hostMove(e.x, e.y);
            machine.mouse.hostButton(e.button, true);
            // The button can be released at once, as the driver keeps the press until it is asked
            // for.
            machine.mouse.hostButton(e.button, false);
            // The click counts as consumed when the program next reads the presses of this button.
            mark_ = machine.pressReads(e.button) + 1;
            outstanding_ = true;
            return true;
        case ReplayEvent::Kind::Move:
            // Moves, shift changes and waits leave outstanding_ unset, so feed goes on to the next
            // event without waiting for the program to notice them.
            machine.mouse.hostMove(e.x, e.y);
            return true;
        case ReplayEvent::Kind::Shift: {
            uint8_t flags = machine.keyboard.shiftFlags();
            // Only the left Shift bit changes; the other flags keep their state.
            machine.keyboard.setShiftFlags(e.down ? flags | kShiftLeft : flags & ~kShiftLeft);
            return true;
        }
        case ReplayEvent::Kind::Wait:
            // Waits end on a tick boundary: wait 3 in the middle of tick 5 ends at the start of
            // tick 8. Wait 0 gives the start of the current tick, so nothing is held up.
            availableAt_ = (machine.clock.now() / kPitPerTick + e.ticks) * kPitPerTick;
            return true;
        case ReplayEvent::Kind::Shot:
            break;
    }
    return false;
}

bool ReplayFeeder::consumed(const Machine& machine) const {
    // The outstanding event is the one before next_; this is called only after a delivery, so the
    // index is at least 0.
    const ReplayEvent& e = events_[next_ - 1];
    switch (e.kind) {
        case ReplayEvent::Kind::Key:
        case ReplayEvent::Kind::CtrlBreak:
            return machine.keyboard.taken() >= mark_;
        case ReplayEvent::Kind::Click:
            return machine.pressReads(e.button) >= mark_;
        default:
            return true;
    }
}

bool readReplayFile(const std::string& path, ReplayScript& out, std::string& error) {
    constexpr size_t kMaxReplayBytes = 64 << 20;
    File in;
    std::string text;
    char piece[65536];
    // Starting at 1 enters the loop, while a failed open takes the same error path as a failed
    // read.
    int64_t n = in.open(path) ? 1 : -1;
    // Reading stops at most one piece past the limit, so an oversized file is never loaded whole.
    // A file of exactly 64 MiB still passes.
    while (n > 0 && text.size() <= kMaxReplayBytes) {
        n = in.read(piece, sizeof piece);
        if (n > 0) text.append(piece, static_cast<size_t>(n));
    }
    if (n < 0) {
        error = "cannot read replay file " + path + ": " + in.lastErrorText();
        return false;
    }
    if (text.size() > kMaxReplayBytes) {
        error = "replay file " + path + " is longer than 64 MiB";
        return false;
    }
    return parseReplay(text, path, out, error);
}

}  // namespace zev
