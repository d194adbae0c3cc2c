// Replay files: the parser on arbitrary text, and a script it accepts played into a machine
// whose keyboard, mouse and console input are read as the player reads them.
#include <string>
#include <string_view>

#include "fuzz_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zev;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReplayScript script;
    std::string error;
    if (!parseReplay(text, "fuzz", script, error)) return 0;
    fuzz::FuzzRig rig;
    Machine& m = rig.machine;
    rig.attachReplay(std::move(script));
    std::string word;
    for (int pass = 0; pass < 300; ++pass) {
        m.poll();
        uint16_t key;
        if (m.biosPeekKey(key)) m.biosReadKey();
        m.mousePresses(pass % 2);
        if (pass % 50 == 0) m.consoleInput.readWord(word, 79);
        m.wait(pass % 7 ? WaitKind::NextTick : WaitKind::Retrace);
    }
    return 0;
}
