// The manifest of a task-set folder ("taskset.txt"): one entry per line, in container order.
//
//   description TEXT                     the first FileHeader's description (once, first)
//   script NAME FILE [compress=C]
//   picture NAME FILE [mode=0|1|2] [x=N] [y=N] [dither] [compress=C]
//   map NAME FILE [compress=C]
//   header [TEXT]                        a further FileHeader at this place
//   score NAME MAX [PASS]                the numeric variable NAME is the score, out of MAX
//
// UTF-8 text; blank lines and lines whose first non-blank character is '#' are skipped.
// Fields are separated by spaces or tabs. A field may be written in double quotes, inside
// which \" and \\ stand for themselves and \xHH for one raw byte of the field's value (a
// CP866 byte in names and texts, a byte of the path in FILE); nothing else is an escape.
// FILE is relative to the manifest's folder; its extension says what it holds: .bas UTF-8
// BASIC source, .png a picture, .txt map text, .bin the block's unpacked bytes as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/picture_builder.h"
#include "authoring/task_checks.h"
#include "format/score_header.h"

namespace zev::authoring {

inline constexpr std::string_view kManifestName = "taskset.txt";

enum class EntryKind { Description, Script, Picture, Map, Header, Score };
enum class SourceKind { Basic, Png, MapText, Raw };  // by FILE's extension

struct ManifestEntry {
    EntryKind kind = EntryKind::Script;
    size_t line = 0;    // 1-based
    size_t column = 0;  // of the entry's first field, in characters
    // Blocks: the block name. Description and header: the text. CP866 in both.
    std::string name;
    // Blocks only.
    std::string file;  // the path bytes as written (relative to the manifest's folder)
    size_t fileColumn = 0;
    SourceKind source = SourceKind::Basic;
    char compress = '1';     // the block's compress-mode character
    PictureOptions picture;  // pictures from .png only
    // palette=FILE: a PNG of at most 256 pixels, each (row by row) the next colour of the
    // picture's palette.
    std::string paletteFile;
    size_t paletteColumn = 0;
    // Score only: the declaration (name in `score.variable`) and where its NAME stands.
    ScoreDeclaration score;
    size_t nameColumn = 0;
};

struct Manifest {
    std::vector<ManifestEntry> entries;  // in file order, description included
    std::vector<Diagnostic> problems;    // one per bad line at most; empty when all is well
};

// The manifest text; `file` names it in the problems' places. Never throws for bad text.
Manifest parseManifest(std::string_view text, const std::string& file);

// How a field's value is encoded, for writing it back.
enum class FieldText {
    Cp866,  // block names and texts: every byte is a CP866 character
    Path,   // file names: UTF-8 where it is valid, other bytes as they are
};

// The field as a manifest line holds it: bare when that reads back the same, otherwise in
// double quotes with '"' and '\' escaped and every byte that is no printable character
// (control characters, DEL, CP866 0xFF; in a path also bytes that are not UTF-8) as \xHH.
std::string quoteManifestField(std::string_view value, FieldText encoding = FieldText::Cp866);

}  // namespace zev::authoring
