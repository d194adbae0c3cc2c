#include "core/fatal.h"

#include <cstdio>
#include <string>

#include "core/player.h"
#include "graphics/screen.h"
#include "interaction/results.h"
#include "platform/cp866.h"
#include "script/script_place.h"
#include "script/tokenizer.h"

namespace zev {
namespace {

// The message as the author reads it: an interpreter message in Russian and English, any
// other with its error number.
std::string authorMessage(const char* message, int16_t code, const char* extra) {
    if (code == 91 && extra) {
        const char* english = scriptMessageInEnglish(extra);
        return cp866ToUtf8(extra) + (english ? std::string(" / ") + english : "");
    }
    char number[16];
    std::snprintf(number, sizeof number, "ERR %03d: ", code);
    std::string text = cp866ToUtf8(std::string(message) + (extra ? extra : ""));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return number + text;
}

// The text position the error stands at: the token being read while a script runs (a
// script error has put it back already), the chain statement that named a missing task.
int64_t errorPosition(const Player& p, int16_t code) {
    if (p.tok.block) return code == 91 ? p.tok.readPosition : p.tok.tokenStart;
    if (code == 5) return p.errorSource.chainPosition;
    return -1;
}

// "zevp: BLOCK:LINE:COLUMN: error: MESSAGE", the source line and a caret under the place.
void reportOnStderr(const Player& p, const char* message, int16_t code, const char* extra) {
    const std::string text = authorMessage(message, code, extra);
    const int64_t at = errorPosition(p, code);
    const ErrorSource& source = p.errorSource;
    const ScriptPlace place =
        at >= 0 ? placeInScript(source.script, static_cast<uint32_t>(at)) : ScriptPlace{};
    if (place.line == 0) {
        std::fprintf(stderr, "zevp: error: %s\n", text.c_str());
    } else {
        std::fprintf(stderr, "zevp: %s:%u:%u: error: %s\n%s\n%s\n",
                     cp866ToUtf8(source.blockName).c_str(), place.line, place.column, text.c_str(),
                     place.source.c_str(), caretUnder(place.source, place.column).c_str());
    }
    std::fflush(stderr);
}

}  // namespace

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

int endPlayer(Player& p, const char* message, int16_t code, const char* extra) {
    recordEnd(p, message, code, extra);
    p.pc.signalPlayerEnd();
    restoreTextScreen(p);
    p.pc.out(0x61, p.pc.in(0x61) & ~3);
    TextConsole& console = p.pc.console;
    console.write("\r\nZEV Player: ");
    if (code != 0) console.print("ERR %03d: ", code);
    console.write(message);
    if (extra) console.write(extra);
    console.write("\r\n");
    if (code != 0) reportOnStderr(p, message, code, extra);
    p.container.file.close();
    return code > 0 ? 1 : 0;
}

void fatalError(Player& p, const char* message, int16_t code, const char* extra) {
    throw PlayerExit{endPlayer(p, message, code, extra)};
}

void terminateByUser(Player& p) {
    fatalError(p, "Terminated by USER", 0);
}

}  // namespace zev
