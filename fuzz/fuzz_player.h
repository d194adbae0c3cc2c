// What the fuzz targets share: a headless machine whose waits are bounded, the player on it,
// and a scratch folder for the files that code under test reads by name.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "authoring/container_writer.h"
#include "container/container.h"
#include "core/fatal.h"
#include "core/play_bytes.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "fixtures.h"
#include "format/chunk_format.h"
#include "graphics/maps.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/replay.h"

namespace zev::fuzz {

using test::Bytes;

inline constexpr uint16_t kEscKeyWord = 0x011B;
// A fuzzed script runs at most this many statements, and waits at most this long in
// virtual time before every wait is cut short.
inline constexpr uint64_t kStatementBudget = 20000;
// ... and starts at most this many tasks: a chain loop reads its script again at each pass.
inline constexpr uint64_t kTaskBudget = 16;
inline constexpr uint64_t kWaitBudgetTicks = 2000;
// Ticks without input after the replay's last event before the machine delivers Esc.
inline constexpr uint32_t kIdleEndTicks = 36;

// A machine without a user. Once the run has used its budget of virtual time the keyboard
// always holds an Esc: every wait ends at its next pass and the next token ends the run.
class FuzzHost final : public Host {
  public:
    void pump(Machine& m) override {
        if (m.clock.now() > kWaitBudgetTicks * kPitPerTick && m.keyboard.empty())
            m.keyboard.push(kEscKeyWord);
    }
    void sleepMicros(uint64_t) override {}
    void present(Machine&) override {}
    bool interactive() const override { return false; }
};

// The console goes nowhere: only crashes and sanitizer reports matter. A stream whose writes
// are dropped in the process, since the console flushes after every print.
inline std::FILE* nullConsole() {
    static std::FILE* const f = [] {
        cookie_io_functions_t drop{};
        drop.write = [](void*, const char*, size_t size) -> ssize_t {
            return static_cast<ssize_t>(size);
        };
        return fopencookie(nullptr, "wb", drop);
    }();
    return f;
}

inline MachineConfig fuzzConfig(uint64_t memory) {
    MachineConfig config;
    config.clock = ClockMode::Virtual;
    config.memoryLimit = memory;
    config.idleEndTicks = kIdleEndTicks;
    return config;  // no recording, no screenshot: a run writes no file
}

// A folder of the process's own, removed at exit; in memory where the system has a tmpfs,
// since targets write a file for each input.
inline const std::filesystem::path& scratchDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
            name += "/zev-fuzz-XXXXXX";
            path = mkdtemp(name.data());
        }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Dir dir;
    return dir.path;
}

inline std::filesystem::path writeScratch(const std::string& name, std::span<const uint8_t> bytes) {
    const std::filesystem::path path = scratchDir() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The tests' font.lib and star.lib, written once.
inline std::string sideFileDir() {
    static const bool written = [] {
        writeScratch("font.lib", test::testFontLibrary());
        writeScratch("star.lib", test::testStarLibrary());
        return true;
    }();
    (void)written;
    return scratchDir().string();
}

// The bytes as a stream of stored chunks: the first of `first` bytes, the others of `piece`
// (each at most 32767), then the end marker. Packing them optimally would cost the fuzzer
// most of its time.
inline Bytes storedStream(std::span<const uint8_t> data, size_t first, size_t piece) {
    Bytes out;
    for (size_t at = 0, n = first; at < data.size(); at += n, n = piece) {
        n = std::min({n, data.size() - at, size_t{kMaxChunkOutput}});
        uint8_t word[kChunkWordBytes];
        putChunkWord(word, static_cast<uint32_t>(n), true);
        out.insert(out.end(), word, word + kChunkWordBytes);
        out.insert(out.end(), data.begin() + at, data.begin() + at + n);
        if (n == 0) break;
    }
    out.insert(out.end(), {0, 0});
    return out;
}

// A player on a bounded machine in the state of a fresh one, for as long as the rig lives;
// one at a time. The pair is built again in place for each input and released at its end,
// so that a run frees what it allocated (libFuzzer's leak check stays quiet) while the video
// memory's mappings stay with the process.
struct FuzzRig {
    explicit FuzzRig(uint64_t memory = uint64_t{1} << 30)
        : seat(renewedSeat(memory)), machine(seat.machine()), p(seat.player()) {
        p.dataDir = sideFileDir();
        p.statementsLeft = kStatementBudget;
        p.tasksLeft = kTaskBudget;
    }
    ~FuzzRig() { seat.release(); }
    FuzzRig(const FuzzRig&) = delete;
    FuzzRig& operator=(const FuzzRig&) = delete;

    // Plays the replay into the machine; its shots write no file.
    void attachReplay(ReplayScript script) {
        zev::attachReplay(machine, std::move(script), [](const Machine&, const std::string&) {});
    }

    RenewablePlayer& seat;
    Machine& machine;
    Player& p;

  private:
    static RenewablePlayer& renewedSeat(uint64_t memory) {
        static FuzzHost host;  // keeps nothing from one run to the next
        static RenewablePlayer seat(host, nullConsole());
        seat.reset(fuzzConfig(memory));
        return seat;
    }
};

// Runs f until the player ends (or f returns); the exit status, -1 when f returned.
template <typename F>
int untilExit(F&& f) {
    try {
        f();
    } catch (const PlayerExit& exit) {
        return exit.status;
    }
    return -1;
}

// The blocks of a container without its file header, to be appended to another.
inline Bytes blocksOf(const authoring::ContainerWriter& w) {
    return Bytes(w.bytes().begin() + authoring::kFileHeaderBytes, w.bytes().end());
}

// Runs `then` on a player that has loaded the container whole and its map "m" into a fresh
// grid, until the player ends or `then` returns; the side files are read from dataDir.
template <typename F>
void onLoadedMap(std::span<const uint8_t> container, F&& then,
                 const std::string& dataDir = sideFileDir()) {
    FuzzRig rig;
    Player& p = rig.p;
    p.dataDir = dataDir;
    if (!p.container.file.openBytes(container.data(), container.size())) return;
    untilExit([&] {
        p.charGrid = static_cast<uint8_t*>(trackedAlloc(p, kGridBytes));
        std::memset(p.charGrid, ' ', kGridBytes);
        loadContainer(p);
        loadMap(p, "m");
        then(p);
    });
}

// A replay's text parsed; a malformed one is a fault of the target.
inline ReplayScript parsedReplay(std::string_view text) {
    ReplayScript script;
    std::string error;
    if (!parseReplay(text, "fuzz", script, error)) std::abort();
    return script;
}

// A whole run of the container, fed by the replay.
inline int playTaskSet(std::span<const uint8_t> container, const ReplayScript& replay, bool debug,
                       uint64_t memory) {
    FuzzRig rig(memory);
    rig.attachReplay(replay);
    rig.p.debugMode = debug;
    return playContainerBytes(rig.p, container);
}

}  // namespace zev::fuzz
