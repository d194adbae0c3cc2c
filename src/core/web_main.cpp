// zevp in a web page: the page calls zevp_play with the command line, one argument a line,
// and awaits its exit status; the player runs on the same virtual PC as on the desktop.
// zevp_task_began then tells whether the run got as far as a task.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/session.h"
#include "hosts/web/web_glue.h"
#include "hosts/web/web_host.h"
#include "platform/machine.h"

namespace {

constexpr const char* kCanvas = "#screen";

bool taskBegan = false;  // of the last run

std::vector<std::string> splitLines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

ssize_t writeToPage(void*, const char* bytes, size_t length) {
    zevp_console(bytes, length);
    return static_cast<ssize_t>(length);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The console's stream: what the player writes goes to the page's console panel.
std::unique_ptr<std::FILE, FileCloser> openPageConsole() {
    const cookie_io_functions_t io{nullptr, writeToPage, nullptr, nullptr};
    return std::unique_ptr<std::FILE, FileCloser>(fopencookie(nullptr, "w", io));
}

void toPage(const char* kind, size_t index, const std::string& json) {
    zevp_results(kind, static_cast<int>(index), json.data(), json.size());
}

// The page hears of every answer as it is given or judged, and of the end.
void reportToPage(zev::RunResults& results, const std::string& taskSet) {
    toPage("start", 0, taskSet);
    results.onAnswer = [](const zev::RunResults& r, size_t i) {
        toPage("answer", i, zev::answerJson(r.answers[i]));
    };
    results.onEnd = [taskSet](const zev::RunResults& r) {
        toPage("end", 0, zev::resultsJson(r, taskSet));
    };
}

int fail(std::FILE* console, const std::string& message) {
    std::fprintf(console, "zevp: %s\n", message.c_str());
    return 2;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int zevp_task_began() {
    return taskBegan ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int zevp_play(const char* arguments) {
    taskBegan = false;
    const auto console = openPageConsole();
    zev::CommandLine cl;
    std::string error;
    if (!zev::parseCommandLine(splitLines(arguments), cl, error)) return fail(console.get(), error);
    if (cl.help) {
        std::fputs(zev::usageText(), console.get());
        return 0;
    }
    if (!cl.replayPath.empty()) return fail(console.get(), "the page plays no replay files");
    zev::WebHost host(kCanvas);
    const zev::MachineConfig config = zev::machineConfigOf(cl, true);
    zev::Machine machine(config, host, console.get());
    if (!machine.startupError().empty()) return fail(console.get(), machine.startupError());
    host.attach(machine);
    zev::RunResults results;
    reportToPage(results, cl.containerPath());
    const int status = zev::playTaskSet(machine, cl, results, &taskBegan);
    machine.shutdown();
    host.showFinal(machine);
    host.detach(machine);
    return status;
}
