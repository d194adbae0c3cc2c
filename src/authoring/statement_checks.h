// Every statement of a script read by the grammar its handler in the player reads: the
// keywords and words each statement needs, the operands' kinds where the text shows them
// (literals, names ending in '$', the results of built-in functions), the calls of the
// built-in functions against their signatures, and the grouping of operators where this
// dialect reads an expression otherwise than school arithmetic does. Nothing is run.
//
// One error per statement: the reading goes on at the next ':' or line end. The statements
// are handed on, with their jumps, to the flow checks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "authoring/script_checks.h"
#include "script/token_state.h"

namespace zev::authoring {

// A statement as the flow checks see it.
struct Statement {
    uint32_t offset = 0;      // its first token
    uint8_t code = 0;         // keyword code; 0 for an assignment
    uint32_t line = 0;        // 1-based line of the text
    uint8_t part = 0;         // kOwnPart, kThenPart or kElsePart of an if on its line
    int32_t owner = -1;       // the if statement whose part it is
    int64_t target = -1;      // goto and gosub: the label's position; if: the then part's label
    int64_t elseTarget = -1;  // if: the else part's label
    bool hasElse = false;     // if
    size_t nameOffset = 0;    // the label (goto, gosub) or loop variable (for, next)
    std::string name;         // its text, CP866; empty for a next without a name
};
inline constexpr uint8_t kOwnPart = 0, kThenPart = 1, kElsePart = 2;

// The program text with its labels blanked; text[size] is 0.
struct ProgramText {
    const uint8_t* text = nullptr;
    uint32_t size = 0;
    uint32_t start = 0;
};

// Looks a label token up, reporting an unknown one when required; its position, or -1.
using LabelUse = std::function<int64_t(const CachedToken& token, bool required)>;

struct StatementScan {
    std::vector<ScriptFinding> findings;
    std::vector<Statement> statements;  // in text order
    std::vector<NamedBlock> names;
    std::vector<VariableUse> variables;
};

StatementScan checkStatements(const ProgramText& program, const LabelUse& useLabel);

// A variable's name as the player keeps it: its first four characters (three and the '$' of
// a longer string name), Latin letters folded.
std::string variableKey(const std::string& name);

// The closest of the words to `written` (ASCII case ignored) when it is near enough to be a
// misspelling of it; null otherwise.
const char* closestWord(std::string_view written, const std::vector<const char*>& words);

}  // namespace zev::authoring
