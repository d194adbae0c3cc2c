// Chunk codec benchmarks: decodeChunk throughput (output bytes per second) on picture-like,
// text and run chunks, against the plain byte-by-byte reference decoder; and the
// encoder's speed and compression ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "bench_data.h"
#include "chunk_reference.h"
#include "format/chunk.h"

namespace {

using namespace zev;
using Bytes = std::vector<uint8_t>;

// Builds 32767 bytes of same-byte runs. Each pass steps x, which wraps at 32 bits, then takes the
// run length (20 to 419) from its high bits and the value from bits 8 to 15. From the seed 7, x
// becomes 3429651764, giving 90 bytes of 0x55 first.
Bytes runData() {
    Bytes d;
    uint32_t x = 7;
    while (d.size() < 32767) {
        x = x * 1103515245 + 12345;
        d.insert(d.end(), 20 + (x >> 20) % 400, static_cast<uint8_t>(x >> 8));
    }
    // The last run usually overshoots the target, so the excess is cut off to keep the size exact.
    d.resize(32767);
    return d;
}

// The first call encodes all four chunks, whichever one is asked for, and later calls return the
// same objects. Benchmarks call this before their timing loop, so encoding is never part of a
// decode figure.
const Bytes& chunkFor(int which) {
    static const Bytes picture = authoring::encodeChunk(bench::pictureChunkData());
    static const Bytes text = authoring::encodeChunk(authoring::syntheticCp866Text(32767, 3));
    static const Bytes runs = authoring::encodeChunk(runData());
    // The same text as the chunk above, so cases 1 and 3 produce equal output and differ only in
    // how the chunk holds it.
    static const Bytes stored = authoring::storedChunk(authoring::syntheticCp866Text(32767, 3));
    switch (which) {
        case 0:
            return picture;
        case 1:
            return text;
        case 2:
            return runs;
        default:
            return stored;
    }
}

// Indexed by the benchmark argument, so the order must match the cases in chunkFor. An argument
// above 3 would still get the stored chunk there but would read past the end of this array.
const char* kChunkNames[] = {"picture", "text", "runs", "stored"};

void BM_DecodeChunk(benchmark::State& state) {
    const Bytes& chunk = chunkFor(static_cast<int>(state.range(0)));
    Bytes out(kMaxChunkOutput);
    uint32_t length = 0;
    for (auto _ : state) {
        const ChunkResult r = decodeChunk(chunk.data(), chunk.size(), out.data(), out.size());
        if (r.status != ChunkStatus::Ok) throw std::runtime_error("decode failed");
        length = r.length;
        // This and the next call make the compiler treat the output as used, so the decoding can't
        // be optimised away.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(kChunkNames[state.range(0)]);
    // Counts unpacked bytes, not chunk bytes, so chunks with different ratios can be compared by
    // speed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
    state.counters["chunk_bytes"] = static_cast<double>(chunk.size());
    state.counters["ratio"] = static_cast<double>(chunk.size()) / length;
}
BENCHMARK(BM_DecodeChunk)->DenseRange(0, 3);

// Uses the same chunks, buffer size and byte count as BM_DecodeChunk, so rows with the same
// argument compare directly.
void BM_DecodeChunkPlain(benchmark::State& state) {
    const Bytes& chunk = chunkFor(static_cast<int>(state.range(0)));
    Bytes out(kMaxChunkOutput);
    uint32_t length = 0;
    for (auto _ : state) {
        length = test::referenceDecode(chunk.data(), chunk.size(), out.data(), out.size()).length;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(kChunkNames[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_DecodeChunkPlain)->DenseRange(0, 3);

// A whole 640 x 480 picture block, chunk after chunk (chunks sized for the PictureBuffer).
void BM_DecodePictureStream(benchmark::State& state) {
    const Bytes picture = authoring::syntheticPlanarPicture(1, 480, 2);
    authoring::PackOptions o;
    o.maxChunkSize = authoring::pictureChunkLimit(320);
    const Bytes stream = authoring::packStream(picture, o);
    Bytes out(picture.size());
    for (auto _ : state) {
        size_t in = 0, produced = 0;
        // The loop ends by output count, once the whole picture has been produced, and does not
        // look for an end mark in the stream.
        while (produced < picture.size()) {
            // The decoder is offered all the remaining input; r.consumed then tells where the next
            // chunk starts, and r.length where its output goes.
            const ChunkResult r = decodeChunk(stream.data() + in, stream.size() - in,
                                              out.data() + produced, out.size() - produced);
            if (r.status != ChunkStatus::Ok) throw std::runtime_error("decode failed");
            in += r.consumed;
            produced += r.length;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * picture.size());
    state.counters["ratio"] = static_cast<double>(stream.size()) / picture.size();
}
BENCHMARK(BM_DecodePictureStream);

// Encoder: one chunk (optimal parse) and whole streams (with the chunk-boundary search).
void BM_EncodeChunk(benchmark::State& state) {
    // Both inputs are 32767 bytes long, so the two timings cover equal work.
    const Bytes data =
        state.range(0) == 0 ? bench::pictureChunkData() : authoring::syntheticCp866Text(32767, 3);
    size_t size = 0;
    for (auto _ : state) {
        // The result vector is created and freed in each iteration, so its allocation counts
        // towards the time.
        const Bytes c = authoring::encodeChunk(data);
        size = c.size();
        benchmark::DoNotOptimize(c.data());
    }
    state.SetLabel(state.range(0) == 0 ? "picture" : "text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
    state.counters["ratio"] = static_cast<double>(size) / data.size();
}
BENCHMARK(BM_EncodeChunk)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_PackStream(benchmark::State& state) {
    // Built before the timing loop and kept in a local, because set below refers into it.
    const auto sets = bench::dataSets();
    const auto& set = sets[static_cast<size_t>(state.range(0))];
    authoring::PackOptions o;
    o.boundaryStep = static_cast<uint32_t>(state.range(1));
    size_t size = 0;
    for (auto _ : state) {
        const Bytes s = authoring::packStream(set.bytes, o);
        size = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    state.SetLabel(set.name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * set.bytes.size());
    state.counters["packed"] = static_cast<double>(size);
    state.counters["ratio"] = static_cast<double>(size) / set.bytes.size();
}
// Runs all 12 pairs of data set and boundaryStep. The first numbers are positions in dataSets():
// the 640x480 picture, the 320x200 picture, the 12 KB script and the 60 KB text.
BENCHMARK(BM_PackStream)
    ->ArgsProduct({{0, 2, 4, 7}, {0, 1024, 4096}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
