#include "core/fatal.h"

#include "core/player.h"
#include "core/results.h"
#include "graphics/screen.h"

namespace zev {

void restoreTextScreen(Player& p) {
    herculesTextReset(p);
    VideoBios& video = p.pc.video;
    const uint8_t mode = video.getMode();
    if (mode != 3 && mode != 7) {
        video.setMode(3);
        if (video.getMode() != 3) video.setMode(7);
    }
    p.pc.console.setAttribute(7);
}

void fatalError(Player& p, const char* message, int16_t code, const char* extra) {
    recordEnd(p, message, code, extra);
    p.pc.captureFinalScreen();
    restoreTextScreen(p);
    p.pc.out(0x61, p.pc.in(0x61) & ~3);
    TextConsole& console = p.pc.console;
    console.write("\r\nZEV Player: ");
    if (code != 0) console.print("ERR %03d: ", code);
    console.write(message);
    if (extra) console.write(extra);
    console.write("\r\n");
    p.container.file.close();
    throw PlayerExit{code > 0 ? 1 : 0};
}

void terminateByUser(Player& p) {
    fatalError(p, "Terminated by USER", 0);
}

}  // namespace zev
