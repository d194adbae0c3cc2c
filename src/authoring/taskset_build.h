// Building a task set: every block made from its file (scripts compiled, pictures and maps
// built, .bin files taken as they are), the task-set checks run over them, and the container
// assembled. Nothing is written here: the caller writes the container only when the build
// has no error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/manifest.h"
#include "authoring/task_checks.h"

namespace zev::authoring {

struct TaskSetBuild {
    std::vector<uint8_t> container;       // the whole file; empty when there is an error
    std::vector<Diagnostic> diagnostics;  // errors and warnings, in container order
    std::vector<CheckedBlock> blocks;     // every block that could be made, as the checks saw it
    bool ok() const;
};

// The task set of the manifest file; manifestPath is as the user gave it, and the files the
// manifest names are found beside it (the places in the diagnostics join the two the same way).
// effort: the chunk-boundary search of the packed blocks.
TaskSetBuild buildFromManifest(const std::string& manifestPath,
                               PackEffort effort = PackEffort::Quick);

// The same for an already parsed manifest whose files lie in folder ("" for the current one).
TaskSetBuild buildTaskSet(const Manifest& manifest, const std::string& manifestPath,
                          const std::string& folder, PackEffort effort = PackEffort::Quick);

// Script blocks from BASIC sources, each named after its file without the extension, in
// order, behind a FileHeader with the description (UTF-8).
TaskSetBuild buildScriptList(const std::vector<std::string>& sources,
                             std::string_view descriptionUtf8,
                             PackEffort effort = PackEffort::Quick);

}  // namespace zev::authoring
