// The open container: its file, whether it streams, and the areas the blocks are read into.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace zev {

inline constexpr uint32_t kFileHeaderSize = 80;
inline constexpr uint32_t kBlockHeaderSize = 32;
inline constexpr uint32_t kDirectoryEntrySize = 40;
inline constexpr int kMaxStreamingBlocks = 64;
inline constexpr uint32_t kBlockDataAreaSize = 60000;
inline constexpr uint32_t kStreamingBufferSize = 62560;

struct ContainerState {
    File file;  // open until a whole-file load completes, or until exit
    bool streamingMode = false;
    uint8_t* area = nullptr;               // whole file + 0, or directory + 0 + BlockDataArea
    uint32_t areaSize = 0;                 // bytes of the block area that hold loaded data
    uint8_t* dataArea = nullptr;           // streaming mode: the BlockDataArea
    const uint8_t* chunkSource = nullptr;  // read position in the current block's data
    const uint8_t* chunkEnd = nullptr;     // end of that block's loaded data
};

}  // namespace zev
