// Container loading in both modes: the block walk, every block found by type, and the data
// of each read and unpacked as the task loop reads a script. A file of odd length loads in
// debug mode. The mutator edits the headers' fields (container_mutator.h).
#include <vector>

#include "container/container.h"
#include "container_mutator.h"
#include "format/chunk.h"
#include "fuzz_player.h"

namespace {

using namespace zev;

// Reads every block the walk can find and unpacks its chunks until the stream ends.
void walkBlocks(Player& p) {
    static std::vector<uint8_t> out(kMaxChunkOutput);
    for (char type : {'A', 'B', 'C', 'D'}) {
        const uint8_t* block = findBlock(p, type, nullptr);
        if (!block) continue;
        findBlock(p, type, blockName(block));
        loadBlockData(p, block);
        while (decompressChunk(p, out.data(), static_cast<uint32_t>(out.size())) != 0) {
        }
    }
    findBlock(p, 'C', "no such block");
}

void loadAndWalk(std::span<const uint8_t> bytes, uint64_t memory) {
    fuzz::FuzzRig rig(memory);
    rig.p.debugMode = bytes.size() & 1;
    if (!rig.p.container.file.openBytes(bytes.data(), bytes.size())) return;
    fuzz::untilExit([&] {
        loadContainer(rig.p);
        walkBlocks(rig.p);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    loadAndWalk(bytes, uint64_t{1} << 30);  // whole file
    loadAndWalk(bytes, size + 262144);      // streaming: no more free than the file and 256 KiB
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
    return zev::fuzz::mutateContainer(data, size, maxSize, seed);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* a, size_t aSize, const uint8_t* b,
                                            size_t bSize, uint8_t* out, size_t maxOut,
                                            unsigned seed) {
    return zev::fuzz::crossOverContainers(a, aSize, b, bSize, out, maxOut, seed);
}
