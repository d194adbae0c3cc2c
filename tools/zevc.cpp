// zevc: builds a task set container from BASIC source files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/container_writer.h"
#include "authoring/script_compiler.h"

namespace {

constexpr const char* kUsage =
    "Usage: zevc -o OUT.zev [--description=TEXT] SCRIPT.bas...\n"
    "Compiles each UTF-8 BASIC source into a script block named after its file (without\n"
    "the extension), in the order given; the first one is the task the player starts with.\n"
    "The container is written whole or not at all.\n"
    "Exit status: 0 built, 1 a source or the output could not be used, 2 bad usage.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "zevc: %s (see zevc --help)\n", message.c_str());
    return 2;
}

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    if (!in || !(s << in.rdbuf())) return false;
    text = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, description;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg.rfind("--description=", 0) == 0) {
            description = arg.substr(std::strlen("--description="));
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else {
            sources.push_back(arg);
        }
    }
    if (output.empty()) return usageError("no output file (-o OUT.zev)");
    if (sources.empty()) return usageError("no source files");

    zev::authoring::ContainerWriter writer(description);
    for (const std::string& path : sources) {
        std::string text;
        if (!readText(path, text)) {
            std::fprintf(stderr, "zevc: %s: cannot read the file\n", path.c_str());
            return 1;
        }
        try {
            writer.addScript(std::filesystem::path(path).stem().string(), text);
        } catch (const zev::authoring::ScriptCompileError& e) {
            std::fprintf(stderr, "%s:%zu:%zu: error: %s\n", path.c_str(), e.line(), e.column(),
                         e.message().c_str());
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zevc: %s: %s\n", path.c_str(), e.what());
            return 1;
        }
    }
    try {
        writer.writeFile(output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zevc: %s\n", e.what());
        return 1;
    }
    return 0;
}
