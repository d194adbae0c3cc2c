// Compression ratio of the chunk encoder against LZ4 HC at its highest level
// (LZ4HC_CLEVEL_MAX) on the same data, then speed benchmarks of both.
//
// Built only when liblz4 is found (bench/CMakeLists.txt). Extra input files can be given
// in the environment variable ZEV_BENCH_FILES (colon-separated paths).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "bench_data.h"

namespace {

using namespace zev;
using Bytes = std::vector<uint8_t>;

size_t lz4hc(const uint8_t* data, size_t n) {
    std::vector<char> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(n))));
    return static_cast<size_t>(LZ4_compress_HC(reinterpret_cast<const char*>(data), out.data(),
                                               static_cast<int>(n), static_cast<int>(out.size()),
                                               LZ4HC_CLEVEL_MAX));
}

std::vector<bench::DataSet> allSets() {
    auto sets = bench::dataSets();
    std::vector<std::string> files;
    if (const char* env = std::getenv("ZEV_BENCH_FILES")) {
        std::string list = env;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t colon = list.find(':', start);
            const std::string path = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!path.empty()) files.push_back(path);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        Bytes d((std::istreambuf_iterator<char>(in)), {});
        sets.push_back({path, d});
    }
    return sets;
}

void printRatioTable() {
    std::printf("\nCompression: packed bytes (ratio = packed / input; smaller is better)\n");
    std::printf("  zev       = packStream, default options (optimal parse, chunk boundaries searched on a 1024-byte grid)\n");
    std::printf("  zev pic   = packStream with chunks <= pictureChunkLimit(320) = 8897, grid 279 (as the writer packs pictures)\n");
    std::printf("  lz4hc     = LZ4_compress_HC level %d, one raw block over the whole input (64 KiB window)\n", LZ4HC_CLEVEL_MAX);
    std::printf("  lz4hc/ch  = LZ4 HC level %d on each of zev's chunks independently, + 2 bytes a chunk\n", LZ4HC_CLEVEL_MAX);
    std::printf("%-34s %8s %8s %8s %8s %8s %7s %7s %9s\n", "data", "input", "zev", "zev pic", "lz4hc",
                "lz4hc/ch", "zev/lz4", "zev/ch", "zev ms");
    for (const auto& set : allSets()) {
        const Bytes& d = set.bytes;
        const auto t0 = std::chrono::steady_clock::now();
        const Bytes packed = authoring::packStream(d);
        const auto t1 = std::chrono::steady_clock::now();
        authoring::PackOptions pic;
        pic.maxChunkSize = authoring::pictureChunkLimit(320);
        const size_t packedPic = authoring::packStream(d, pic).size();
        const auto unpacked = authoring::unpackStream(packed);
        if (unpacked.data != d) std::printf("ROUND TRIP FAILED for %s\n", set.name.c_str());
        size_t perChunk = 0, pos = 0;
        for (const uint32_t len : unpacked.chunkLengths) {
            perChunk += 2 + lz4hc(d.data() + pos, len);
            pos += len;
        }
        const size_t whole = lz4hc(d.data(), d.size());
        std::printf("%-34s %8zu %8zu %8zu %8zu %8zu %7.3f %7.3f %9.1f\n", set.name.c_str(), d.size(),
                    packed.size(), packedPic, whole, perChunk,
                    static_cast<double>(packed.size()) / static_cast<double>(whole),
                    static_cast<double>(packed.size()) / static_cast<double>(perChunk),
                    std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("(zev/lz4 and zev/ch below 1.000 mean zev packs smaller.)\n\n");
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
    printRatioTable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
