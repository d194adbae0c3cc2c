// Compression ratio of the chunk encoder against LZ4 HC at its highest level
// (LZ4HC_CLEVEL_MAX) on the same unpacked blocks, then (with --speed) speed benchmarks.
//
//   bench_lz4 [CONTAINER.zev...] [--artwork=LIST] [--smallest] [--speed] [--benchmark_...]
//
// Blocks: every block of the containers given; without any, those of the demo lesson the
// build makes, or, while there is none, the example scripts and the synthetic data sets.
// Pictures: each PNG file of the artwork list, fitted to the screens of entries 0, 1 and 2.
// "ours" is the block's data as the container writer packs it by default (--smallest: with
// the chunk-boundary search); "bound" is the smallest any chunk stream can be
// (packedSizeLowerBound), "bnd/ch" the smallest any stream restarting where ours restarts can
// be. Built only when liblz4 is found.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/container_writer.h"
#include "bench_data.h"
#include "ratio_blocks.h"

namespace {

using namespace zev;
using Bytes = std::vector<uint8_t>;

size_t lz4hc(const uint8_t* data, size_t n) {
    std::vector<char> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(n))));
    return static_cast<size_t>(LZ4_compress_HC(reinterpret_cast<const char*>(data), out.data(),
                                               static_cast<int>(n), static_cast<int>(out.size()),
                                               LZ4HC_CLEVEL_MAX));
}

struct Sizes {
    size_t unpacked = 0, ours = 0, lz4 = 0, lz4PerChunk = 0, bound = 0, boundPerChunk = 0;
    size_t tokens = 0, chunks = 0;  // of ours (each token is a step of the decoder)
    double seconds = 0;
    void add(const Sizes& s) {
        unpacked += s.unpacked, ours += s.ours, lz4 += s.lz4, lz4PerChunk += s.lz4PerChunk;
        bound += s.bound, boundPerChunk += s.boundPerChunk, seconds += s.seconds;
        tokens += s.tokens, chunks += s.chunks;
    }
};

// The block's packed data as the writer stores it by default, and the time it took.
Bytes packedByWriter(const bench::RatioBlock& block, authoring::PackEffort effort,
                     double& seconds) {
    authoring::ContainerWriter writer;
    authoring::BlockOptions options;
    options.checkContent = block.wellFormed;
    options.effort = effort;
    const size_t before = writer.bytes().size() + authoring::kBlockHeaderBytes;
    const auto t0 = std::chrono::steady_clock::now();
    writer.addBlock(block.type, "block", block.data, options);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {writer.bytes().begin() + static_cast<long>(before), writer.bytes().end()};
}

// The sizes of a coding that restarts where our chunks restart: a 2-byte word and the
// chunk's own coding for each chunk, then 2 bytes for the end.
template <class ChunkSize>
size_t perChunk(const Bytes& data, const Bytes& ours, ChunkSize size) {
    size_t total = 2, pos = 0;
    for (const uint32_t len : authoring::unpackStream(ours).chunkLengths) {
        total += 2 + size(std::span<const uint8_t>(data.data() + pos, len));
        pos += len;
    }
    return total;
}

Sizes measure(const bench::RatioBlock& block, authoring::PackEffort effort) {
    Sizes s;
    s.unpacked = block.data.size();
    const Bytes ours = packedByWriter(block, effort, s.seconds);
    s.ours = ours.size();
    const authoring::TokenStats t = authoring::analyzeStream(ours);
    s.tokens = t.shortLiterals + t.longLiterals + t.shortCopies + t.longCopies;
    s.chunks = t.storedChunks + t.codedChunks;
    s.lz4 = lz4hc(block.data.data(), block.data.size());
    // LZ4 HC of each chunk alone; and the bound of each chunk: its tokens (the bound's 2 bytes
    // of end marker stand for the chunk word), or its bytes as a stored chunk.
    s.lz4PerChunk = perChunk(block.data, ours,
                             [](std::span<const uint8_t> c) { return lz4hc(c.data(), c.size()); });
    s.boundPerChunk = perChunk(block.data, ours, [](std::span<const uint8_t> c) {
        return std::min<size_t>(authoring::packedSizeLowerBound(c) - 2, c.size());
    });
    s.bound = authoring::packedSizeLowerBound(block.data);
    return s;
}

void printRow(const std::string& name, const Sizes& s) {
    const auto ratio = [](size_t a, size_t b) { return b ? static_cast<double>(a) / b : 0.0; };
    std::printf("%-40s %8zu %8zu %8zu %6.3f %6.3f %8zu %6.3f %8zu %6.3f %8zu %6.3f %6.0f %7.0f\n",
                name.c_str(), s.unpacked, s.ours, s.lz4, ratio(s.ours, s.unpacked),
                ratio(s.ours, s.lz4), s.bound, ratio(s.bound, s.lz4), s.lz4PerChunk,
                ratio(s.ours, s.lz4PerChunk), s.boundPerChunk, ratio(s.ours, s.boundPerChunk),
                ratio(s.tokens, s.chunks), s.seconds * 1000);
}

void printRatioTable(const std::vector<bench::RatioBlock>& blocks, authoring::PackEffort effort) {
    std::printf(
        "\nPacked sizes in bytes. ours = the container writer's packing (%s);\n"
        "LZ4 HC = LZ4_compress_HC level %d over the whole unpacked block;\n"
        "bound = no chunk stream of the block can be smaller;\n"
        "LZ4/ch = LZ4 HC restarted where ours restarts (each chunk alone, + 2 bytes);\n"
        "bnd/ch = no chunk stream restarting where ours restarts can be smaller;\n"
        "tok/ch = tokens per chunk of ours.\n",
        effort == authoring::PackEffort::Smallest ? "--smallest: boundaries searched"
                                                  : "default: chunks as long as allowed",
        LZ4HC_CLEVEL_MAX);
    std::printf("%-40s %8s %8s %8s %6s %6s %8s %6s %8s %6s %8s %6s %6s %7s\n", "block", "unpacked",
                "ours", "LZ4 HC", "ratio", "/LZ4", "bound", "/LZ4", "LZ4/ch", "/ch", "bnd/ch",
                "/bnd", "tok/ch", "ms");
    std::map<std::string, Sizes> groups;
    for (const bench::RatioBlock& block : blocks) {
        const Sizes s = measure(block, effort);
        printRow(block.name, s);
        groups[block.group].add(s);
    }
    std::printf("\n%-40s\n", "totals by class");
    Sizes all;
    for (const auto& [group, s] : groups) {
        printRow(group, s);
        all.add(s);
    }
    printRow("all", all);
    std::printf(
        "(ratio = ours / unpacked; /LZ4 and /ch below 1.000: smaller than LZ4 HC; /bnd = ours /\n"
        "bnd/ch)\n\n");
    std::fflush(stdout);
}

void BM_Lz4HcCompress(benchmark::State& state) {
    const auto sets = bench::dataSets();
    const auto& set = sets[static_cast<size_t>(state.range(0))];
    size_t size = 0;
    for (auto _ : state) {
        size = lz4hc(set.bytes.data(), set.bytes.size());
        benchmark::DoNotOptimize(size);
    }
    state.SetLabel(set.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * set.bytes.size());
    state.counters["ratio"] = static_cast<double>(size) / set.bytes.size();
}
BENCHMARK(BM_Lz4HcCompress)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_Lz4Decompress(benchmark::State& state) {
    const Bytes data = bench::pictureChunkData();
    std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
    const int n = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()), packed.data(),
                                  static_cast<int>(data.size()), static_cast<int>(packed.size()),
                                  LZ4HC_CLEVEL_MAX);
    Bytes out(data.size());
    for (auto _ : state) {
        const int r = LZ4_decompress_safe(packed.data(), reinterpret_cast<char*>(out.data()), n,
                                          static_cast<int>(out.size()));
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetLabel("picture chunk 32767, for comparison with BM_DecodeChunk/0");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}
BENCHMARK(BM_Lz4Decompress);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> containers;
    std::string artworkList = ZEV_ARTWORK_LIST;
    bool speed = false;
    authoring::PackEffort effort = authoring::PackEffort::Quick;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--speed") {
            speed = true;
        } else if (arg == "--smallest") {
            effort = authoring::PackEffort::Smallest;
        } else if (arg.starts_with("--artwork=")) {
            artworkList = arg.substr(10);
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "bench_lz4: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            containers.push_back(arg);
        }
    }
    try {
        printRatioTable(bench::benchBlocks(containers, artworkList), effort);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_lz4: %s\n", e.what());
        return 1;
    }
    if (speed) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
