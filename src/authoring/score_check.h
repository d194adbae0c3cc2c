// The score declaration of a manifest against the scripts of the task set: the variable it
// names must be one the scripts use, and a numeric one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "authoring/manifest.h"
#include "authoring/task_checks.h"

namespace zev::authoring {

// The manifest's score entry, if it has one.
const ManifestEntry* scoreEntryOf(const Manifest& manifest);

// The problem with the declaration, if any; `where` is the place of its NAME.
std::optional<Diagnostic> checkScore(const ScoreDeclaration& score, const Place& where,
                                     const std::vector<CheckedBlock>& blocks);

}  // namespace zev::authoring
