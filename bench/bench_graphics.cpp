// The graphics paths against their budgets: a full-screen 640 x 480 picture unpacked and
// drawn (5 ms), one blink step over 100 cells without its wait (1 ms of processor time), and
// a 640 x 480 screenshot rendered and written as PNG (20 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/synthetic.h"
#include "container/container.h"
#include "core/player.h"
#include "graphics/blink.h"
#include "graphics/pictures.h"
#include "graphics/video_modes.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBlinkCells = 100;
constexpr int kSpriteFrameBytes = 8 * 5;

// A player with a loaded container holding the full-screen picture "p", in a folder that
// lives as long as the player.
struct PictureRig {
    fs::path dir;
    zev::HeadlessHost host;
    std::FILE* console = std::tmpfile();
    zev::Machine pc{zev::MachineConfig{}, host, console};
    zev::Player player{pc};
    std::vector<uint8_t> grid = std::vector<uint8_t>(zev::kGridBytes, ' ');

    PictureRig() {
        std::string pattern = (fs::temp_directory_path() / "zev-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        zev::authoring::ContainerWriter writer("bench");
        writer.addScript("main", "end\n");
        writer.addBlock('A', "p", zev::authoring::syntheticPlanarPicture(1, 480, 7));
        const std::string path = (dir / "t.zev").string();
        writer.writeFile(path);
        player.charGrid = grid.data();
        player.container.file.open(path);
        zev::loadContainer(player);
        zev::showPicture(player, "p", -1);
    }
    ~PictureRig() {
        std::fclose(console);
        fs::remove_all(dir);
    }
};

void BM_ShowFullScreenPicture(benchmark::State& state) {
    PictureRig rig;
    for (auto _ : state) {
        zev::showPicture(rig.player, "p", -1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}

// What one step of the animation does besides waiting: the tone and a sprite frame over
// each blinking cell's saved copy.
void BM_BlinkStep100Cells(benchmark::State& state) {
    PictureRig rig;
    zev::Player& p = rig.player;
    std::vector<uint8_t> frame(kSpriteFrameBytes);
    for (int i = 0; i < kSpriteFrameBytes; ++i) frame[i] = static_cast<uint8_t>(i * 53 + 0x3C);
    std::vector<uint16_t> cells, saves;
    uint32_t save = 80 * 480;
    for (int n = 0; n < kBlinkCells; ++n) {
        const int cell = (n % 40) * 2 + (n / 40) * 80 * 9;
        cells.push_back(static_cast<uint16_t>(zev::cellOffset(p, cell)));
        saves.push_back(static_cast<uint16_t>(save));
        zev::saveCell(p, cells.back(), saves.back());
        save += zev::kCellSaveBytes;
    }
    for (auto _ : state) {
        p.pc.speaker.toneOn(zev::BlinkTune[3]);
        for (int n = 0; n < kBlinkCells; ++n)
            zev::drawSpriteFrame(p, frame.data(), cells[n], saves[n]);
        benchmark::ClobberMemory();
    }
    p.pc.speaker.toneOff();
}

void BM_Screenshot640x480(benchmark::State& state) {
    PictureRig rig;
    const std::string file = (rig.dir / "shot.png").string();
    std::string error;
    for (auto _ : state) {
        if (!rig.pc.writeScreenshot(file, error)) state.SkipWithError(error.c_str());
    }
}

BENCHMARK(BM_ShowFullScreenPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlinkStep100Cells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screenshot640x480)->Unit(benchmark::kMillisecond);

}  // namespace
