/*
 * Decides whether the variable a manifest names as its score is numeric and appears in some script
 * of the task set. checkScore turns down a string name first, then has scriptUses walk the tokens
 * of the type 'C' blocks until one matches. Both names pass through variableKey, so spellings that
 * share a key count as the same variable.
 */
#include "authoring/score_check.h"

#include "platform/char_classes.h"
#include "platform/cp866.h"
#include "script/tokenizer.h"
#include "values/values.h"

namespace zev::authoring {
namespace {

// A name as the variable table keys it: its first characters, Latin letters without case.
std::string variableKey(const std::string& name) {
    std::string key = normaliseName(name.c_str()).name;
    for (char& c : key) c = static_cast<char>(foldAscii(c));
    return key;
}

// The token right after one of these keywords is taken as a label, so a name there is no variable
// use.
bool isLabelStatement(const CachedToken& t) {
    const uint8_t code = t.token.tokenCode;
    return t.token.tokenKind == TokenKind::Keyword &&
           (code == kGoto || code == kGosub || code == kReset);
}

// Whether a Name token of the script's text (outside data lines and jump targets) has
// the key.
bool scriptUses(const std::vector<uint8_t>& block, const std::string& key) {
    if (block.size() < 2) return false;
    // The 0 added to the copy keeps the look at text[t.end] inside the buffer when a token ends
    // the block; size leaves it out.
    std::vector<uint8_t> text(block);
    text.push_back(0);
    const uint32_t size = static_cast<uint32_t>(block.size());
    bool jumpTarget = false;
    bool lineStart = true;
    for (uint32_t pos = block[0] | (block[1] << 8); pos < size;) {
        const CachedToken t = scanToken(text.data(), size, pos);
        if (t.token.tokenCode == kEndOfProgram) return false;
        const bool label = lineStart && text[t.end] == ':';
        lineStart = t.token.tokenKind == TokenKind::Delimiter && t.token.tokenCode == kEndOfLine;
        if (t.token.tokenKind == TokenKind::Name && !jumpTarget && !label) {
            const std::string name(reinterpret_cast<const char*>(&text[t.textStart]), t.textLength);
            if (variableKey(name) == key) return true;
        }
        jumpTarget = isLabelStatement(t);
        if (t.token.tokenKind == TokenKind::Keyword && t.token.tokenCode == kData) {
            // Words in a data line are values, not variables, so the scan resumes at the next
            // line.
            pos = positionAfterLine(text.data(), size, t.end);
            lineStart = true;
        } else {
            // Moves at least one byte, so a token that ends where it began cannot stall the loop.
            pos = t.end > pos ? t.end : pos + 1;
        }
    }
    return false;
}

}  // namespace

const ManifestEntry* scoreEntryOf(const Manifest& manifest) {
    // The result points into manifest.entries and is valid only while that vector is unchanged.
    for (const ManifestEntry& e : manifest.entries)
        if (e.kind == EntryKind::Score) return &e;
    return nullptr;
}

std::optional<Diagnostic> checkScore(const ScoreDeclaration& score, const Place& where,
                                     const std::vector<CheckedBlock>& blocks) {
    const std::string shown = "'" + cp866ToUtf8(score.variable) + "'";
    if (normaliseName(score.variable.c_str()).isString)
        return Diagnostic{where, true,
                          "the score " + shown + " is a string variable; a score is a number"};
    const std::string key = variableKey(score.variable);
    for (const CheckedBlock& b : blocks)
        if (b.type == 'C' && scriptUses(b.unpacked, key)) return {};
    return Diagnostic{where, true, "the score " + shown + " names no variable of the scripts"};
}

}  // namespace zev::authoring
