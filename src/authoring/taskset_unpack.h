// A container taken apart into a task-set folder: the manifest taskset.txt and one file for
// each block, in its readable form (.bas source, .png picture, .txt map) where building that
// form back gives exactly the block's unpacked bytes, and as those bytes (.bin) otherwise. The
// file names come from the block names, made safe: only letters, digits, '-' and '_' are kept,
// so no name can reach outside the folder, and names that would clash get a number.
//
// Errors: a container the folder cannot hold (a damaged walk or block, a block type other than
// picture, map or script, a name without its NUL) throws ContainerError naming the block.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/manifest.h"
#include "authoring/png_reader.h"

namespace zev::authoring {

struct FolderFile {
    std::string name;            // inside the folder, no separators
    std::vector<uint8_t> bytes;  // the file, unless it is a picture
    bool isPicture = false;      // written as a PNG of image
    RgbImage image;
};

struct TaskSetFolder {
    std::vector<FolderFile> files;  // the manifest first, then the blocks in container order
    size_t rawBlocks = 0;           // blocks kept as .bin
};

// source: how the manifest's first comment names the container.
TaskSetFolder taskSetFolder(std::span<const uint8_t> container, std::string_view source);

// The description of the FileHeader at the offset (CP866): up to its NUL, trailing spaces left
// out.
std::string fileHeaderDescription(std::span<const uint8_t> file, size_t offset);

}  // namespace zev::authoring
