// A structure-aware mutator for containers: it finds the file headers, block headers and the
// chunk words of a file as the loader walks them, and edits one field at a time to a value
// at a limit the loader checks (sizes at 0, 31, 32, 33, at the streaming data area's 60000,
// at 2^15, 2^16, 2^31 and 2^32, just past the file's end; 63, 64 and 65 blocks), or grows,
// copies, drops or splices whole blocks with their sizes kept right. A random byte edit
// almost never makes a consistent header with one field at such a limit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "container/container.h"
#include "core/player.h"
#include "format/chunk_format.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace zev::fuzz {

// Where the fields are, as the whole-file walk finds them; the walk stops at the first
// block whose total size does not fit (that block is listed, so its size can be mended).
struct ContainerLayout {
    std::vector<size_t> fileHeaders;
    std::vector<size_t> blocks;      // block header offsets
    std::vector<size_t> chunkWords;  // the first chunk of each block, and behind stored chunks
};

inline uint32_t readLe32(const uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (uint32_t{at[3]} << 24);
}
inline void writeLe32(uint8_t* at, uint32_t v) {
    for (int k = 0; k < 4; ++k) at[k] = static_cast<uint8_t>(v >> (8 * k));
}

inline ContainerLayout scanLayout(const std::vector<uint8_t>& f) {
    ContainerLayout l;
    size_t pos = 0;
    while (pos < f.size()) {
        if (f[pos] == 'Z') {
            if (f.size() - pos < kFileHeaderSize) break;
            l.fileHeaders.push_back(pos);
            pos += kFileHeaderSize;
            continue;
        }
        if (f.size() - pos < kBlockHeaderSize) break;
        l.blocks.push_back(pos);
        const uint32_t total = readLe32(&f[pos + 28]);
        if (total < kBlockHeaderSize || total > f.size() - pos) break;
        for (size_t at = pos + kBlockHeaderSize; at + 2 <= pos + total;) {
            l.chunkWords.push_back(at);
            const uint32_t word = readChunkWord(&f[at]);
            if (!isStoredChunk(word)) break;  // a coded chunk: where it ends takes a decode
            at += kChunkWordBytes + chunkLength(word);
        }
        pos += total;
    }
    return l;
}

class ContainerMutator {
  public:
    ContainerMutator(std::vector<uint8_t>& file, size_t maxSize, unsigned seed)
        : f_(file), maxSize_(maxSize), rng_(seed), layout_(scanLayout(file)) {}

    // One structural edit; false when none applied (the caller then mutates bytes).
    bool mutate() {
        switch (below(10)) {
            case 0:
            case 1:
                return setTotal();
            case 2:
                return setUnpacked();
            case 3:
                return setTypeOrMode();
            case 4:
                return setName();
            case 5:
                return setChunkWord();
            case 6:
                return copyBlocks();
            case 7:
                return resizeBlock();
            case 8:
                return mutateBlockData();
            default:
                return editFileHeaders();
        }
    }

    // Splices a block of the other file in behind one of this file's blocks.
    bool crossOver(const std::vector<uint8_t>& other) {
        const ContainerLayout theirs = scanLayout(other);
        if (theirs.blocks.empty()) return false;
        const size_t from = pick(theirs.blocks);
        const uint32_t total = readLe32(&other[from + 28]);
        if (total < kBlockHeaderSize || total > other.size() - from) return false;
        return insertAt(boundary(), {other.data() + from, total});
    }

  private:
    size_t below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }
    template <typename T>
    T pick(const std::vector<T>& v) {
        return v[below(v.size())];
    }

    // A block boundary: the end of a block, the start of the first, or the end of the file.
    size_t boundary() {
        if (layout_.blocks.empty() || below(4) == 0) return f_.size();
        const size_t at = pick(layout_.blocks);
        const uint32_t total = readLe32(&f_[at + 28]);
        if (below(2) || total < kBlockHeaderSize || total > f_.size() - at) return at;
        return at + total;
    }

    bool insertAt(size_t at, std::basic_string_view<uint8_t> bytes) {
        if (f_.size() + bytes.size() > maxSize_) return false;
        f_.insert(f_.begin() + static_cast<ptrdiff_t>(at), bytes.begin(), bytes.end());
        return true;
    }

    // The sizes the loader compares a block's total size (header included) with.
    uint32_t interestingTotal(size_t block) {
        const uint32_t rest = static_cast<uint32_t>(f_.size() - block);
        const uint32_t now = readLe32(&f_[block + 28]);
        const uint32_t values[] = {0,
                                   1,
                                   31,
                                   32,
                                   33,
                                   kBlockDataAreaSize - 1,
                                   kBlockDataAreaSize,
                                   kBlockDataAreaSize + 1,
                                   kBlockDataAreaSize + kBlockHeaderSize,
                                   kBlockDataAreaSize + kBlockHeaderSize + 1,
                                   kStreamingBufferSize,
                                   1u << 15,
                                   (1u << 15) + 32,
                                   1u << 16,
                                   0x7FFFFFFF,
                                   0x80000000u + static_cast<uint32_t>(below(33)),
                                   0xFFFFFFE0,
                                   0xFFFFFFFF,
                                   rest,
                                   rest + 1,
                                   rest + static_cast<uint32_t>(below(64)),
                                   rest - 1,
                                   now + 1,
                                   now - 1};
        return values[below(std::size(values))];
    }

    uint32_t interestingUnpacked(size_t block) {
        const uint32_t now = readLe32(&f_[block + 24]);
        const uint32_t values[] = {
            0,     1,     kGridCells, kGridBytes, 32767,      32768,   65534,   65535,   65536,
            64000, 64001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, now + 1, now - 1, now * 2, now / 2};
        return values[below(std::size(values))];
    }

    bool setTotal() {
        if (layout_.blocks.empty()) return false;
        const size_t at = pick(layout_.blocks);
        writeLe32(&f_[at + 28], interestingTotal(at));
        return true;
    }

    bool setUnpacked() {
        if (layout_.blocks.empty()) return false;
        const size_t at = pick(layout_.blocks);
        writeLe32(&f_[at + 24], interestingUnpacked(at));
        return true;
    }

    bool setTypeOrMode() {
        if (layout_.blocks.empty()) return false;
        const size_t at = pick(layout_.blocks);
        static constexpr uint8_t kTypes[] = {'A', 'B', 'C', 'D', 'Z', 0, 'a', 0xFF};
        static constexpr uint8_t kModes[] = {'0', '1', '2', 'Z', 0, 0x80};
        if (below(2))
            f_[at + 1] = kTypes[below(std::size(kTypes))];
        else
            f_[at] = kModes[below(std::size(kModes))];
        return true;
    }

    bool setName() {
        if (layout_.blocks.empty()) return false;
        uint8_t* name = &f_[pick(layout_.blocks) + 2];
        static constexpr std::string_view kNames[] = {"main", "m", "p",
                                                      "next", "",  "no such block"};
        switch (below(3)) {
            case 0: {  // another block's name: two blocks of one name
                std::memmove(name, &f_[pick(layout_.blocks) + 2], kNameField);
                break;
            }
            case 1: {  // a name that fills the field, without its 0
                std::memset(name, 'n', kNameField);
                break;
            }
            default: {
                const std::string_view n = kNames[below(std::size(kNames))];
                std::memset(name, 0, kNameField);
                std::memcpy(name, n.data(), n.size());
            }
        }
        return true;
    }

    bool setChunkWord() {
        if (layout_.chunkWords.empty()) return false;
        const size_t at = pick(layout_.chunkWords);
        const uint32_t now = readChunkWord(&f_[at]);
        const uint32_t left = static_cast<uint32_t>(f_.size() - at - kChunkWordBytes);
        constexpr uint32_t kStored = kStoredChunkFlag;
        const uint32_t values[] = {kEndMarkerWord,
                                   1,
                                   kMaxChunkOutput,
                                   kStored,
                                   kStored | 1,
                                   kStored | kMaxChunkOutput,
                                   now + 1,
                                   now - 1,
                                   now ^ kStored,
                                   kStored | std::min(left, kMaxChunkOutput),
                                   kStored | std::min(left + 1, kMaxChunkOutput)};
        const uint32_t v = values[below(std::size(values))] & 0xFFFF;
        f_[at] = static_cast<uint8_t>(v);
        f_[at + 1] = static_cast<uint8_t>(v >> 8);
        return true;
    }

    // Copies of a small block until the file holds 63, 64 or 65 (the streaming directory's
    // limit is 64), or one copy.
    bool copyBlocks() {
        if (layout_.blocks.empty()) return false;
        size_t from = pick(layout_.blocks);
        for (size_t at : layout_.blocks) {
            const uint32_t t = readLe32(&f_[at + 28]);
            if (t >= kBlockHeaderSize && t <= f_.size() - at && t < readLe32(&f_[from + 28]))
                from = at;
        }
        const uint32_t total = readLe32(&f_[from + 28]);
        if (total < kBlockHeaderSize || total > f_.size() - from) return false;
        const size_t have = layout_.blocks.size();
        const size_t target = below(2) ? 63 + below(3) : have + 1;
        if (target <= have) return false;
        const std::vector<uint8_t> block(f_.begin() + static_cast<ptrdiff_t>(from),
                                         f_.begin() + static_cast<ptrdiff_t>(from + total));
        const size_t at = from + total;
        if (f_.size() + (target - have) * total > maxSize_) return false;
        for (size_t k = have; k < target; ++k)
            f_.insert(f_.begin() + static_cast<ptrdiff_t>(at), block.begin(), block.end());
        return true;
    }

    // A block's data made longer or shorter, its total size following: data that fills the
    // streaming data area exactly or by one byte more, or nothing.
    bool resizeBlock() {
        if (layout_.blocks.empty()) return false;
        const size_t at = pick(layout_.blocks);
        const uint32_t total = readLe32(&f_[at + 28]);
        if (total < kBlockHeaderSize || total > f_.size() - at) return false;
        const uint32_t sizes[] = {kBlockHeaderSize,
                                  kBlockHeaderSize + 1,
                                  kBlockDataAreaSize,
                                  kBlockDataAreaSize + 1,
                                  kBlockDataAreaSize + kBlockHeaderSize,
                                  kBlockDataAreaSize + kBlockHeaderSize + 1,
                                  total * 2};
        const uint32_t want = sizes[below(std::size(sizes))];
        const auto end = f_.begin() + static_cast<ptrdiff_t>(at + total);
        if (want < total) {
            f_.erase(end - (total - want), end);
        } else {
            if (f_.size() + (want - total) > maxSize_) return false;
            f_.insert(end, want - total, static_cast<uint8_t>(below(2) ? 0 : below(256)));
        }
        writeLe32(&f_[at + 28], want);
        return true;
    }

    // The bytes of one block's data mutated as libFuzzer mutates, its total size following.
    bool mutateBlockData() {
        if (layout_.blocks.empty()) return false;
        const size_t at = pick(layout_.blocks);
        const uint32_t total = readLe32(&f_[at + 28]);
        if (total <= kBlockHeaderSize || total > f_.size() - at || maxSize_ < f_.size())
            return false;
        const size_t data = at + kBlockHeaderSize, length = total - kBlockHeaderSize;
        std::vector<uint8_t> body(f_.begin() + static_cast<ptrdiff_t>(data),
                                  f_.begin() + static_cast<ptrdiff_t>(data + length));
        body.resize(length + (maxSize_ - f_.size()) + 1);
        body.resize(LLVMFuzzerMutate(body.data(), length, body.size() - 1));
        f_.erase(f_.begin() + static_cast<ptrdiff_t>(data),
                 f_.begin() + static_cast<ptrdiff_t>(data + length));
        f_.insert(f_.begin() + static_cast<ptrdiff_t>(data), body.begin(), body.end());
        writeLe32(&f_[at + 28], static_cast<uint32_t>(kBlockHeaderSize + body.size()));
        return true;
    }

    // A second file header between blocks, a damaged one, or the file cut at a header.
    bool editFileHeaders() {
        switch (below(3)) {
            case 0: {
                uint8_t header[kFileHeaderSize] = {'Z', 'E', 'V', '1', ':'};
                return insertAt(boundary(), {header, sizeof header});
            }
            case 1: {
                if (layout_.fileHeaders.empty()) return false;
                f_[pick(layout_.fileHeaders) + below(kFileHeaderSize)] =
                    static_cast<uint8_t>(below(256));
                return true;
            }
            default: {
                const size_t cut = boundary();
                static constexpr int kAround[] = {-33, -32, -31, -1, 1, 31, 32, 33};
                const ptrdiff_t at =
                    static_cast<ptrdiff_t>(cut) + kAround[below(std::size(kAround))];
                if (at < 0 || static_cast<size_t>(at) >= f_.size()) return false;
                f_.resize(static_cast<size_t>(at));
                return true;
            }
        }
    }

    std::vector<uint8_t>& f_;
    size_t maxSize_;
    std::minstd_rand rng_;
    ContainerLayout layout_;
};

// LLVMFuzzerCustomMutator for containers: mostly a structural edit, else libFuzzer's own.
inline size_t mutateContainer(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::vector<uint8_t> file(data, data + size);
    ContainerMutator m(file, maxSize, seed);
    if (seed % 4 == 0 || !m.mutate() || file.size() > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, file.data(), file.size());
    return file.size();
}

inline size_t crossOverContainers(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize,
                                  uint8_t* out, size_t maxOut, unsigned seed) {
    std::vector<uint8_t> file(a, a + aSize);
    ContainerMutator m(file, maxOut, seed);
    if (!m.crossOver(std::vector<uint8_t>(b, b + bSize)) || file.size() > maxOut) {
        const size_t n = std::min(aSize, maxOut);
        std::memcpy(out, a, n);
        return n;
    }
    std::memcpy(out, file.data(), file.size());
    return file.size();
}

}  // namespace zev::fuzz
