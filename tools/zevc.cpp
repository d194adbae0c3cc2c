// zevc: builds a task set container from a task-set folder, or from BASIC sources.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/manifest.h"
#include "authoring/taskset_build.h"
#include "authoring/taskset_unpack.h"
#include "platform/cp866.h"
#include "scorm_package.h"
#include "script/script_place.h"
#include "tool_support.h"

namespace {

namespace fs = std::filesystem;
using namespace zev::authoring;
using namespace zev::tools;

// Turns the command line into one build and writes its result as a container file, a SCORM package
// or both. Control runs from main through runTool into run, which checks the options, has build
// compile the operands and prints the diagnostics it returns. Writing comes last, and only when no
// error was counted, so a failed build leaves existing outputs as they were. Nothing here returns
// an exit status by hand: each failure is an exception, and its type decides between status 1 and
// 2.
constexpr const char* kUsage =
    "Usage: zevc -o OUT.zev FOLDER\n"
    "       zevc -o OUT.zev FOLDER/taskset.txt\n"
    "       zevc -o OUT.zev [--description=TEXT] SCRIPT.bas...\n"
    "       zevc --scorm=OUT.zip [--scorm-version=1.2|2004] [--web-dir=DIR] FOLDER\n"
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
    "  score NAME MAX [PASS]  the numeric variable NAME holds the learner's score, out of\n"
    "                       MAX, passed from PASS on; stored in a file header of its own\n"
    "                       behind the first, which the player's results report\n"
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
    "--smallest searches the chunk boundaries of every packed block and parses it for the\n"
    "fewest bytes: a few tenths of a percent smaller pictures and scripts, for 10 to 40\n"
    "times the packing time. Without it each chunk ends near the longest the player allows\n"
    "and its parse trades up to 0.3% in size for fewer tokens, which unpack faster.\n"
    "\n"
    "--scorm=OUT.zip makes a SCORM package of the task set for a learning platform (1.2 by\n"
    "default, or 2004): imsmanifest.xml, the browser player's files from DIR (default: the\n"
    "web build's site folder, " ZEVP_WEB_SITE_DIR
    "),\n"
    "the task set as lesson.zev, font.lib and star.lib. -o may be given too.\n"
    "\n"
    "Every statement of every script is checked as the player reads it. Problems are\n"
    "reported as FILE:LINE:COLUMN: error: TEXT (or warning:), then the line and a caret;\n"
    "errors stop the build, warnings do not.\n"
    "  -Werror              warnings are errors\n"
    "  --color=WHEN         colour the problems: auto (when stderr is a terminal and\n"
    "                       NO_COLOR is not set; the default), always or never\n"
    "Exit status: 0 built, 1 a problem in the task set or the output, 2 bad usage.\n";

// The manifest an operand names (a folder's taskset.txt, or any .txt file), or "" when it
// is a BASIC source.
std::string manifestOf(const std::string& operand) {
    // The error_code overload makes a missing path answer false instead of throwing, so it falls
    // through to the extension test and then counts as a source. The folder test comes first, so a
    // folder that is itself called "x.txt" is still searched for its manifest.
    std::error_code error;
    if (fs::is_directory(operand, error)) return (fs::path(operand) / kManifestName).string();
    if (fs::path(operand).extension() == ".txt") return operand;
    return {};
}

// A manifest is looked for only when there is exactly one operand. Two or more all go to the
// script list in the order given, even if one of them is a folder or a .txt file.
TaskSetBuild build(const Arguments& a) {
    const std::string manifest = a.operands.size() == 1 ? manifestOf(a.operands[0]) : "";
    const PackEffort effort =
        a.flags.contains("smallest") ? PackEffort::Smallest : PackEffort::Quick;
    if (manifest.empty()) {
        const auto d = a.options.find("description");
        return buildScriptList(a.operands, d == a.options.end() ? "" : d->second, effort);
    }
    // The option is refused here rather than ignored, since the manifest path never reads it.
    if (a.options.contains("description"))
        throw UsageError("--description is for script lists; a manifest has its description entry");
    return buildFromManifest(manifest, effort);
}

// The fallback applies only when the option is absent: "--web-dir=" with nothing after it returns
// the empty string, not the default.
std::string option(const Arguments& a, const std::string& name, const std::string& otherwise) {
    const auto it = a.options.find(name);
    return it == a.options.end() ? otherwise : it->second;
}

// Also serves as the check of the option: anything but the two exact spellings, the empty value
// included, ends as a UsageError.
ScormVersion scormVersion(const Arguments& a) {
    const std::string v = option(a, "scorm-version", "1.2");
    if (v == "1.2") return ScormVersion::V1_2;
    if (v == "2004") return ScormVersion::V2004;
    throw UsageError("--scorm-version is 1.2 or 2004, not '" + v + "'");
}

// The package's identifier: the task set's folder name in letters, digits, '-' and '_'.
std::string identifierOf(const std::string& operand) {
    // A path with a trailing slash has an empty filename and "." has only itself, so both are
    // resolved against the current folder. In /home/x, "lessons/" becomes /home/x/lessons/, whose
    // parent_path drops the slash and leaves "lessons"; "." becomes /home/x/ and gives "x".
    std::string name = fs::path(operand).lexically_normal().filename().string();
    if (name.empty() || name == ".")
        name = fs::absolute(operand).lexically_normal().parent_path().filename().string();
    std::string id = "zevp-";
    // The cast is needed because isalnum is undefined for negative values, which bytes above 0x7F
    // can be where char is signed. The loop goes byte by byte, so "Task 1" gives "zevp-Task_1".
    for (char c : name) id += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    return id;
}

// Needs a finished container, because the package title is read back from its file header at
// offset 0 and converted from CP866 to UTF-8. The operand's name stands in when that description
// is empty.
void writeScorm(const Arguments& a, const std::string& path,
                const std::vector<uint8_t>& container) {
    ScormPackage package;
    package.version = scormVersion(a);
    package.title = zev::cp866ToUtf8(fileHeaderDescription(container, 0));
    if (package.title.empty()) package.title = fs::path(a.operands[0]).stem().string();
    package.identifier = identifierOf(a.operands[0]);
    package.siteDir = option(a, "web-dir", ZEVP_WEB_SITE_DIR);
    package.taskSet = container;
    writeScormPackage(path, package);
}

// The colours gcc gives the parts of a problem report.
struct Palette {
    // Each field is an escape sequence, or an empty string when colour is off. The printing code
    // can therefore put them into its formats without asking whether colour is wanted.
    const char* locus = "";
    const char* error = "";
    const char* warning = "";
    const char* caret = "";
    const char* reset = "";
};

// "always" wins over NO_COLOR, which is consulted only for "auto" and counts only when it is set
// and not empty. The terminal test is on stderr because the problems are printed there, so piping
// stdout does not turn the colours off.
Palette paletteFor(const std::string& when) {
    bool colour = false;
    if (when == "always") {
        colour = true;
    } else if (when == "auto") {
        const char* noColor = std::getenv("NO_COLOR");
        colour = ::isatty(STDERR_FILENO) && !(noColor && *noColor);
    } else if (when != "never") {
        throw UsageError("--color expects auto, always or never");
    }
    if (!colour) return {};
    // The values are matched to the fields of Palette by position, so reordering the fields would
    // swap colours silently.
    return {"\033[01m", "\033[01;31m", "\033[01;35m", "\033[01;32m", "\033[m"};
}

// The lines of the files the problems name, read once each.
class SourceLines {
  public:
    // Line numbers count from 1. Number 0, a number past the end and a file that could not be
    // opened all give an empty line, so a report never fails for want of its source text. An
    // unreadable file is remembered as an empty list and is not tried again.
    std::string line(const std::string& path, size_t number) {
        auto it = files_.find(path);
        if (it == files_.end()) it = files_.emplace(path, read(path)).first;
        return number >= 1 && number <= it->second.size() ? it->second[number - 1] : "";
    }

  private:
    static std::vector<std::string> read(const std::string& path) {
        std::vector<std::string> lines;
        std::ifstream in(path, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // The file is opened in binary, so the carriage return of a CRLF ending stays on the
            // line and would send the terminal's cursor back to the start when the line is
            // printed.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // A byte order mark can stand only at the start of the file, and the list is empty
            // only while the first line is handled.
            if (lines.empty() && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
            lines.push_back(line);
        }
        return lines;
    }
    std::map<std::string, std::vector<std::string>> files_;
};

// "FILE:LINE:COLUMN: error: TEXT", the line and a caret under the column, as gcc writes it.
void report(const Diagnostic& d, SourceLines& sources, const Palette& c) {
    const std::string head = formatDiagnostic(d);
    const std::string kind = d.error ? ": error: " : ": warning: ";
    const size_t split = head.find(kind);
    // The colon after the place is printed by the format, which is why the first two characters of
    // kind are dropped.
    std::fprintf(stderr, "%s%s:%s %s%s%s%s\n", c.locus, head.substr(0, split).c_str(), c.reset,
                 d.error ? c.error : c.warning, kind.substr(2).c_str(), c.reset,
                 head.substr(split + kind.size()).c_str());
    // A zero line or column means the problem has no exact place, so there is no source line to
    // show and the heading stands alone.
    if (d.where.line == 0 || d.where.column == 0) return;
    const std::string line = sources.line(d.where.file, d.where.line);
    const std::string caret = zev::caretUnder(line, static_cast<uint32_t>(d.where.column));
    std::fprintf(stderr, "%s\n%s%s%s\n", line.c_str(), c.caret, caret.c_str(), c.reset);
}

// The order matters: usage errors come before the build, the reports before the decision, and the
// decision before the first write.
void run(int argc, char** argv) {
    // -Werror is gcc's spelling; the rest of the command line is the tools' own.
    std::vector<char*> args;
    bool warningsAreErrors = false;
    // Starts at 0 to keep the program name in front, since parseArguments skips its first entry.
    // -Werror has to be taken out here, as that parser rejects an unknown option with a single
    // dash.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-Werror") == 0)
            warningsAreErrors = true;
        else
            args.push_back(argv[i]);
    }
    const Arguments a =
        parseArguments(static_cast<int>(args.size()), args.data(),
                       {"description", "color", "scorm", "scorm-version", "web-dir"}, {"smallest"});
    if (a.help) {
        std::fputs(kUsage, stdout);
        return;
    }
    const auto when = a.options.find("color");
    // Evaluated before the build so that a bad --color value is reported at once.
    const Palette palette = paletteFor(when == a.options.end() ? "auto" : when->second);
    const std::string scorm = option(a, "scorm", "");
    if (a.output.empty() && scorm.empty())
        throw UsageError("no output file (-o OUT.zev or --scorm=OUT.zip)");
    if (scorm.empty() && (a.options.contains("scorm-version") || a.options.contains("web-dir")))
        throw UsageError("--scorm-version and --web-dir are for --scorm=OUT.zip");
    if (a.operands.empty()) throw UsageError("no task-set folder or source files");
    // The result is dropped; the call is made for the exception it throws.
    if (!scorm.empty()) scormVersion(a);  // a bad version before the build
    TaskSetBuild result = build(a);
    SourceLines sources;
    // This is read before the loop promotes warnings, so the loop must set failed itself for each
    // one it turns into an error.
    bool failed = !result.ok();
    // Every diagnostic is printed before the build is given up, so one run shows them all.
    for (Diagnostic& d : result.diagnostics) {
        if (warningsAreErrors && !d.error) {
            d.error = true;
            d.text += " [-Werror]";
            failed = true;
        }
        report(d, sources, palette);
    }
    const std::string outputs = a.output.empty() ? scorm
                                : scorm.empty()  ? a.output
                                                 : a.output + " and " + scorm;
    if (failed) throw std::runtime_error(outputs + " not written");
    // The package goes first, so an exception while making it leaves the -o file untouched. The
    // two outputs are not one transaction: if the second write fails, the package stays.
    if (!scorm.empty()) writeScorm(a, scorm, result.container);
    if (!a.output.empty()) writeWholeFile(a.output, result.container);
}

}  // namespace

// The lambda may capture by reference because runTool calls it before returning.
int main(int argc, char** argv) {
    return runTool("zevc", [&] { run(argc, argv); });
}
