// Unpacking speed of decodeChunk beside LZ4_decompress_safe on the same data, in one process:
// every block of the demo lesson (or the containers given) and the artwork pictures, packed
// by the container writer, and the same bytes packed by LZ4 HC (level max) restarted where
// our chunks restart. Both decoders take turns over the whole set; the best of the rounds
// is compared (output megabytes per second, ratio ours / LZ4: above 1 is faster).
//
//   bench_decode [CONTAINER.zev...] [--artwork=LIST] [--rounds=N] [--group=NAME]
//
// --group keeps one group of blocks ("scripts", "maps", ...), for instance for a profile.
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/container_writer.h"
#include "format/chunk.h"
#include "ratio_blocks.h"

namespace {

using namespace zev;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// One block both ways: our chunk stream, and LZ4 HC's frames of the same chunks.
struct Packed {
    std::string group;
    size_t unpacked = 0;
    Bytes ours;
    std::vector<std::vector<char>> lz4;  // one per chunk
    std::vector<int> lz4Lengths;         // unpacked length of each
};

Packed pack(const bench::RatioBlock& block) {
    authoring::ContainerWriter writer;
    authoring::BlockOptions options;
    options.checkContent = block.wellFormed;
    const size_t before = writer.bytes().size() + authoring::kBlockHeaderBytes;
    writer.addBlock(block.type, "block", block.data, options);
    Packed p;
    p.group = block.group;
    p.unpacked = block.data.size();
    p.ours.assign(writer.bytes().begin() + static_cast<long>(before), writer.bytes().end());
    size_t pos = 0;
    for (const uint32_t len : authoring::unpackStream(p.ours).chunkLengths) {
        std::vector<char> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(len))));
        const int n =
            LZ4_compress_HC(reinterpret_cast<const char*>(block.data.data() + pos), out.data(),
                            static_cast<int>(len), static_cast<int>(out.size()), LZ4HC_CLEVEL_MAX);
        out.resize(static_cast<size_t>(n));
        p.lz4.push_back(std::move(out));
        p.lz4Lengths.push_back(static_cast<int>(len));
        pos += len;
    }
    return p;
}

// Each decoder in a function of its own, which a profile tells apart (callgrind
// --toggle-collect='*decodeOurs*' and '*decodeLz4*').
//
// Unpacks the whole stream chunk after chunk into out, as the loaders do.
[[gnu::noinline]] void decodeOurs(const Packed& p, Bytes& out) {
    size_t in = 0, produced = 0;
    while (produced < p.unpacked) {
        const ChunkResult r = decodeChunk(p.ours.data() + in, p.ours.size() - in,
                                          out.data() + produced, out.size() - produced);
        if (r.status != ChunkStatus::Ok || r.length == 0)
            throw std::runtime_error("decodeChunk failed");
        in += r.consumed;
        produced += r.length;
    }
}

[[gnu::noinline]] void decodeLz4(const Packed& p, Bytes& out) {
    size_t produced = 0;
    for (size_t i = 0; i < p.lz4.size(); ++i) {
        const int r =
            LZ4_decompress_safe(p.lz4[i].data(), reinterpret_cast<char*>(out.data() + produced),
                                static_cast<int>(p.lz4[i].size()), p.lz4Lengths[i]);
        if (r != p.lz4Lengths[i]) throw std::runtime_error("LZ4_decompress_safe failed");
        produced += static_cast<size_t>(r);
    }
}

template <typename Decode>
double secondsFor(const std::vector<const Packed*>& set, Bytes& out, int repeats, Decode decode) {
    const auto t0 = Clock::now();
    for (int k = 0; k < repeats; ++k)
        for (const Packed* p : set) decode(*p, out);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void compare(const std::string& name, const std::vector<const Packed*>& set, int rounds) {
    size_t bytes = 0, largest = 0;
    for (const Packed* p : set) bytes += p->unpacked, largest = std::max(largest, p->unpacked);
    Bytes out(largest);
    // Enough repeats for a round of about 50 ms of each.
    const int repeats =
        static_cast<int>(std::max<size_t>(1, 100'000'000 / std::max<size_t>(bytes, 1)));
    double ours = 1e30, lz4 = 1e30;
    for (int r = 0; r < rounds; ++r) {
        ours = std::min(ours, secondsFor(set, out, repeats, decodeOurs));
        lz4 = std::min(lz4, secondsFor(set, out, repeats, decodeLz4));
    }
    const double mb = static_cast<double>(bytes) * repeats / 1e6;
    std::printf("%-28s %10zu %10.0f %10.0f %7.2f\n", name.c_str(), bytes, mb / ours, mb / lz4,
                lz4 / ours);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> containers;
    std::string artworkList = ZEV_ARTWORK_LIST;
    int rounds = 7;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--artwork=")) {
            artworkList = arg.substr(10);
        } else if (arg.starts_with("--group=")) {
            only = arg.substr(8);
        } else if (arg.starts_with("--rounds=")) {
            rounds = std::max(1, std::stoi(arg.substr(9)));
        } else if (arg == "--help" || arg.starts_with("-")) {
            std::fprintf(arg == "--help" ? stdout : stderr,
                         "Usage: bench_decode [CONTAINER.zev...] [--artwork=LIST] [--rounds=N] "
                         "[--group=NAME]\n");
            return arg == "--help" ? 0 : 2;
        } else {
            containers.push_back(arg);
        }
    }
    if (containers.empty()) containers.push_back(ZEV_DEMO_CONTAINER);
    try {
        std::vector<bench::RatioBlock> blocks;
        for (const std::string& path : containers) {
            auto more = bench::containerBlocks(path);
            blocks.insert(blocks.end(), more.begin(), more.end());
        }
        std::vector<std::string> skipped;
        auto pictures = bench::artworkBlocks(bench::readPathList(artworkList), skipped);
        for (auto& b : pictures) b.group = "artwork " + b.group;
        blocks.insert(blocks.end(), pictures.begin(), pictures.end());
        for (const std::string& path : skipped)
            std::printf("Skipped (missing or unreadable): %s\n", path.c_str());

        std::vector<Packed> packed;
        for (const bench::RatioBlock& b : blocks) packed.push_back(pack(b));
        std::map<std::string, std::vector<const Packed*>> groups;
        std::vector<const Packed*> all;
        for (const Packed& p : packed) {
            if (!only.empty() && p.group != only) continue;
            groups[p.group].push_back(&p);
            all.push_back(&p);
        }
        std::printf("Output MB/s, best of %d rounds; LZ4 HC restarted where our chunks restart.\n",
                    rounds);
        std::printf("%-28s %10s %10s %10s %7s\n", "blocks", "bytes", "decodeChunk", "LZ4",
                    "ours/LZ4");
        for (const auto& [group, set] : groups) compare(group, set, rounds);
        compare("all", all, rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_decode: %s\n", e.what());
        return 1;
    }
    return 0;
}
