// Warnings about the flow between a script's statements, found without running it: a next
// without its for and a for without its next (paired in text order), a subroutine from
// which no return can be reached, and statements that nothing leads to.
#pragma once

#include <vector>

#include "authoring/statement_checks.h"

namespace zev::authoring {

std::vector<ScriptFinding> checkFlow(const std::vector<Statement>& statements);

}  // namespace zev::authoring
