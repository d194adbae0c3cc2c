// zevstar: writes star.lib, the sprite frames of the blink animation.
#include <cstdio>

#include "authoring/side_file_writers.h"
#include "star_art.h"
#include "tool_support.h"

namespace zev::tools {
namespace {

// Writes the star sprite library to the path given with -o, taking no input file: starLibrary()
// builds the bytes from the starPixel function.
constexpr const char* kUsage =
    "Usage: zevstar [--help] -o STAR.LIB\n"
    "Writes star.lib: 8 sets of 7 frames of an 8x8 twinkling star, frame 0 a faint point,\n"
    "frame 6 a bright star with rays. Sets 0-7 are yellow, cyan, magenta, green, red, blue,\n"
    "orange and white; sprites 56-79 are blank. The same file every time.\n"
    "\n"
    "Exit status: 0 done, 1 the file cannot be written, 2 bad usage.\n";

void run(int argc, char** argv) {
    const Arguments a = parseArguments(argc, argv, {});
    // Help is handled before the checks below, so --help works without -o.
    if (a.help) {
        std::fputs(kUsage, stdout);
        return;
    }
    if (a.output.empty()) throw UsageError("no output file (-o STAR.LIB)");
    // Operands are rejected rather than ignored, so a path given without -o is reported as a usage
    // error.
    if (!a.operands.empty()) throw UsageError("unexpected '" + a.operands[0] + "'");
    writeWholeFile(a.output, starLibrary(starPixel));
}

}  // namespace
}  // namespace zev::tools

int main(int argc, char** argv) {
    return zev::tools::runTool("zevstar", [&] { zev::tools::run(argc, argv); });
}
