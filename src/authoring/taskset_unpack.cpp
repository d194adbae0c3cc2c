/*
 * Turns a container back into a folder of source files and a manifest that lists them. Each block
 * is unpacked and converted to its readable form: script source, PNG or map text. That form is
 * kept only when building it again gives exactly the unpacked bytes; otherwise the bytes go into a
 * .bin file and the manifest gets a comment with the reason. Blocks and further file headers are
 * walked together by offset, so the manifest follows the order of the container. The file names
 * already given out and the palette files are shared by all blocks of one folder.
 */
#include "authoring/taskset_unpack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "authoring/container_writer.h"
#include "authoring/map_builder.h"
#include "authoring/picture_builder.h"
#include "authoring/picture_image.h"
#include "authoring/script_compiler.h"
#include "format/score_header.h"
#include "platform/cp866.h"

namespace zev::authoring {
namespace {

constexpr size_t kDescriptionAt = 16;

// The letters of CP866 lie in two runs; 0xB0 to 0xDF between them holds shading and box-drawing
// characters.
bool isCyrillic(uint8_t b) {
    return (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1);
}

bool isAsciiAlnum(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// A file stem from a block name: letters and digits (Latin and Cyrillic), '-' and '_' kept,
// everything else, '.' and '/' included, becomes '_'.
std::string safeStem(std::string_view name) {
    std::string stem;
    for (const char c : name) {
        // char may be signed, and a byte from 0x80 up would then be negative and miss the range
        // tests.
        const auto b = static_cast<uint8_t>(c);
        if (isAsciiAlnum(b) || b == '-' || b == '_')
            stem += c;
        else if (isCyrillic(b))
            appendUtf8(stem, cp866ToUnicode(b));
        else
            stem += '_';
    }
    // "A/B 1" becomes "A_B_1". Only an empty name gives "block", since each byte of the input
    // yields some character.
    return stem.empty() ? "block" : stem;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Gives out file names that differ from each other and from the manifest even on a file
// system that ignores letter case.
class FileNames {
  public:
    FileNames() { taken_.insert(std::string(kManifestName)); }
    std::string take(std::string_view blockName, const std::string& extension) {
        const std::string stem = safeStem(blockName);
        std::string name = stem + extension;
        // The insertion is also the test: it fails when the lower-case name is taken, and the next
        // number is tried. Blocks Map, MAP and map with .txt get Map.txt, MAP-2.txt and map-3.txt.
        // The same stem with another extension is no clash.
        for (int n = 2; !taken_.insert(lowerAscii(name)).second; ++n)
            name = stem + "-" + std::to_string(n) + extension;
        return name;
    }

  private:
    std::set<std::string> taken_;
};

// A block in the form the folder holds it.
struct BlockFile {
    // The form functions change this only on success, so a block they give up on stays a .bin.
    std::string extension = ".bin";
    std::vector<uint8_t> bytes;
    RgbImage image;
    std::string options;  // picture placement for a .png
    RgbImage palette;     // a .png whose colours must keep their numbers: one pixel each
    std::string rawReason;
};

// The picture's palette in colour-number order, as 8-bit colours, one pixel each.
RgbImage ownPalette(const std::vector<uint8_t>& unpacked, uint8_t mode) {
    constexpr size_t kPaletteAt = 9;
    // Expects a mode of 0 to 2; pictureForm has refused higher ones by then.
    const bool planar = mode != 2;
    RgbImage palette{planar ? 16u : 256u, 1, {}};
    for (uint32_t k = 0; k < palette.width; ++k) {
        // A planar colour number is not itself a palette entry; it goes through the attribute
        // table first. With 256 colours the two are equal.
        const size_t entry = planar ? kAttributePalette[k] : k;
        // Component c of an entry lies at 9 + entry * 3 + c, so the green of entry 20 is byte 70.
        // The mask keeps the 6 bits a DAC component has, and at() throws if the block ends too
        // early.
        for (int c = 0; c < 3; ++c)
            palette.rgb.push_back(dacToEightBit(unpacked.at(kPaletteAt + entry * 3 + c) & 63));
    }
    return palette;
}

// A view, not a copy: the palette must outlive it. It relies on PaletteColour being just three
// bytes in the order red, green, blue.
std::span<const PaletteColour> coloursOf(const RgbImage& palette) {
    return {reinterpret_cast<const PaletteColour*>(palette.rgb.data()), palette.width};
}

// Call it only with at least one issue, since front() of an empty list is undefined.
std::string firstIssue(const DecompiledScript& d) {
    return "no source form at offset " + std::to_string(d.issues.front().offset) + ": " +
           d.issues.front().message + (d.issues.size() > 1 ? ", and elsewhere" : "");
}

bool scriptForm(const std::vector<uint8_t>& unpacked, BlockFile& f) {
    const DecompiledScript d = decompileScript(unpacked);
    if (!d.issues.empty()) {
        f.rawReason = firstIssue(d);
        return false;
    }
    try {
        if (compileScript(d.source).bytes == unpacked) {
            f.bytes.assign(d.source.begin(), d.source.end());
            f.extension = ".bas";
            return true;
        }
    } catch (const ScriptCompileError&) {
    }
    f.rawReason = "its source does not compile back to the same bytes";
    return false;
}

bool pictureForm(const std::vector<uint8_t>& unpacked, BlockFile& f) {
    try {
        const PictureHeader h = readPictureHeader(unpacked);
        PictureOptions o;
        o.mode = h.mode;
        o.x = h.x;
        o.y = h.y;
        RgbImage image = pictureImage(unpacked);
        // Thrown only to reach the handler below, which makes it the reason for keeping the raw
        // bytes.
        if (h.mode > 2) throw PictureError("mode entry " + std::to_string(h.mode));
        // The image's own colours first; where their numbering differs, the block's palette.
        if (buildPicture(image, o) != unpacked) {
            f.palette = ownPalette(unpacked, h.mode);
            // Clearing a palette that did not help lets the next test read a filled palette as a
            // build that matched with it.
            if (buildPicture(image, o, coloursOf(f.palette)) != unpacked) f.palette = {};
        }
        if (buildPicture(image, o) == unpacked || !f.palette.rgb.empty()) {
            f.image = std::move(image);
            f.extension = ".png";
            // Starts with a space because addBlock appends it directly behind the file name.
            f.options = " mode=" + std::to_string(h.mode) + " x=" + std::to_string(h.x) +
                        " y=" + std::to_string(h.y);
            return true;
        }
    } catch (const std::exception& e) {
        f.rawReason = e.what();
        return false;
    }
    f.rawReason = "its PNG does not build back to the same bytes";
    return false;
}

bool mapForm(const std::vector<uint8_t>& unpacked, BlockFile& f) {
    try {
        const std::string text = mapText(unpacked);
        if (buildMap(text) == unpacked) {
            f.bytes.assign(text.begin(), text.end());
            f.extension = ".txt";
            return true;
        }
    } catch (const MapError& e) {
        f.rawReason = e.what();
        return false;
    }
    f.rawReason = "its text does not build back to the same bytes";
    return false;
}

// The default stands for 'C' alone, as blockFile refuses other types before this is called.
const char* entryKind(char type) {
    switch (type) {
        case 'A':
            return "picture";
        case 'B':
            return "map";
        default:
            return "script";
    }
}

std::string blockLabel(const ParsedBlock& b) {
    return "block at offset " + std::to_string(b.offset) + " (" + quoteManifestField(b.name) + ")";
}

// Two kinds of failure are kept apart: a type or name that a folder cannot express throws and ends
// the whole unpacking, while contents that cannot be converted only make this block a raw file.
BlockFile blockFile(const ParsedBlock& b) {
    if (b.type != 'A' && b.type != 'B' && b.type != 'C')
        throw ContainerError(blockLabel(b) + ": type byte " + std::to_string(uint8_t(b.type)) +
                             " is not a picture, map or script, which a task-set folder holds");
    if (b.name.size() > kMaxBlockName)
        throw ContainerError(blockLabel(b) + ": the name has no NUL within its 22 bytes");
    BlockFile f;
    std::vector<uint8_t> unpacked = unpackBlock(b);
    const bool readable = b.type == 'C'   ? scriptForm(unpacked, f)
                          : b.type == 'A' ? pictureForm(unpacked, f)
                                          : mapForm(unpacked, f);
    if (!readable) f.bytes = std::move(unpacked);
    return f;
}

std::string compressOption(char mode) {
    // Mode '1' is the usual one and is left out of the line. Any other character is quoted
    // together with its key, since it may be one the manifest cannot hold bare.
    if (mode == '1') return "";
    return " " + quoteManifestField(std::string("compress=") + mode);
}

// The palette image's file: one for each distinct palette, shared by the pictures using it.
class PaletteFiles {
  public:
    std::string fileFor(const RgbImage& palette, TaskSetFolder& folder, FileNames& names) {
        // try_emplace enters an empty name for new colours, filled in just below; for known
        // colours it changes nothing and the earlier file name is returned. Keys of 16 and 256
        // colours differ in length, so they cannot meet.
        auto [at, added] = files_.try_emplace(std::string(palette.rgb.begin(), palette.rgb.end()));
        if (!added) return at->second;
        at->second = names.take("palette", ".png");
        folder.files.push_back({at->second, {}, true, palette});
        return at->second;
    }

  private:
    std::map<std::string, std::string> files_;  // by the palette's bytes
};

// One manifest line (and its comment) for the block, and its file.
void addBlock(TaskSetFolder& folder, std::string& manifest, FileNames& names,
              PaletteFiles& palettes, const ParsedBlock& b) {
    BlockFile f = blockFile(b);
    // The palette file takes its name before the picture does, so a picture block called "palette"
    // becomes palette-2.png when both are new.
    if (!f.palette.rgb.empty())
        f.options +=
            " " + quoteManifestField("palette=" + palettes.fileFor(f.palette, folder, names),
                                     FieldText::Path);
    FolderFile file;
    file.name = names.take(b.name, f.extension);
    if (!f.rawReason.empty()) {
        manifest += "# " + quoteManifestField(b.name) + ": kept as its unpacked bytes (" +
                    f.rawReason + ")\n";
        ++folder.rawBlocks;
    }
    manifest += std::string(entryKind(b.type)) + " " + quoteManifestField(b.name) + " " +
                quoteManifestField(file.name, FieldText::Path) + f.options +
                compressOption(b.mode) + "\n";
    file.bytes = std::move(f.bytes);
    file.isPicture = f.extension == ".png";
    file.image = std::move(f.image);
    folder.files.push_back(std::move(file));
}

}  // namespace

std::string fileHeaderDescription(std::span<const uint8_t> file, size_t offset) {
    const char* text = reinterpret_cast<const char*>(&file[offset + kDescriptionAt]);
    // The search stops one byte short of the header's end, so a text without a NUL cannot run into
    // the data behind it. The whole header must lie within file.
    std::string d(text, strnlen(text, kFileHeaderBytes - kDescriptionAt - 1));
    // For a text of spaces only, find_last_not_of gives npos, and npos + 1 is 0, so everything is
    // erased.
    d.erase(d.find_last_not_of(' ') + 1);
    return d;
}

TaskSetFolder taskSetFolder(std::span<const uint8_t> container, std::string_view source) {
    const ParsedContainer parsed = parseContainer(container);
    if (!parsed.error.empty()) throw ContainerError(parsed.error);
    TaskSetFolder folder;
    // The manifest's place at the front is reserved now and filled at the end, because its text
    // grows with each block.
    folder.files.push_back({std::string(kManifestName), {}, false, {}});
    std::string manifest = "# Task set unpacked by zevdump from " +
                           quoteManifestField(source, FieldText::Path) +
                           "\n# Build it with: zevc -o OUT.zev FOLDER\n";
    const std::string description = fileHeaderDescription(container, 0);
    if (!description.empty()) manifest += "description " + quoteManifestField(description) + "\n";
    FileNames names;
    PaletteFiles palettes;
    // Starts at 1 because the first header has already given the description line.
    size_t nextHeader = 1;
    // Further FileHeaders stand between the blocks at their place in the file.
    const auto headersBefore = [&](size_t offset) {
        // nextHeader keeps its value between calls, so each header is written once. With headers
        // at 0, 500 and 900 and blocks at 300 and 700, the one at 500 goes before the second block
        // and the one at 900 after the loop.
        for (; nextHeader < parsed.fileHeaders.size() && parsed.fileHeaders[nextHeader] < offset;
             ++nextHeader) {
            const size_t at = parsed.fileHeaders[nextHeader];
            // A score is stored in the shape of a file header, so this decoding is tried first;
            // what is not a score is taken as a header with text.
            if (const auto score = decodeScoreHeader(container.subspan(at, kFileHeaderBytes))) {
                manifest += "score " + quoteManifestField(score->variable) + " " +
                            std::to_string(score->max) +
                            (score->pass ? " " + std::to_string(*score->pass) : "") + "\n";
                continue;
            }
            const std::string text =
                fileHeaderDescription(container, parsed.fileHeaders[nextHeader]);
            // A header without text still gets its line, or a rebuilt container would lack it.
            manifest += text.empty() ? "header\n" : "header " + quoteManifestField(text) + "\n";
        }
    };
    for (const ParsedBlock& b : parsed.blocks) {
        headersBefore(b.offset);
        addBlock(folder, manifest, names, palettes, b);
    }
    // No header starts at or behind the container's end, so this writes out all that are left
    // after the last block.
    headersBefore(container.size());
    folder.files.front().bytes.assign(manifest.begin(), manifest.end());
    return folder;
}

}  // namespace zev::authoring
