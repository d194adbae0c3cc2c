// The script compiler: readable source text to the ScriptBlock, and back.
//
// Source: UTF-8 text (an optional byte order mark is skipped), lines ending in LF or CR LF;
// every character must exist in CP866. Outside a string literal, '"' opens a literal that
// ends at the next '"' of the same line (a literal cannot hold '"' or a line end), and '''
// opens a comment that runs to the end of the line.
//
// ScriptBlock: u16 text offset (little-endian), the string pool (NUL-terminated CP866
// texts), then the program text. In the text a literal becomes '"' and the u16 offset (from
// the block's first byte) of its text in the pool; a comment becomes ''' and the offset of
// its text, which is kept in the pool too so that decompileScript gives the source back.
// Every line of the text ends in CR LF, the last one included.
//
// Errors: compileScript throws ScriptCompileError, which names the line and column
// (1-based; columns count characters, not bytes) of the offending character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zev::authoring {

// The largest ScriptBlock the player accepts: its unpacked size must be below 65535, and
// every offset must fit 16 bits.
inline constexpr size_t kMaxScriptBlockSize = 65534;

class ScriptCompileError : public std::runtime_error {
  public:
    ScriptCompileError(size_t line, size_t column, const std::string& what);
    size_t line() const { return line_; }      // 1-based; 0 when the error has no position
    size_t column() const { return column_; }  // 1-based, in characters
    const std::string& message() const { return message_; }  // without the position

  private:
    size_t line_, column_;
    std::string message_;
};

struct CompileOptions {
    // Equal texts (literals and comments alike) share one pool entry.
    bool shareEqualTexts = true;
    // A text that is the tail of another pool entry points into that entry (e.g. "b" into
    // "ab"). Off by default: the pool then lists every text in order of first appearance.
    bool shareSuffixes = false;
};

// Where a byte of the program text came from: 1-based, columns in characters.
struct SourcePlace {
    uint32_t line = 0;
    uint32_t column = 0;
};

// The ScriptBlock's bytes, exactly as they are unpacked by the player (no 0 behind them).
struct ScriptBlock {
    std::vector<uint8_t> bytes;
    uint16_t textOffset = 0;
    size_t poolEntries = 0;  // distinct pool texts
    size_t literals = 0;     // string literals in the text
    size_t comments = 0;     // comment marks in the text
    // One per program-text byte: a literal's or comment's three bytes are at its opening
    // mark, a line end's CR and LF at the column behind the line's last character.
    std::vector<SourcePlace> textPlaces;
};

ScriptBlock compileScript(std::string_view sourceUtf8, const CompileOptions& options = {});

// What compileScript throws, as a value.
struct ScriptProblem {
    size_t line = 0;    // 1-based; 0 when the problem has no position
    size_t column = 0;  // 1-based, in characters
    std::string message;
};

// compileScript without the exception, for callers that meet many bad sources: false with
// the problem.
bool tryCompileScript(std::string_view sourceUtf8, ScriptBlock& block, ScriptProblem& problem,
                      const CompileOptions& options = {});

struct DecompileIssue {
    size_t offset;  // block offset of the offending byte or mark
    std::string message;
};

struct DecompiledScript {
    std::string source;                  // UTF-8, lines ending in LF
    std::vector<DecompileIssue> issues;  // empty for every block compileScript made
};

// The inverse of compileScript. Reads the program text up to its first 0 byte (or the
// block's end). A literal or comment whose offset does not lead to a NUL-terminated text
// inside the pool, or whose text cannot be written back (a '"' in a literal, a line end),
// is written as a placeholder in U+27E6 ... U+27E7 brackets, which CP866 lacks, so that
// compiling the result fails there instead of silently changing the script; each such
// place is also listed in issues. A CR not followed by LF and an LF not preceded by CR
// become placeholders too, with an issue; so does a program text that does not end in
// CR LF (its last line is then written without a line end).
DecompiledScript decompileScript(std::span<const uint8_t> block);

}  // namespace zev::authoring
