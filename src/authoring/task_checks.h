// Checks of a task set before a learner sees it: what the player would refuse, what no
// line of a script defines, what would fail on a machine with little memory. Each problem
// is a Diagnostic at the place a teacher can mend it (a script's source line and column,
// or the manifest entry that names the block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zev::authoring {

struct Place {
    std::string file;   // the path as the user named it
    size_t line = 0;    // 1-based; 0 when the problem has no place in the file
    size_t column = 0;  // 1-based, in characters
};

struct Diagnostic {
    Place where;
    bool error = true;  // false: a warning, which does not stop the build
    std::string text;
};

// "file:line:column: error: text", or "file: warning: text" without a position.
std::string formatDiagnostic(const Diagnostic& diagnostic);

// One block as the build made it, before it is written.
struct CheckedBlock {
    char type = 'C';                // 'A' picture, 'B' map, 'C' script
    std::string name;               // CP866
    Place entry;                    // where the manifest (or the command line) names the block
    std::string sourcePath;         // a script compiled from source: its path; empty otherwise
    std::string sourceUtf8;         // that source's text
    std::vector<uint8_t> unpacked;  // the block's data as the player unpacks it
    std::vector<uint8_t> stored;    // the data as written in the container
    char mode = '1';                // the compress-mode character
};

// Every problem of the task set, in block order; errors and warnings mixed.
std::vector<Diagnostic> checkTaskSet(const std::vector<CheckedBlock>& blocks);

}  // namespace zev::authoring
