// Packing speed of the container writer (what zevc spends on each block) at its default
// setting and with the chunk-boundary search (zevc --smallest), side by side in one run.
//
//   bench_pack [CONTAINER.zev...] [--artwork=LIST] [--rounds=N] [--only=quick|smallest]
//
// Blocks as bench_lz4 takes them: every block of the containers (default: the demo lesson
// the build makes) and pictures of each mode from the PNG files of the artwork list. Each
// round packs every block once at each setting in turn; a class's time is its best round.
// MB/s counts unpacked input (10^6 bytes). --only packs at one setting, for instruction
// counts under callgrind where the machine is too loaded for times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/container_writer.h"
#include "ratio_blocks.h"

namespace {

using namespace zev;

struct Setting {
    const char* name;
    authoring::PackEffort effort;
};
constexpr Setting kSettings[] = {{"quick", authoring::PackEffort::Quick},
                                 {"smallest", authoring::PackEffort::Smallest}};
constexpr size_t kSettingCount = std::size(kSettings);

struct ClassTotals {
    size_t unpacked = 0;
    size_t packed[kSettingCount] = {};
    double best[kSettingCount] = {};  // seconds of the fastest round
    double round[kSettingCount] = {};
};

// Packs the block as zevc would; returns the packed size and adds the time to `seconds`.
size_t pack(const bench::RatioBlock& block, authoring::PackEffort effort, double& seconds) {
    authoring::ContainerWriter writer;
    authoring::BlockOptions options;
    options.checkContent = block.wellFormed;
    options.effort = effort;
    const size_t before = writer.bytes().size();
    const auto t0 = std::chrono::steady_clock::now();
    writer.addBlock(block.type, "block", block.data, options);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return writer.bytes().size() - before;
}

void addRow(std::map<std::string, ClassTotals>& classes, const std::string& name,
            const ClassTotals& c) {
    ClassTotals& all = classes[name];
    all.unpacked += c.unpacked;
    for (size_t k = 0; k < kSettingCount; ++k) {
        all.packed[k] += c.packed[k];
        all.best[k] += c.best[k];
    }
}

void printTable(const std::map<std::string, ClassTotals>& classes, const std::vector<size_t>& run) {
    std::printf("%-28s %9s", "class", "unpacked");
    for (size_t k : run) std::printf(" %10s %9s %8s", kSettings[k].name, "MB/s", "ms");
    if (run.size() == 2) std::printf(" %8s %8s", "speedup", "size+");
    std::printf("\n");
    for (const auto& [name, c] : classes) {
        std::printf("%-28s %9zu", name.c_str(), c.unpacked);
        for (size_t k : run)
            std::printf(" %10zu %9.2f %8.1f", c.packed[k], c.unpacked / c.best[k] / 1e6,
                        c.best[k] * 1000);
        if (run.size() == 2)
            std::printf(" %8.1f %7.3f%%", c.best[1] / c.best[0],
                        100.0 * (static_cast<double>(c.packed[0]) / c.packed[1] - 1));
        std::printf("\n");
    }
}

int run(const std::vector<std::string>& containers, const std::string& artworkList, int rounds,
        const std::vector<size_t>& settings) {
    const std::vector<bench::RatioBlock> blocks = bench::benchBlocks(containers, artworkList);
    std::map<std::string, ClassTotals> classes;
    for (const bench::RatioBlock& b : blocks) classes[b.group].unpacked += b.data.size();
    for (int r = 0; r < rounds; ++r) {
        for (size_t k : settings) {
            for (auto& [name, c] : classes) c.round[k] = 0, c.packed[k] = 0;
            for (const bench::RatioBlock& b : blocks) {
                ClassTotals& c = classes[b.group];
                c.packed[k] += pack(b, kSettings[k].effort, c.round[k]);
            }
            for (auto& [name, c] : classes)
                c.best[k] = r == 0 ? c.round[k] : std::min(c.best[k], c.round[k]);
        }
    }
    std::map<std::string, ClassTotals> totals = classes;
    for (const auto& [name, c] : classes) addRow(totals, "all", c);
    std::printf(
        "\nPacking speed of the container writer, best of %d rounds (MB/s of unpacked "
        "input;\nspeedup = smallest's time / quick's; size+ = how much larger quick's "
        "packing is).\n",
        rounds);
    printTable(totals, settings);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> containers;
    std::string artworkList = ZEV_ARTWORK_LIST;
    int rounds = 3;
    std::vector<size_t> settings = {0, 1};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::printf(
                "Usage: bench_pack [CONTAINER.zev...] [--artwork=LIST] [--rounds=N] "
                "[--only=quick|smallest]\n");
            return 0;
        } else if (arg.starts_with("--artwork=")) {
            artworkList = arg.substr(10);
        } else if (arg.starts_with("--rounds=")) {
            rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg == "--only=quick" || arg == "--only=smallest") {
            settings = {arg == "--only=quick" ? size_t{0} : size_t{1}};
        } else if (arg.starts_with("-")) {
            std::fprintf(stderr, "bench_pack: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            containers.push_back(arg);
        }
    }
    try {
        return run(containers, artworkList, rounds, settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pack: %s\n", e.what());
        return 1;
    }
}
