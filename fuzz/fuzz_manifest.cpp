// The manifest reader of zevc on arbitrary text; every name and file it accepts, quoted
// again, reads back as the same value.
#include <cstdlib>
#include <string>
#include <string_view>

#include "authoring/manifest.h"
#include "fuzz_player.h"

namespace {

using namespace zev::authoring;

// Each word ends in a space, so the caller can append the first quoted field directly.
const char* keyword(EntryKind kind) {
    switch (kind) {
        case EntryKind::Description:
            return "description ";
        case EntryKind::Header:
            return "header ";
        case EntryKind::Script:
            return "script ";
        case EntryKind::Picture:
            return "picture ";
        case EntryKind::Map:
            return "map ";
        case EntryKind::Score:
            return "score ";
    }
    return "";
}

// Rebuilds the line from the parsed values, not from the input's text: max 10 and pass 5 end it in
// " 10 5", while without a pass it stops after the 10.
void expectScoreReadBack(const ManifestEntry& e) {
    const zev::ScoreDeclaration& s = e.score;
    std::string line = "score " + quoteManifestField(s.variable) + " " + std::to_string(s.max);
    if (s.pass) line += " " + std::to_string(*s.pass);
    const Manifest again = parseManifest(line + "\n", "again");
    // The count is tested before entries[0] is touched, since a failed parse may leave no entry.
    // Comparing pass also tells an absent one from a pass of 0.
    if (!again.problems.empty() || again.entries.size() != 1 ||
        again.entries[0].score.variable != s.variable || again.entries[0].score.max != s.max ||
        again.entries[0].score.pass != s.pass)
        std::abort();
}

// The entry's fields written back into a line of its kind and read again.
void expectReadBack(const ManifestEntry& e) {
    if (e.kind == EntryKind::Score) return expectScoreReadBack(e);
    // Descriptions and headers have a single field; the other kinds that get here name a file too.
    const bool block = e.kind != EntryKind::Description && e.kind != EntryKind::Header;
    std::string line = keyword(e.kind) + quoteManifestField(e.name);
    if (block) line += " " + quoteManifestField(e.file, FieldText::Path);
    const Manifest again = parseManifest(line + "\n", "again");
    // The file is compared for the one-field kinds as well, though their line carries none.
    if (!again.problems.empty() || again.entries.size() != 1 || again.entries[0].name != e.name ||
        again.entries[0].file != e.file)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Manifest m = parseManifest(text, "fuzz");
    // The text is dropped; the call only exercises the formatter on arbitrary problems.
    for (const Diagnostic& d : m.problems) formatDiagnostic(d);
    // One problem anywhere skips the read-back of all entries.
    if (!m.problems.empty()) return 0;
    for (const ManifestEntry& e : m.entries) expectReadBack(e);
    return 0;
}
