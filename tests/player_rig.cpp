/*
 * Each run gets its own folder: the inputs are written there, one shell command starts the player
 * with its output sent to files, and those files are read back before the folder goes. The other
 * functions build containers to run and compose or recognise the player's closing messages.
 */
#include "player_rig.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "authoring/container_writer.h"
#include "test_files.h"

namespace zev::test {
namespace fs = std::filesystem;

PlayerRun runPlayer(const RunSetup& setup) {
    char pattern[] = "/tmp/zevp-test-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    if (setup.sideFiles) {
        writeBytes(dir / "font.lib", testFontLibrary());
        writeBytes(dir / "star.lib", testStarLibrary());
    }
    // Written after the default side files, so a test can replace font.lib or star.lib with its
    // own.
    for (const auto& [name, data] : setup.files) writeBytes(dir / name, data);
    // ZEVP_TEST_WRAPPER runs the player under another program (valgrind, say).
    const char* wrapper = std::getenv("ZEVP_TEST_WRAPPER");
    // The wrapper stays unquoted so that it can carry arguments of its own. The && chain stops at
    // a failed prepare, whose exit status is then the one reported.
    std::string command = "cd " + shellQuoted(dir) + " && " +
                          (setup.prepare.empty() ? "" : setup.prepare + " && ") +
                          (wrapper ? std::string(wrapper) + " " : "") +
                          shellQuoted(setup.program.empty() ? ZEVP_BINARY : setup.program);
    for (const std::string& o : setup.options) command += " " + shellQuoted(o);
    if (!setup.replay.empty()) {
        writeBytes(dir / "in.replay", Bytes(setup.replay.begin(), setup.replay.end()));
        command += " --replay=in.replay";
    }
    for (const std::string& a : setup.args) command += " " + shellQuoted(a);
    writeBytes(dir / "stdin.txt", Bytes(setup.input.begin(), setup.input.end()));
    command += " >out.txt 2>err.txt <stdin.txt";
    const int raw = std::system(command.c_str());
    PlayerRun run;
    // This is the shell's exit status; -1 means that the shell did not exit normally or could not
    // be started.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(dir / "out.txt");
    run.err = readText(dir / "err.txt");
    for (const std::string& name : setup.keep) {
        // A file that the run did not leave behind gets no key in kept, so a test can tell it from
        // an empty one.
        if (fs::exists(dir / name)) run.kept[name] = readText(dir / name);
    }
    fs::remove_all(dir);
    return run;
}

Bytes scripts(const std::vector<std::pair<std::string, std::string>>& namedSources) {
    authoring::ContainerWriter writer("tests");
    for (const auto& [name, source] : namedSources) writer.addScript(name, source);
    return writer.bytes();
}

Bytes oneScript(const std::string& source) {
    return scripts({{"main", source}});
}

std::string fatalLine(int code, const std::string& message) {
    char number[16];
    // Code 7 gives "ERR 007: "; code 0 leaves the number out.
    std::snprintf(number, sizeof number, "ERR %03d: ", code);
    return "\r\nZEV Player: " + std::string(code ? number : "") + message + "\r\n";
}

bool isScriptError(const std::string& out, const std::string& message, long offset) {
    const std::string head = "\r\nZEV Player: ERR 091: BASIC interpreter error at ";
    const std::string tail = " - \r\n" + message + "\r\n";
    // Without this check the start position of the compare below could wrap around.
    if (out.size() < head.size() + tail.size()) return false;
    if (out.compare(out.size() - tail.size(), tail.size(), tail) != 0) return false;
    const size_t at = out.rfind(head);
    if (at == std::string::npos) return false;
    // What lies between head and tail is the position: "1f" there matches offset 31.
    const std::string hex =
        out.substr(at + head.size(), out.size() - tail.size() - at - head.size());
    if (hex.empty() || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    return offset < 0 || std::stol(hex, nullptr, 16) == offset;
}

}  // namespace zev::test
