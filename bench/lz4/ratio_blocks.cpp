/*
 * Gathers the unpacked blocks for the ratio benchmark and gives each a type, a table name and a
 * summary group. benchBlocks drives the rest: containers come first, the scripts and synthetic
 * sets stand in when there is no container, and the artwork pictures are appended last in either
 * case. A container or path list that cannot be read ends the run with an exception, while a PNG
 * that fails to decode is only noted and passed over.
 */
#include "ratio_blocks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "authoring/container_writer.h"
#include "authoring/picture_builder.h"
#include "authoring/png_reader.h"
#include "authoring/script_compiler.h"
#include "bench_data.h"
#include "resample.h"

namespace zev::bench {
namespace {

// entry is used in both directions: artworkBlocks passes it on as the mode to build, and groupOf
// compares it with the first byte of picture data.
struct ScreenMode {
    uint8_t entry;
    uint32_t width, height;
    const char* group;
};

constexpr ScreenMode kScreenModes[] = {{0, 640, 350, "pictures 640x350x16"},
                                       {1, 640, 480, "pictures 640x480x16"},
                                       {2, 320, 200, "pictures 320x200x256"}};

// Any type other than 'C' and 'B' is treated as a picture. Empty data matches no mode and ends in
// the last group, since data[0] is read only after the empty check.
std::string groupOf(char type, const std::vector<uint8_t>& data) {
    if (type == 'C') return "scripts";
    if (type == 'B') return "maps";
    for (const ScreenMode& m : kScreenModes)
        if (!data.empty() && data[0] == m.entry) return m.group;
    return "pictures, other modes";
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // The empty braces make the end-of-stream iterator, so an empty file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::vector<RatioBlock> containerBlocks(const std::string& path) {
    const std::vector<uint8_t> file = readFile(path);
    const authoring::ParsedContainer parsed = authoring::parseContainer(file);
    if (!parsed.error.empty()) throw std::runtime_error(path + ": " + parsed.error);
    std::vector<RatioBlock> blocks;
    for (const authoring::ParsedBlock& b : parsed.blocks) {
        RatioBlock r;
        r.type = b.type;
        r.name = std::string(1, b.type) + " " + b.name;
        r.data = authoring::unpackBlock(b);
        // Must follow the unpacking, because groupOf looks at the first unpacked byte.
        r.group = groupOf(b.type, r.data);
        blocks.push_back(std::move(r));
    }
    return blocks;
}

std::vector<RatioBlock> exampleBlocks(const std::string& folder) {
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".bas") sources.push_back(entry.path());
    // Directory iteration has no set order; sorting keeps the table rows in the same order from
    // run to run.
    std::sort(sources.begin(), sources.end());
    std::vector<RatioBlock> blocks;
    for (const auto& path : sources) {
        const std::vector<uint8_t> text = readFile(path.string());
        RatioBlock r;
        // type is not set here because the default 'C' already fits.
        r.name = "C " + path.stem().string();
        r.group = "scripts";
        r.data = authoring::compileScript(std::string(text.begin(), text.end())).bytes;
        blocks.push_back(std::move(r));
    }
    return blocks;
}

std::vector<RatioBlock> syntheticBlocks() {
    std::vector<RatioBlock> blocks;
    // A non-const reference, because the bytes are moved out below; the set's data must not be
    // read after that.
    for (DataSet& set : dataSets()) {
        RatioBlock r;
        r.name = "synthetic " + set.name;
        // The type comes from the name's prefix alone. A set whose name matches no prefix becomes
        // 'C' and is marked as not well formed, so renaming a set can change how it is packed.
        const bool picture = set.name.starts_with("picture 6") || set.name.starts_with("picture 3");
        r.type = picture ? 'A' : set.name.starts_with("map") ? 'B' : 'C';
        r.wellFormed = r.type != 'C';
        r.data = std::move(set.bytes);
        r.group = "synthetic";
        blocks.push_back(std::move(r));
    }
    return blocks;
}

std::vector<RatioBlock> artworkBlocks(const std::vector<std::string>& pngPaths,
                                      std::vector<std::string>& skipped) {
    std::vector<RatioBlock> blocks;
    for (const std::string& path : pngPaths) {
        authoring::RgbImage image;
        try {
            image = authoring::readPng(path);
        } catch (const authoring::PngError&) {
            skipped.push_back(path);
            continue;
        }
        const std::filesystem::path p(path);
        // The parent folder keeps files of the same name apart: art/sky/dawn.png in entry 1
        // becomes "A sky/dawn.png e1".
        const std::string label = p.parent_path().filename().string() + "/" + p.filename().string();
        for (const ScreenMode& m : kScreenModes) {
            authoring::PictureOptions options;
            options.mode = m.entry;
            RatioBlock r;
            r.type = 'A';
            r.name = "A " + label + " e" + std::to_string(m.entry);
            r.group = m.group;
            r.data = authoring::buildPicture(fitImage(image, m.width, m.height), options);
            blocks.push_back(std::move(r));
        }
    }
    return blocks;
}

std::vector<RatioBlock> benchBlocks(std::vector<std::string> containers,
                                    const std::string& artworkList) {
    if (containers.empty() && std::filesystem::exists(ZEV_DEMO_CONTAINER))
        containers.push_back(ZEV_DEMO_CONTAINER);
    std::vector<RatioBlock> blocks;
    for (const std::string& path : containers) {
        auto more = containerBlocks(path);
        blocks.insert(blocks.end(), more.begin(), more.end());
    }
    // Still empty only if no container was given and the demo container does not exist.
    if (containers.empty()) {
        std::printf("No container %s yet: the example scripts and the synthetic sets instead.\n",
                    ZEV_DEMO_CONTAINER);
        blocks = exampleBlocks(ZEV_EXAMPLES_DIR);
        auto synthetic = syntheticBlocks();
        blocks.insert(blocks.end(), synthetic.begin(), synthetic.end());
    }
    std::vector<std::string> skipped;
    // The list is read even when containers were given, so it must exist: readPathList throws if
    // it cannot open it.
    auto pictures = artworkBlocks(readPathList(artworkList), skipped);
    for (const std::string& path : skipped)
        std::printf("Skipped (missing or unreadable): %s\n", path.c_str());
    blocks.insert(blocks.end(), pictures.begin(), pictures.end());
    return blocks;
}

std::vector<std::string> readPathList(const std::string& listFile) {
    std::ifstream lines(listFile);
    if (!lines) throw std::runtime_error("cannot read " + listFile);
    std::vector<std::string> paths;
    for (std::string line; std::getline(lines, line);) {
        // Cuts at the first '#' anywhere in the line, so a note may follow a path, but a path
        // cannot contain that character.
        line.erase(std::find(line.begin(), line.end(), '#'), line.end());
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        // For "  a.png " first is 2 and the last kept index is 6, giving length 5. The '\r' in the
        // set handles lists with CRLF line ends.
        paths.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    return paths;
}

}  // namespace zev::bench
