// The final screenshot: kept at the player's end, written at the machine's shutdown.
#include "platform/final_screenshot.h"

#include <cstdio>

#include "platform/png.h"

namespace zev {

void FinalScreenshot::playerEnds(const Machine& machine) {
    if (captured_) return;
    captured_ = true;
    renderDisplay(machine, frame_);
}

void FinalScreenshot::machineShutsDown(Machine& machine) {
    playerEnds(machine);  // an end that did not pass through the player's exit
    std::string error;
    if (!writePng(path_, frame_.width, frame_.height, frame_.rgb.data(), error)) {
        std::fprintf(stderr, "zevp: cannot write screenshot %s: %s (exit status unchanged)\n",
                     path_.c_str(), error.c_str());
    }
}

}  // namespace zev
