// zevfont: builds font.lib from PSF console fonts listed in a manifest.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/psf.h"
#include "authoring/side_file_writers.h"
#include "font_manifest.h"
#include "graphics/fonts.h"
#include "graphics/graphics_state.h"
#include "tool_support.h"

namespace zev::tools {
namespace {

// Turns a manifest of PSF console fonts into one font library file. run() checks the command line,
// then library() parses the manifest and, for each entry in order, has record() load the font, map
// the 256 CP866 positions to its glyphs and encode them; the results are joined end to end.
// Failures travel up as exceptions, gaining the font path and the manifest line on the way, and
// the output is written only once the whole library exists in memory.
constexpr const char* kUsage =
    "Usage: zevfont [--help] [--font-dir=DIR] -o FONT.LIB MANIFEST\n"
    "Builds font.lib from PSF1/PSF2 console fonts (gzip'd or not), one record per manifest line.\n"
    "\n"
    "Manifest lines, in the order of the records:\n"
    "  FONT [WIDTHxHEIGHT]   e.g.  FullCyrSlav-VGA16.psf.gz 8x16\n"
    "FONT is a file name without spaces; a relative one is looked for in DIR (default\n"
    "/usr/share/consolefonts, from Debian's console-setup-linux). WIDTHxHEIGHT, in pixels,\n"
    "is checked against the font. '#' starts a comment; blank lines are skipped.\n"
    "\n"
    "Each record holds 256 glyphs in CP866 order, each found through the font's Unicode\n"
    "table. Positions 0x01-0x1F and 0x7F take the PC symbols (smileys, card suits, arrows,\n"
    "house) and stay blank where the font lacks them; 0x00 is blank. A font that lacks any\n"
    "other CP866 character is an error. At most 16 records and 64000 bytes.\n"
    "\n"
    "Exit status: 0 done, 1 bad input (nothing written), 2 bad usage.\n";

constexpr const char* kDefaultFontDir = "/usr/share/consolefonts";

std::string readText(const std::string& path) {
    // On Linux a directory can be opened for reading and fails only at the first read, so it is
    // refused here with a clear message.
    if (std::filesystem::is_directory(path)) throw std::runtime_error(path + ": is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot read: " + std::strerror(errno));
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) throw std::runtime_error(path + ": cannot read");
    return text;
}

std::string where(const std::string& manifest, const ManifestRecord& r) {
    return manifest + ":" + std::to_string(r.line) + ": ";
}

authoring::PsfFont loadFont(const std::string& path, const FontSize* size) {
    authoring::PsfFont font = authoring::readPsf(path);
    // A null size means the manifest gave none, so any dimensions pass; otherwise both must match
    // exactly, and an 8x14 font fails against 8x16.
    if (size && (font.width != size->width || font.height != size->height))
        throw std::runtime_error(path + " is " + std::to_string(font.width) + "x" +
                                 std::to_string(font.height) + ", not " +
                                 std::to_string(size->width) + "x" + std::to_string(size->height));
    // cp866Glyphs() finds glyphs through font.unicode, so a font without the table cannot be
    // mapped.
    if (!font.hasUnicodeTable) throw std::runtime_error(path + " has no Unicode table");
    return font;
}

std::vector<uint8_t> record(const std::string& path, const FontSize* size) {
    const authoring::PsfFont font = loadFont(path, size);
    std::array<int, 256> glyphs;
    try {
        glyphs = cp866Glyphs(font.unicode);
    } catch (const MissingGlyphError& e) {
        // Rethrown as a runtime_error, which library() catches to add the manifest line.
        throw std::runtime_error(path + ": " + e.what());
    }
    // g is a CP866 position, while glyphs[g] is an index into the PSF font. kBlankGlyph must be
    // tested first because it marks a position without a glyph; such a position gets one zero row
    // per pixel of height, so 16 for an 8x16 font.
    return fontRecord(font.width, font.height, [&](int g) {
        return glyphs[g] == kBlankGlyph ? std::vector<uint32_t>(font.height)
                                        : authoring::psfGlyphRows(font, glyphs[g]);
    });
}

std::vector<uint8_t> library(const std::string& manifest, const std::filesystem::path& fontDir) {
    std::vector<uint8_t> lib;
    for (const ManifestRecord& r : parseFontManifest(readText(manifest), manifest, kMaxFonts)) {
        try {
            // With path's "/", an absolute font name replaces fontDir instead of being appended to
            // it.
            const std::vector<uint8_t> bytes =
                record((fontDir / r.font).string(), r.size ? &*r.size : nullptr);
            lib.insert(lib.end(), bytes.begin(), bytes.end());
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(where(manifest, r) + e.what());
        }
    }
    // The limit applies to the sum of all records, and a total equal to it still passes.
    if (lib.size() > kMaxFontFileSize)
        throw std::runtime_error(manifest + ": the records take " + std::to_string(lib.size()) +
                                 " bytes; the player reads at most " +
                                 std::to_string(kMaxFontFileSize));
    return lib;
}

void run(int argc, char** argv) {
    const Arguments a = parseArguments(argc, argv, {"font-dir"});
    if (a.help) {
        std::fputs(kUsage, stdout);
        return;
    }
    if (a.output.empty()) throw UsageError("no output file (-o FONT.LIB)");
    if (a.operands.size() != 1) throw UsageError("expected one MANIFEST");
    const auto dir = a.options.find("font-dir");
    const std::string fontDir = dir == a.options.end() ? kDefaultFontDir : dir->second;
    // The argument is evaluated before the call, so an error in any font leaves the output file
    // untouched.
    writeWholeFile(a.output, library(a.operands[0], fontDir));
}

}  // namespace
}  // namespace zev::tools

int main(int argc, char** argv) {
    return zev::tools::runTool("zevfont", [&] { zev::tools::run(argc, argv); });
}
