// Rendering the display to RGB, one frame per iteration, for each kind of screen.
#include <benchmark/benchmark.h>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/renderer.h"

namespace {

// A machine in the mode with every byte of video memory in use, so no fast path for blank
// memory can flatter the figures.
void fillScreen(zev::Machine& pc, uint8_t mode) {
    if (mode == 6) {
        pc.video.setModeByte(6);
        for (size_t i = 0; i < pc.video.hercules.memory.size(); ++i)
            pc.video.hercules.memory[i] = static_cast<uint8_t>(i * 37);
        return;
    }
    pc.video.setMode(mode);
    for (uint8_t k = 0; k < 4; ++k) {
        pc.outw(0x3C4, static_cast<uint16_t>(0x0100 << k | 2));
        for (uint32_t i = 0; i < 65536; ++i)
            pc.vga.write(static_cast<uint16_t>(i), static_cast<uint8_t>(i * (k + 3)));
    }
    for (int i = 0; i < 80 * 25; ++i) pc.console.put(static_cast<uint8_t>('A' + i % 26));
}

void renderMode(benchmark::State& state, uint8_t mode) {
    zev::HeadlessHost host;
    zev::Machine pc(zev::MachineConfig{}, host, nullptr);
    pc.textFont.glyphs.assign(4096, 0x5A);
    fillScreen(pc, mode);
    zev::Frame frame;
    for (auto _ : state) {
        zev::renderDisplay(pc, frame);
        benchmark::DoNotOptimize(frame.rgb.data());
    }
    state.SetItemsProcessed(state.iterations() * frame.width * frame.height);
}

void BM_Render640x480(benchmark::State& state) {
    renderMode(state, 0x12);
}
void BM_Render640x350(benchmark::State& state) {
    renderMode(state, 0x10);
}
void BM_Render320x200(benchmark::State& state) {
    renderMode(state, 0x13);
}
void BM_RenderHercules(benchmark::State& state) {
    renderMode(state, 6);
}
void BM_RenderText(benchmark::State& state) {
    renderMode(state, 3);
}

BENCHMARK(BM_Render640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render640x350)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render320x200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderHercules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderText)->Unit(benchmark::kMillisecond);

}  // namespace
