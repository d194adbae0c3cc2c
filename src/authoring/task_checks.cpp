/*
 * Runs over the blocks of a built task set and collects what is wrong with them as diagnostics,
 * without stopping at the first one. A first pass gathers the block names by type, so a script may
 * name a block that comes after it. A second pass checks each block, and for scripts turns offsets
 * in the unpacked bytes into places in the source. Variable uses from the scripts gather in one
 * shared list, which is compared only after the last block, because a clash can lie between two
 * scripts.
 */
#include "authoring/task_checks.h"

#include <algorithm>
#include <map>
#include <set>

#include "authoring/container_writer.h"
#include "authoring/picture_checks.h"
#include "authoring/script_checks.h"
#include "authoring/script_compiler.h"
#include "authoring/statement_checks.h"
#include "platform/char_classes.h"
#include "platform/cp866.h"
#include "values/values.h"

namespace zev::authoring {
namespace {

using BlockNames = std::map<char, std::set<std::string>>;

std::string quoted(std::string_view cp866) {
    return "'" + cp866ToUtf8(cp866) + "'";
}

const char* typeWord(char type) {
    return type == 'A' ? "picture" : type == 'B' ? "map" : "script";
}

// Where each byte of a script's program text stands in its source; the block's manifest
// entry for a script given as bytes.
class ScriptPlaces {
  public:
    // Compiles the source a second time just to get its table of places, one for each byte of the
    // program text. textOffset must not exceed the unpacked size, or the subtraction in the size
    // test wraps round; checkScript turns a bad offset away first.
    ScriptPlaces(const CheckedBlock& block, size_t textOffset)
        : block_(block), textOffset_(textOffset) {
        if (block.sourcePath.empty()) return;
        try {
            places_ = compileScript(block.sourceUtf8).textPlaces;
        } catch (const ScriptCompileError&) {
            // An empty table is enough here, since at() then answers with the manifest entry.
            return;
        }
        // With a different byte count the table would point at wrong lines, so it is dropped
        // whole.
        if (places_.size() != block.unpacked.size() - textOffset) places_.clear();
    }

    // Offsets count from the start of the block, the table from the start of the text: with the
    // text at 10, offset 12 reads places_[2]. An offset before the text or past the table gives
    // the manifest entry.
    Place at(size_t offset) const {
        if (offset < textOffset_ || offset - textOffset_ >= places_.size()) return block_.entry;
        const SourcePlace& p = places_[offset - textOffset_];
        return {block_.sourcePath, p.line, p.column};
    }

  private:
    // Held by reference, so the block must outlive this object.
    const CheckedBlock& block_;
    size_t textOffset_;
    std::vector<SourcePlace> places_;
};

// Every variable name of the task set where it is first written so; the player keeps one
// variable table for the whole run, so names of different tasks meet too.
struct NameUse {
    std::string name;  // CP866, as written
    Place where;
};
using NameUses = std::vector<NameUse>;

void checkScript(const CheckedBlock& block, const BlockNames& names, NameUses& uses,
                 std::vector<Diagnostic>& out) {
    const std::string shown = quoted(block.name);
    // Both early returns come before the scan and the place table, which need a block of loadable
    // size with its text offset inside it.
    if (block.unpacked.size() > kMaxScriptBlockSize)
        return out.push_back({block.entry, true,
                              "script " + shown + " unpacks to " +
                                  std::to_string(block.unpacked.size()) +
                                  " bytes; the player loads scripts below 65535 bytes"});
    const long textOffset = scriptTextOffset(block.unpacked);
    if (textOffset < 0)
        return out.push_back(
            {block.entry, true, "script " + shown + ": its text offset lies outside the block"});

    ScriptScan scan = scanScript(block.unpacked);
    for (const NamedBlock& named : scan.names) {
        // A script may name "exit" without a block of that name; only this lower-case spelling is
        // let through.
        if (named.type == 'C' && named.name == "exit") continue;
        const auto it = names.find(named.type);
        if (it != names.end() && it->second.count(named.name)) continue;
        scan.findings.push_back(
            {named.offset, true,
             std::string("no ") + typeWord(named.type) + " block named " + quoted(named.name)});
    }
    // The missing blocks were appended behind the scan's own findings; sorting by offset puts both
    // in text order, and the stable sort keeps the scan's finding first where two share an offset.
    std::stable_sort(
        scan.findings.begin(), scan.findings.end(),
        [](const ScriptFinding& a, const ScriptFinding& b) { return a.offset < b.offset; });
    const ScriptPlaces places(block, static_cast<size_t>(textOffset));
    for (ScriptFinding& f : scan.findings)
        out.push_back({places.at(f.offset), f.error, std::move(f.text)});
    // Places are worked out now because the table lives only for this call, while the uses are
    // kept until all blocks are done.
    for (const VariableUse& v : scan.variables) uses.push_back({v.name, places.at(v.offset)});
}

// Letter case is ignored, so writing one name in two cases gives no warning. The sizes are
// compared first because std::equal would otherwise read past the end of a shorter b.
bool sameSpelling(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldAscii(static_cast<uint8_t>(x)) == foldAscii(static_cast<uint8_t>(y));
           });
}

// Two spellings the player reads as one name: at the first use of the later one.
void checkVariableNames(const NameUses& uses, std::vector<Diagnostic>& out) {
    // The pointers refer to elements of uses, which must not grow while this runs.
    std::map<std::string, std::vector<const NameUse*>> spellings;  // by the name kept
    for (const NameUse& use : uses) {
        std::vector<const NameUse*>& seen = spellings[variableKey(use.name)];
        // A spelling already seen under this key is skipped, so later uses of it add no further
        // warning.
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const NameUse* u) { return sameSpelling(u->name, use.name); }))
            continue;
        // The first spelling stays in front and every later one is compared with it: three
        // spellings of one key give two warnings, both naming the first.
        seen.push_back(&use);
        if (seen.size() < 2) continue;
        const std::string key = normaliseName(seen.front()->name.c_str()).name;
        const bool string = key.back() == '$';
        out.push_back(
            {use.where, false,
             quoted(use.name) + " and " + quoted(seen.front()->name) +
                 " are one variable: the player keeps only " +
                 (string ? "the first 3 characters and the '$'" : "the first 4 characters") +
                 " of a name (" + quoted(key) + ")"});
    }
}

void checkMap(const CheckedBlock& block, std::vector<Diagnostic>& out) {
    if (block.unpacked.size() > kMaxMapBytes)
        out.push_back({block.entry, true,
                       "map " + quoted(block.name) + " is " +
                           std::to_string(block.unpacked.size()) +
                           " bytes; the player's character grid takes at most 4801"});
}

// The tests do not exclude each other, so one block can give several diagnostics.
void checkBlock(const CheckedBlock& block, const BlockNames& names, NameUses& uses,
                std::vector<Diagnostic>& out) {
    const std::string shown = quoted(block.name);
    if (block.name.size() > kMaxBlockName)
        out.push_back({block.entry, true,
                       "block name " + shown + " is " + std::to_string(block.name.size()) +
                           " characters; at most 21 fit"});
    if ((block.type == 'B' || block.type == 'C') && block.mode != '1')
        out.push_back({block.entry, false,
                       std::string(typeWord(block.type)) + " " + shown + " has compress mode '" +
                           block.mode + "'; the player unpacks only mode '1' (ERR 022)"});
    // The limit applies to the packed bytes plus the block header, not to the unpacked size.
    const size_t total = kBlockHeaderBytes + block.stored.size();
    if (total > kStreamingBlockLimit)
        out.push_back({block.entry, false,
                       "block " + shown + " is " + std::to_string(total) +
                           " bytes with its header; a machine with little memory loads at "
                           "most 60000 (ERR 065)"});
    if (block.type == 'A') {
        for (std::string& problem : pictureProblems(block.unpacked, block.stored))
            out.push_back({block.entry, true, "picture " + shown + ": " + problem});
    } else if (block.type == 'B') {
        checkMap(block, out);
    } else if (block.type == 'C') {
        checkScript(block, names, uses, out);
    }
}

}  // namespace

std::string formatDiagnostic(const Diagnostic& diagnostic) {
    std::string out;
    out.reserve(diagnostic.where.file.size() + 40 + diagnostic.text.size());  // one allocation
    out += diagnostic.where.file;
    if (diagnostic.where.line != 0) {
        out += ':';
        out += std::to_string(diagnostic.where.line);
        if (diagnostic.where.column != 0) {
            out += ':';
            out += std::to_string(diagnostic.where.column);
        }
    }
    out += diagnostic.error ? ": error: " : ": warning: ";
    out += diagnostic.text;
    return out;
}

std::vector<Diagnostic> checkTaskSet(const std::vector<CheckedBlock>& blocks) {
    BlockNames names;
    for (const CheckedBlock& block : blocks) names[block.type].insert(block.name);
    std::vector<Diagnostic> out;
    NameUses uses;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Testing for equality rather than "at least" gives the warning once, at the first block
        // over the limit.
        if (i == kStreamingBlockCount)
            out.push_back({blocks[i].entry, false,
                           "more than 64 blocks; a machine with little memory cannot load the "
                           "task set (ERR 064)"});
        checkBlock(blocks[i], names, uses, out);
    }
    checkVariableNames(uses, out);
    return out;
}

}  // namespace zev::authoring
