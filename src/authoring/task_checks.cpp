#include "authoring/task_checks.h"

namespace zev::authoring {

std::string formatDiagnostic(const Diagnostic& diagnostic) {
    std::string out = diagnostic.where.file;
    if (diagnostic.where.line != 0) {
        out += ':' + std::to_string(diagnostic.where.line);
        if (diagnostic.where.column != 0) out += ':' + std::to_string(diagnostic.where.column);
    }
    out += diagnostic.error ? ": error: " : ": warning: ";
    return out + diagnostic.text;
}

std::vector<Diagnostic> checkTaskSet(const std::vector<CheckedBlock>&) {
    return {};
}

}  // namespace zev::authoring
