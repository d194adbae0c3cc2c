// The checks of one ScriptBlock, made on the block as the player unpacks it and read with
// the player's own tokenizer: first the label scan as the player makes it (the first token
// of each line, a Number or a Name with ':' right behind it), then every statement of the
// text with those labels blanked, read as its handler reads it (statement_checks), then the
// flow between the statements (flow_checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zev::authoring {

// A problem at a byte of the block (its offset from the block's first byte).
struct ScriptFinding {
    size_t offset = 0;
    bool error = true;
    std::string text;  // UTF-8
};

// A chain, show or map statement whose name is one string literal.
struct NamedBlock {
    char type = 'C';    // the block type the statement looks for
    std::string name;   // CP866
    size_t offset = 0;  // of the literal's '"'
};

// A variable's name where a statement reads or sets it.
struct VariableUse {
    std::string name;  // CP866, as written
    size_t offset = 0;
};

struct ScriptScan {
    std::vector<ScriptFinding> findings;  // errors in text order, then the warnings
    std::vector<NamedBlock> names;        // in text order
    std::vector<VariableUse> variables;   // in text order
};

// The text offset of a block the player can run, or -1 when the player refuses the block
// (shorter than its offset field, or the offset beyond its end).
long scriptTextOffset(std::span<const uint8_t> block);

// The block as unpacked, without the 0 the player's loader puts behind it; its text offset
// must be valid (scriptTextOffset).
ScriptScan scanScript(std::span<const uint8_t> block);

}  // namespace zev::authoring
