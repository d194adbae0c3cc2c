// zevdump: lists the blocks of a task set container and takes them out: raw or unpacked, a
// script as source, a picture as PNG, a map as text, or the whole container as a task-set
// folder that zevc builds back.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/map_builder.h"
#include "authoring/picture_image.h"
#include "authoring/script_compiler.h"
#include "authoring/taskset_unpack.h"
#include "folder_output.h"
#include "platform/cp866.h"
#include "platform/files.h"
#include "platform/png.h"
#include "tool_support.h"

namespace {

using namespace zev;
using namespace zev::authoring;
using tools::UsageError;

// Reads a whole container into memory, then either lists it or carries out the single action the
// options name. The actions for one block share a path: parseContainer finds the blocks,
// chooseBlock resolves the reference, unpacked expands the data, and the result goes to a file or,
// for text, to stdout. Unpacking to a folder works from the raw file bytes instead. Most failures
// travel as exceptions to runTool, but the listing collects its problems and carries on, so run
// combines its result with the exit status afterwards.
constexpr const char* kUsage =
    "Usage: zevdump FILE.zev                          list the blocks\n"
    "       zevdump FILE.zev --extract=BLOCK [--type=T] [--raw] -o OUT\n"
    "                                                 the block's data, unpacked or as stored\n"
    "       zevdump FILE.zev --source=BLOCK [-o OUT.bas]  a script as UTF-8 source\n"
    "       zevdump FILE.zev --png=BLOCK -o OUT.png   a picture as the screen shows it\n"
    "       zevdump FILE.zev --map=BLOCK [-o OUT.txt] a map as text, one line a grid row\n"
    "       zevdump FILE.zev --unpack=DIR [--force]   the whole container as a task-set\n"
    "                                                 folder (taskset.txt) for zevc\n"
    "BLOCK is a block name, or #N for the N-th block of the listing (from 0) when names\n"
    "repeat. --source, --png and --map take the first block of their type with that name, as\n"
    "the player does; --extract takes any type, narrowed by --type=A|B|C.\n"
    "In a script's source, a literal or comment whose text cannot be found is written as\n"
    "\u27e6...\u27e7 and reported. --unpack writes a block as .bas, .png or .txt only when that "
    "builds\n"
    "back to the same bytes, as .bin otherwise; it refuses a folder that is not empty unless\n"
    "--force is given, and even then replaces only a task-set folder. Every output is\n"
    "written whole or not at all.\n"
    "Exit status: 0 done, 1 a damaged container or block, a missing block or an output that\n"
    "cannot be written (the listing still lists what it can), 2 bad usage.\n";

using Bytes = std::vector<uint8_t>;

// A container is a regular file the player can take: below 4 GiB.
Bytes readContainer(const std::string& path) {
    zev::File in;
    if (!in.openRegular(path)) throw std::runtime_error(path + ": cannot open the file");
    const int64_t length = in.length();
    if (length < 0)
        throw std::runtime_error(path + ": cannot read the file: " + in.lastErrorText());
    // The limit also keeps the read below in range: the longest file accepted is 4294967294 bytes,
    // and with the spare byte its buffer is 4294967295, the largest count a uint32_t holds.
    if (length >= int64_t{UINT32_MAX})
        throw std::runtime_error(path + ": longer than any container (4 GiB)");
    Bytes bytes(static_cast<size_t>(length) + 1);  // one more tells a file that grew
    const int64_t got = in.read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (got < 0) throw std::runtime_error(path + ": cannot read the file: " + in.lastErrorText());
    // For a file measured at 1000 bytes, 1001 are asked for. Getting 1001 means it grew and
    // getting 999 means it shrank, and either would give a mix of two states.
    if (got != length) throw std::runtime_error(path + ": changed while it was read");
    // Drops the spare byte, so callers see exactly the file's length.
    bytes.pop_back();
    return bytes;
}

// Keeps a type or mode byte visible and on one line whatever its value. A space counts as
// unprintable too, because it would look like an empty column: it becomes \x20, while 'A' stays A.
// The escape is four characters, the width of the listing's columns for it.
std::string byteShown(char c) {
    const auto b = static_cast<uint8_t>(c);
    if (b > 0x20 && b < 0x7F) return std::string(1, c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    return hex;
}

// The number has the same #N form that a BLOCK reference accepts, so it can be copied from a
// message into the next command.
std::string blockShown(size_t index, const ParsedBlock& b) {
    return "#" + std::to_string(index) + " " + quoteManifestField(b.name);
}

const char* typeWord(char type) {
    return type == 'A' ? "picture" : type == 'B' ? "map" : type == 'C' ? "script" : "block";
}

// ------------------------------------------------------------------ listing

size_t shownWidth(const std::string& utf8) {
    // Counts characters by skipping UTF-8 continuation bytes, whose top two bits are 10. The
    // Cyrillic letter stored as D0 96 counts once, for the D0.
    size_t n = 0;
    for (const char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return n;
}

// Replaces printf's own padding, which counts bytes and would leave Cyrillic names short of the
// column. Text that already fills the width still gets one space, so it cannot run into the next
// field.
std::string padRight(std::string s, size_t width) {
    const size_t w = shownWidth(s);
    return w < width ? s + std::string(width - w, ' ') : s + " ";
}

// The picture's header, or the reason the block cannot be unpacked as the player reads it.
std::string blockContents(const ParsedBlock& b, std::string& problem) {
    // Every block is unpacked, though only pictures have something to show, because that is how
    // damage is found. The exception becomes text in problem, which lets the listing go on with
    // the next block.
    try {
        const Bytes unpacked = unpackBlock(b);
        if (b.type != 'A') return "";
        return describePicture(readPictureHeader(unpacked));
    } catch (const std::exception& e) {
        problem = e.what();
        return "damaged";
    }
}

std::string headerLine(std::span<const uint8_t> file, size_t offset) {
    const std::string d = fileHeaderDescription(file, offset);
    return d.empty() ? "" : " " + quoteManifestField(d);
}

// Lists the container on stdout and its problems on stderr; false when it has any.
bool listContainer(const std::string& path, const Bytes& file) {
    const ParsedContainer c = parseContainer(file);
    std::vector<std::string> problems;
    std::printf("%s: %zu bytes, %zu blocks, %zu file headers\n", path.c_str(), file.size(),
                c.blocks.size(), c.fileHeaders.size());
    if (file.size() < 100) problems.push_back("shorter than 100 bytes; the player refuses it");
    std::printf("   #  offset type mode name                    unpacked    total  contents\n");
    // These two run through the whole listing: header is the next file header not yet printed, and
    // end is the offset just behind the last item printed.
    size_t header = 0, end = 0;
    // Merges the headers into the blocks by offset, relying on fileHeaders being in ascending
    // order. With headers at 0 and 500 and blocks at 100 and 600, the call for 100 prints the
    // first header and the call for 600 the second.
    const auto headersBefore = [&](size_t offset) {
        for (; header < c.fileHeaders.size() && c.fileHeaders[header] < offset; ++header) {
            std::printf("%12zu file header%s\n", c.fileHeaders[header],
                        headerLine(file, c.fileHeaders[header]).c_str());
            end = c.fileHeaders[header] + kFileHeaderBytes;
        }
    };
    for (size_t i = 0; i < c.blocks.size(); ++i) {
        const ParsedBlock& b = c.blocks[i];
        headersBefore(b.offset);
        std::string problem;
        const std::string contents = blockContents(b, problem);
        if (!problem.empty()) problems.push_back(blockShown(i, b) + ": " + problem);
        std::printf("%4zu %7zu %-4s %-4s %s%9u %8d%s\n", i, b.offset, byteShown(b.type).c_str(),
                    byteShown(b.mode).c_str(), padRight(quoteManifestField(b.name), 23).c_str(),
                    b.unpackedSize, b.totalSize, contents.empty() ? "" : ("  " + contents).c_str());
        end = b.offset + b.totalSize;
    }
    // Prints the headers behind the last block, or all of them when there are no blocks. It must
    // come before end is compared with the file size.
    headersBefore(file.size());
    // A walk that broke off is a problem and affects the result. Bytes left behind a regular end
    // are only a remark on stdout and do not.
    if (!c.error.empty())
        problems.push_back("the block walk stops: " + c.error);
    else if (end < file.size())
        std::printf(
            "the walk ends at the zero byte at offset %zu; %zu bytes after it are not read\n", end,
            file.size() - end);
    // Problems are held back until the table is finished, so they do not break up its rows when
    // both streams go to the same terminal.
    for (const std::string& p : problems)
        std::fprintf(stderr, "zevdump: %s: %s\n", path.c_str(), p.c_str());
    return problems.empty();
}

// ------------------------------------------------------------------ choosing a block

struct Chosen {
    // The pointer leads into the blocks of the ParsedContainer it was chosen from, so that
    // container must outlive this and its block list must not change. The index is kept for
    // messages, since names may repeat.
    size_t index;
    const ParsedBlock* block;
};

// Only '#' followed by nothing but digits is a position: "#12" gives 12, while "#", "#1a" and "12"
// give nothing and are then looked up as names.
std::optional<size_t> indexReference(const std::string& ref) {
    if (ref.size() < 2 || ref[0] != '#' ||
        ref.find_first_not_of("0123456789", 1) != std::string::npos)
        return std::nullopt;
    return std::stoul(ref.substr(1));
}

// The block a BLOCK reference names; type 0 takes any type, but then the name must not stand
// for blocks of different types.
Chosen chooseBlock(const std::string& path, const ParsedContainer& c, const std::string& ref,
                   char type) {
    // A position is tried before a name, so a block that is itself named "#3" can be chosen only
    // by its own number.
    if (const auto index = indexReference(ref)) {
        if (*index >= c.blocks.size())
            throw std::runtime_error(path + ": no block " + ref + " (the container has " +
                                     std::to_string(c.blocks.size()) + ")");
        const ParsedBlock& b = c.blocks[*index];
        // A position does not override the type an action needs: asking for the source of a
        // picture block fails here, before its data is unpacked as something else.
        if (type != 0 && b.type != type)
            throw std::runtime_error(path + ": block " + blockShown(*index, b) + " is a " +
                                     typeWord(b.type) + ", not a " + typeWord(type));
        return {*index, &b};
    }
    // The reference arrives as UTF-8 from the command line, while block names are compared in
    // CP866.
    const std::string name = utf8ToCp866Replacing(ref);
    std::optional<Chosen> found;
    // The search goes on after the first match to notice a clash. If #2 and #5 are scripts of the
    // same name, #2 is taken; if #5 is a map and no type was given, the name is ambiguous and
    // refused. With a type given, other types are skipped before they can clash.
    for (size_t i = 0; i < c.blocks.size(); ++i) {
        const ParsedBlock& b = c.blocks[i];
        if (b.name != name || (type != 0 && b.type != type)) continue;
        if (!found) {
            found = Chosen{i, &b};
        } else if (found->block->type != b.type) {
            throw UsageError(path + ": " + quoteManifestField(name) + " names blocks #" +
                             std::to_string(found->index) + " and #" + std::to_string(i) +
                             " of different types; give --type or #N");
        }
    }
    if (!found)
        throw std::runtime_error(path + ": no " + (type ? typeWord(type) : "block") + " named " +
                                 quoteManifestField(name));
    return *found;
}

// Returns 0 when the option is absent, which chooseBlock takes as any type.
char typeOption(const tools::Arguments& a) {
    const auto t = a.options.find("type");
    if (t == a.options.end()) return 0;
    if (t->second != "A" && t->second != "B" && t->second != "C")
        throw UsageError("--type is A (picture), B (map) or C (script)");
    return t->second[0];
}

// Adds the container's path to the unpacking error, which the caller could not otherwise tell from
// the message printed by runTool.
Bytes unpacked(const std::string& path, const Chosen& chosen) {
    try {
        return unpackBlock(*chosen.block);
    } catch (const ContainerError& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// ------------------------------------------------------------------ outputs

void writeOutput(const std::string& output, std::string_view text) {
    // An empty name can only mean that -o was not given, because parseArguments refuses an empty
    // one.
    if (output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    tools::writeWholeFile(output, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// With --raw the stored bytes are copied without being unpacked, so even a block whose packed data
// is damaged can be taken out.
void extract(const std::string& path, const ParsedContainer& c, const tools::Arguments& a) {
    if (a.output.empty()) throw UsageError("--extract needs -o OUT");
    const Chosen chosen = chooseBlock(path, c, a.options.at("extract"), typeOption(a));
    const Bytes data = a.flags.contains("raw")
                           ? Bytes(chosen.block->data.begin(), chosen.block->data.end())
                           : unpacked(path, chosen);
    tools::writeWholeFile(a.output, data);
}

void source(const std::string& path, const ParsedContainer& c, const tools::Arguments& a) {
    const Chosen chosen = chooseBlock(path, c, a.options.at("source"), 'C');
    const DecompiledScript d = decompileScript(unpacked(path, chosen));
    writeOutput(a.output, d.source);
    // Issues go to stderr, so they do not mix with a source printed on stdout. They leave the exit
    // status at 0, as the source has been written all the same.
    for (const DecompileIssue& issue : d.issues)
        std::fprintf(stderr, "zevdump: %s: %s: offset %zu: %s\n", path.c_str(),
                     blockShown(chosen.index, *chosen.block).c_str(), issue.offset,
                     issue.message.c_str());
}

void png(const std::string& path, const ParsedContainer& c, const tools::Arguments& a) {
    if (a.output.empty()) throw UsageError("--png needs -o OUT.png");
    const Chosen chosen = chooseBlock(path, c, a.options.at("png"), 'A');
    RgbImage image;
    // Only the picture's own errors are given the block's number and name here; a failure to
    // unpack already carries its message from unpacked and passes through.
    try {
        image = pictureImage(unpacked(path, chosen));
    } catch (const PictureError& e) {
        throw std::runtime_error(path + ": " + blockShown(chosen.index, *chosen.block) + ": " +
                                 e.what());
    }
    // A header can describe an empty picture without an error from pictureImage, so the size is
    // tested before the pixel pointer is handed to the PNG writer.
    if (image.width == 0 || image.height == 0)
        throw std::runtime_error(path + ": " + blockShown(chosen.index, *chosen.block) +
                                 ": the picture has no pixels");
    std::string error;
    if (!writePng(a.output, int(image.width), int(image.height), image.rgb.data(), error))
        throw std::runtime_error(error);
}

void map(const std::string& path, const ParsedContainer& c, const tools::Arguments& a) {
    const Chosen chosen = chooseBlock(path, c, a.options.at("map"), 'B');
    try {
        // The text is complete before writeOutput starts, so a damaged map produces no partial
        // output, even on stdout.
        writeOutput(a.output, mapText(unpacked(path, chosen)));
    } catch (const MapError& e) {
        throw std::runtime_error(path + ": " + blockShown(chosen.index, *chosen.block) + ": " +
                                 e.what());
    }
}

// The whole folder is prepared in memory first, so a container that cannot be read fails before
// anything is written to the target. Blocks kept as .bin are reported as a note and do not make
// the run fail.
void unpackFolder(const std::string& path, const Bytes& file, const tools::Arguments& a) {
    TaskSetFolder folder;
    try {
        folder = taskSetFolder(file, path);
    } catch (const ContainerError& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    tools::writeTaskSetFolder(a.options.at("unpack"), folder, a.flags.contains("force"));
    if (folder.rawBlocks)
        std::fprintf(stderr, "zevdump: %s: %zu blocks kept as .bin (see taskset.txt)\n",
                     path.c_str(), folder.rawBlocks);
}

int run(int argc, char** argv) {
    // Set by the lambda through its reference capture. The listing reports damage by returning
    // false rather than throwing, and runTool's status alone would not show it.
    bool clean = true;
    const int status = tools::runTool("zevdump", [&] {
        const tools::Arguments a = tools::parseArguments(
            argc, argv, {"extract", "source", "png", "map", "unpack", "type"}, {"raw", "force"});
        if (a.help) {
            std::fputs(kUsage, stdout);
            return;
        }
        if (a.operands.size() != 1) throw UsageError("give one container file");
        // Each option present adds 1, so --png with --map gives 2 and is refused, and 0 selects
        // the listing.
        int actions = 0;
        for (const char* name : {"extract", "source", "png", "map", "unpack"})
            actions += a.options.contains(name);
        if (actions > 1)
            throw UsageError("give one of --extract, --source, --png, --map, --unpack");
        // The modifiers are checked before the container is read, so a wrong combination gives
        // status 2 even when the file is missing.
        if (a.flags.contains("raw") && !a.options.contains("extract"))
            throw UsageError("--raw goes with --extract");
        if (a.flags.contains("force") && !a.options.contains("unpack"))
            throw UsageError("--force goes with --unpack");
        const std::string& path = a.operands[0];
        const Bytes file = readContainer(path);
        if (actions == 0) {
            if (!a.output.empty()) throw UsageError("-o goes with an action");
            clean = listContainer(path, file);
            return;
        }
        // Handled before the parse below, since it takes the whole file and not a chosen block.
        if (a.options.contains("unpack")) return unpackFolder(path, file, a);
        // An error that stopped the block walk is not raised here, so the blocks found before that
        // point can still be taken out.
        const ParsedContainer c = parseContainer(file);
        if (a.options.contains("extract")) return extract(path, c, a);
        if (a.options.contains("source")) return source(path, c, a);
        if (a.options.contains("png")) return png(path, c, a);
        // The only action left: exactly one was counted and the other four have returned, so the
        // lookup of "map" inside cannot fail.
        map(path, c, a);
    });
    // Problems in the listing turn success into status 1, while a failure already reported keeps
    // its own status, such as 2 for bad usage.
    return status == tools::kExitOk && !clean ? tools::kExitBadInput : status;
}

}  // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
