// zevc: builds a task set container from a task-set folder, or from BASIC sources.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/manifest.h"
#include "authoring/taskset_build.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using namespace zev::authoring;
using namespace zev::tools;

constexpr const char* kUsage =
    "Usage: zevc -o OUT.zev FOLDER\n"
    "       zevc -o OUT.zev FOLDER/taskset.txt\n"
    "       zevc -o OUT.zev [--description=TEXT] SCRIPT.bas...\n"
    "Options: --search-chunks  search every block's chunk boundaries for the last bytes\n"
    "                          (over ten times slower, about 1% smaller)\n"
    "\n"
    "Builds a task set container. The first forms read the manifest taskset.txt of the\n"
    "folder (or any manifest .txt named); the last compiles each UTF-8 BASIC source into a\n"
    "script block named after its file (without the extension), in the order given. The\n"
    "first script is the task the player starts with. The container is written whole or\n"
    "not at all.\n"
    "\n"
    "The manifest is UTF-8 text, one entry per line, in container order; blank lines and\n"
    "lines starting with '#' are skipped:\n"
    "  description TEXT     the file header's description (once, before every block)\n"
    "  script NAME FILE [compress=C]\n"
    "  picture NAME FILE [mode=0|1|2] [x=N] [y=N] [dither] [palette=PNG] [compress=C]\n"
    "  map NAME FILE [compress=C]\n"
    "  header [TEXT]        a further file header here (the player skips it)\n"
    "Fields are separated by blanks; a field in double quotes may hold blanks, and inside\n"
    "it \\\" is a quote, \\\\ a backslash and \\xHH one raw byte (CP866 in names and texts).\n"
    "FILE is relative to the manifest's folder and ends in .bas (BASIC source), .png (a\n"
    "picture), .txt (a map: one line per row of 80 cells) or .bin (the block's unpacked\n"
    "bytes as they are). NAME is at most 21 CP866 characters; compress=C is the block's\n"
    "compress mode (default 1, packed). Pictures: mode is the video mode entry (0 640x350,\n"
    "1 640x480, 2 320x200 in 256 colours; default 1), x in 8-pixel columns (pixels in\n"
    "entry 2) and y in pixel rows, default 0; dither when the colours must be reduced;\n"
    "palette=PNG a small image whose pixels, row by row, are the picture's colours in\n"
    "order, so that colour numbers mean the same in every picture.\n"
    "\n"
    "Problems are reported as FILE:LINE:COLUMN: error: TEXT.\n"
    "Exit status: 0 built, 1 a problem in the task set or the output, 2 bad usage.\n";

// The manifest an operand names (a folder's taskset.txt, or any .txt file), or "" when it
// is a BASIC source.
std::string manifestOf(const std::string& operand) {
    std::error_code error;
    if (fs::is_directory(operand, error)) return (fs::path(operand) / kManifestName).string();
    if (fs::path(operand).extension() == ".txt") return operand;
    return {};
}

TaskSetBuild build(const Arguments& a) {
    const std::string manifest = a.operands.size() == 1 ? manifestOf(a.operands[0]) : "";
    BuildSettings settings;
    settings.searchChunkBounds = a.flags.contains("search-chunks");
    if (manifest.empty()) {
        const auto d = a.options.find("description");
        return buildScriptList(a.operands, d == a.options.end() ? "" : d->second, settings);
    }
    if (a.options.contains("description"))
        throw UsageError("--description is for script lists; a manifest has its description entry");
    return buildFromManifest(manifest, settings);
}

void run(int argc, char** argv) {
    const Arguments a = parseArguments(argc, argv, {"description"}, {"search-chunks"});
    if (a.help) {
        std::fputs(kUsage, stdout);
        return;
    }
    if (a.output.empty()) throw UsageError("no output file (-o OUT.zev)");
    if (a.operands.empty()) throw UsageError("no task-set folder or source files");
    const TaskSetBuild result = build(a);
    for (const Diagnostic& d : result.diagnostics)
        std::fprintf(stderr, "%s\n", formatDiagnostic(d).c_str());
    if (!result.ok()) throw std::runtime_error(a.output + " not written");
    writeWholeFile(a.output, result.container);
}

}  // namespace

int main(int argc, char** argv) {
    return runTool("zevc", [&] { run(argc, argv); });
}
