// A player on a headless machine for tests that call the player's operations directly.
// The console goes to a temporary file that outlives the machine (which flushes into it
// when it shuts down).
#pragma once

#include <cstdio>
#include <string>

#include "core/player.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace zev::test {

struct ConsoleFile {
    std::FILE* f = std::tmpfile();
    ConsoleFile() = default;
    ConsoleFile(const ConsoleFile&) = delete;
    ConsoleFile& operator=(const ConsoleFile&) = delete;
    ~ConsoleFile() { std::fclose(f); }
};

struct MachineRig {
    explicit MachineRig(const MachineConfig& config = {})
        : machine(config, host, file.f), p(machine) {}

    // Everything the console has written so far.
    std::string console() {
        machine.console.flush();
        std::string text;
        std::rewind(file.f);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.f)) > 0;)
            text.append(buffer, n);
        return text;
    }

    ConsoleFile file;
    HeadlessHost host;
    Machine machine;
    Player p;
};

}  // namespace zev::test
