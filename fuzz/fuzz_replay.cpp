// Replay files: the parser on arbitrary text, and a script it accepts played into a machine
// whose keyboard, mouse and console input are read as the player reads them.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz_player.h"

namespace {

// Six passes in seven wait a tick: the idle end's Esc comes within these after the last event.
constexpr size_t kIdlePasses = 2 * zev::fuzz::kIdleEndTicks;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReplayScript script;
    std::string error;
    if (!parseReplay(text, "fuzz", script, error)) return 0;
    // Passes enough to take each event, to wait out its waits, to read each line (one every
    // 50 passes) and to see the idle end after them, at most 300: the work follows the replay.
    uint64_t need = 50 * script.lines.size() + kIdlePasses;
    for (const ReplayEvent& e : script.events) need += 2 + 2 * uint64_t{e.ticks};
    const size_t passes = static_cast<size_t>(std::min<uint64_t>(300, need));
    fuzz::FuzzRig rig;
    Machine& m = rig.machine;
    rig.attachReplay(std::move(script));
    std::string word;
    for (size_t pass = 0; pass < passes; ++pass) {
        m.poll();
        uint16_t key;
        if (m.biosPeekKey(key)) m.biosReadKey();
        m.mousePresses(pass % 2);
        if (pass % 50 == 0) m.consoleInput.readWord(word, 79);
        m.wait(pass % 7 ? WaitKind::NextTick : WaitKind::Retrace);
    }
    return 0;
}
