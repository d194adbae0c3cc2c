/*
 * Turns the program's arguments into a CommandLine record. parseCommandLine walks the arguments
 * once, sending those that begin with two dashes to takeOption and appending the rest, in order,
 * to the list that debugMode reads later. takeOption splits name from value, checks the value and
 * stores it in the matching field. The first refusal ends the parse with its text in error and
 * leaves the record partly filled.
 */
#include "core/command_line.h"

#include <strings.h>
#include <charconv>

namespace zev {
namespace {

// Accepts plain decimal digits only: from_chars takes no sign or leading blank for an unsigned
// type, and the ptr test refuses trailing text, so "16x" fails although 16 was read. Both bounds
// are inclusive and must not be negative, since they are compared as uint64_t. out changes only on
// success.
template <typename T>
bool parseUnsigned(const std::string& text, T& out, T min, T max) {
    uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return false;
    if (v < static_cast<uint64_t>(min) || v > static_cast<uint64_t>(max)) return false;
    out = static_cast<T>(v);
    return true;
}

bool takeOption(const std::string& arg, CommandLine& cl, std::string& error) {
    const size_t eq = arg.find('=');
    // Only the first '=' separates, so --wav=a=b.wav names the file a=b.wav; without one, eq is
    // npos and substr returns the whole argument.
    const std::string name = arg.substr(0, eq);
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? arg.substr(eq + 1) : "";
    const auto bad = [&](const std::string& what) {
        error = "option " + name + ": " + what;
        return false;
    };
    // Tests for the '=' itself, not for text after it, so --help= is refused too.
    const auto flag = [&](bool& target) {
        if (hasValue) return bad("takes no value");
        target = true;
        return true;
    };
    const auto path = [&](std::string& target) {
        if (value.empty()) return bad("needs a file name (" + name + "=FILE)");
        target = value;
        return true;
    };
    if (name == "--help") return flag(cl.help);
    if (name == "--version") return flag(cl.version);
    if (name == "--fullscreen") return flag(cl.fullscreen);
    if (name == "--cp866") return flag(cl.rawCp866);
    if (name == "--replay") return path(cl.replayPath);
    if (name == "--wav") return path(cl.wavPath);
    if (name == "--data-dir") return path(cl.dataDir);
    if (name == "--screenshot") return path(cl.screenshotPath);
    if (name == "--video") {
        // The comma operator stores the choice, then yields true as the returned value.
        if (value == "none") return cl.video = VideoChoice::None, true;
        if (value == "window") return cl.video = VideoChoice::Window, true;
        return bad("expects none or window");
    }
    if (name == "--clock") {
        if (value == "real") return cl.clock = ClockMode::Real, true;
        if (value == "virtual") return cl.clock = ClockMode::Virtual, true;
        return bad("expects real or virtual");
    }
    if (name == "--mouse") {
        if (value == "none") return cl.noMouse = true, true;
        return bad("expects none");
    }
    if (name == "--memory") {
        if (!parseUnsigned<uint64_t>(value, cl.memory, 0, uint64_t{1} << 32))
            return bad("expects a number of bytes up to 4294967296");
        return true;
    }
    if (name == "--scale") {
        // The range starts at 1, so 0, the default that leaves the size to the desktop, cannot be
        // typed.
        if (!parseUnsigned<int>(value, cl.scale, 1, 16))
            return bad("expects a whole number 1 to 16");
        return true;
    }
    if (name == "--idle-end") {
        if (!parseUnsigned<uint32_t>(value, cl.idleEndTicks, 1, UINT32_MAX))
            return bad("expects a number of clock ticks");
        return true;
    }
    error = "unknown option " + name + " (see zevp --help)";
    return false;
}

}  // namespace

// True when the last argument is /debug in any letter case, or when the second begins with a
// capital /D: "a.zev /Dx" qualifies, "a.zev /d" does not. The size tests stand first because they
// guard the indexing.
bool CommandLine::debugMode() const {
    if (arguments.empty()) return false;
    if (strcasecmp(arguments.back().c_str(), "/debug") == 0) return true;
    return arguments.size() >= 2 && arguments[1].size() >= 2 && arguments[1][0] == '/' &&
           arguments[1][1] == 'D';
}

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    for (const std::string& arg : args) {
        // A prefix test at position 0: a single dash or a slash makes a plain argument, while a
        // bare -- goes to takeOption and is refused as unknown.
        if (arg.rfind("--", 0) == 0) {
            if (!takeOption(arg, out, error)) return false;
        } else {
            out.arguments.push_back(arg);
        }
    }
    return true;
}

// The defaults printed here, such as 18200 ticks and 1 GiB, are written out by hand and have to
// follow the initial values in CommandLine.
const char* usageText() {
    return "Usage: zevp [OPTION...] [InFile.Ext] [more arguments] [/debug]\n"
           "Plays a task set (default: tmp.zev in the current directory).\n"
           "\n"
           "  --video=window       a window with keyboard, mouse and sound (default when a\n"
           "                       display is reachable)\n"
           "  --video=none         no window and no audio device: the headless player\n"
           "  --replay=FILE        take keyboard, mouse and console input from FILE\n"
           "  --clock=real|virtual the wall clock, or virtual time that moves only while the\n"
           "                       player waits (default: real in a window, virtual when\n"
           "                       headless or replaying)\n"
           "  --screenshot=FILE.png  at the end, write the screen as it was before the text\n"
           "                       screen was restored\n"
           "  --wav=FILE.wav       record the PC speaker (44100 Hz, 16-bit mono)\n"
           "  --memory=BYTES       free memory of the emulated machine (default 1 GiB)\n"
           "  --mouse=none         the machine has no mouse driver\n"
           "  --data-dir=DIR       read font.lib and star.lib from DIR (without it: the\n"
           "                       current directory, the container's folder, then\n"
           "                       ../share/zevp beside the program)\n"
           "  --cp866              write the console to stdout as CP866 instead of UTF-8\n"
           "  --idle-end=TICKS     clock ticks without input before Esc is delivered (18200)\n"
           "  --scale=N            window size: N times 640 x 480 (default: the largest that\n"
           "                       fits the desktop)\n"
           "  --fullscreen         start in full screen (Alt+Enter toggles it)\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 all done or ended by the user, 1 an error of the task set,\n"
           "2 a problem with the command line, or a window asked for that cannot open.\n";
}

}  // namespace zev
