// The blocks the ratio benchmark measures, unpacked: every block of a container, the
// example scripts and the synthetic sets, and pictures in each of the three picture modes
// made from PNG artwork.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zev::bench {

struct RatioBlock {
    std::string name;        // for the table
    std::string group;       // the class the summary adds up
    char type = 'C';         // 'A', 'B' or 'C'
    bool wellFormed = true;  // a block the writer accepts as its type; else packed unchecked
    std::vector<uint8_t> data;
};

// Every block of the container file. Throws std::runtime_error when it cannot be read.
std::vector<RatioBlock> containerBlocks(const std::string& path);
// Every *.bas file below the folder, compiled to a script block.
std::vector<RatioBlock> exampleBlocks(const std::string& folder);
// The synthetic data sets of the chunk benchmarks.
std::vector<RatioBlock> syntheticBlocks();
// Pictures of entries 0, 1 and 2 from each PNG file, fitted to the mode's screen. Files that
// are missing or unreadable are left out and named in `skipped`.
std::vector<RatioBlock> artworkBlocks(const std::vector<std::string>& pngPaths,
                                      std::vector<std::string>& skipped);
// The blocks of the containers (none given: the demo lesson the build makes, or while there
// is none the example scripts and the synthetic sets), then the pictures of the artwork
// list; the files skipped are named on stdout.
std::vector<RatioBlock> benchBlocks(std::vector<std::string> containers,
                                    const std::string& artworkList);
// The paths listed in a text file, one a line; blank lines and lines from '#' are left out.
std::vector<std::string> readPathList(const std::string& listFile);

}  // namespace zev::bench
