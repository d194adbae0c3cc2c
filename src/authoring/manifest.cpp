/*
 * Reads manifest text into entries and problems, and writes single values back as manifest fields.
 * A line is decoded into characters, split into fields and read as the entry its first word names;
 * the first step that refuses ends the line with one problem, and reading goes on with the next
 * line. Reader carries what later lines depend on, such as where the description stood, together
 * with buffers that are reused. The quoting functions at the end must stay in step with the
 * splitting rules, so that a written field reads back as the same value.
 */
#include "authoring/manifest.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>

#include "authoring/container_writer.h"
#include "platform/cp866.h"

namespace zev::authoring {
namespace {

// Dropped before the first line is read; left in place it would become part of the first word, and
// that entry would be unknown.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The problem that ends the line being read. Each reading step returns false on a refusal
// and leaves the problem here: a bad line is the usual case in a fuzz run and a frequent one
// while an author writes, and an exception for each costs more than the whole line.
struct LineError {
    // Counted in characters from 1; the end of a line is its length plus 1.
    size_t column = 0;
    std::string text;
};

// The result is always false, so a reading step can record its problem and give up in one return
// statement.
bool refuse(LineError& error, size_t column, std::string text) {
    error = {column, std::move(text)};
    return false;
}

// One character of a line, or one raw byte written as \xHH.
struct Unit {
    // For a raw unit this is the byte's value, 0 to 255, and not a Unicode character.
    char32_t cp = 0;
    bool raw = false;
    // For an escape this is the column of its backslash, so problems point at where it starts.
    size_t column = 0;
};

// A field's units lie in the pool of its line (see splitFields).
struct Field {
    std::span<const Unit> units;
    // Kept apart from the units because a quoted field starts at its quote, one column before its
    // first unit, and a field written as "" has no units.
    size_t column = 0;
};

std::string codePoint(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

bool isBlank(char32_t cp) {
    return cp == ' ' || cp == '\t';
}

// Counts the tab as a control character too; noControl makes the exception for it.
bool isControl(char32_t cp) {
    return cp < 0x20 || cp == 0x7F;
}

// The characters of one line with their columns.
bool decodeLine(std::string_view line, std::vector<Unit>& units, LineError& error) {
    units.clear();
    // A character takes at least one byte, so the byte count is room enough.
    units.reserve(line.size());
    for (size_t pos = 0; pos < line.size();) {
        // Columns count characters, not bytes: in "é x" the x is in column 3 although it is the
        // fourth byte.
        Unit u{0, false, units.size() + 1};
        if (!decodeUtf8(line, pos, u.cp)) return refuse(error, u.column, "not UTF-8");
        units.push_back(u);
    }
    return true;
}

int hexDigit(char32_t cp) {
    if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
    if (cp >= 'a' && cp <= 'f') return static_cast<int>(cp - 'a' + 10);
    if (cp >= 'A' && cp <= 'F') return static_cast<int>(cp - 'A' + 10);
    return -1;
}

// The escape at line[i] (a backslash) inside quotes; i moves past it.
bool readEscape(const std::vector<Unit>& line, size_t& i, std::vector<Unit>& out,
                LineError& error) {
    const size_t column = line[i].column;
    // A backslash at the end of the line gives 0 here, which matches no escape and is refused
    // below.
    const char32_t next = i + 1 < line.size() ? line[i + 1].cp : 0;
    if (next == '"' || next == '\\') {
        i += 2;
        out.push_back({next, false, column});
        return true;
    }
    if (next == 'x') {
        // A digit missing at the line's end counts as a wrong one, so \x4 is refused like \x4G.
        const int high = i + 2 < line.size() ? hexDigit(line[i + 2].cp) : -1;
        const int low = i + 3 < line.size() ? hexDigit(line[i + 3].cp) : -1;
        if (high < 0 || low < 0) return refuse(error, column, "\\x needs two hexadecimal digits");
        i += 4;
        // For \x41 the value is 4 * 16 + 1 = 65. Marked raw, it later goes out as that byte with
        // no conversion from Unicode.
        out.push_back({static_cast<char32_t>(high * 16 + low), true, column});
        return true;
    }
    return refuse(error, column,
                  "unknown escape; inside quotes only \\\", \\\\ and \\xHH are escapes");
}

// A tab is allowed inside quotes, where it is no separator.
bool noControl(const Unit& u, LineError& error) {
    if (isControl(u.cp) && u.cp != '\t')
        return refuse(error, u.column,
                      "control character " + codePoint(u.cp) + "; write it as \\xHH inside quotes");
    return true;
}

bool readQuoted(const std::vector<Unit>& line, size_t& i, std::vector<Unit>& out,
                LineError& error) {
    const size_t column = line[i].column;
    // The loop is entered at the line's end as well, so that a missing closing quote is reported,
    // at the opening quote's column. An escaped quote cannot end the loop, because readEscape
    // moves i past it.
    for (++i; i == line.size() || line[i].cp != '"';) {
        if (i == line.size()) return refuse(error, column, "unterminated quote");
        if (line[i].cp == '\\') {
            if (!readEscape(line, i, out, error)) return false;
        } else {
            if (!noControl(line[i], error)) return false;
            out.push_back(line[i++]);
        }
    }
    ++i;
    // Without this, "a"b would be read as two fields with nothing between them.
    if (i < line.size() && !isBlank(line[i].cp))
        return refuse(error, line[i].column, "a blank must follow the closing quote");
    return true;
}

// A backslash is an ordinary character here, since escapes exist only inside quotes. An option
// whose value holds a blank must therefore be quoted as a whole: "palette=my colours.png", not
// palette="my colours.png".
bool readBare(const std::vector<Unit>& line, size_t& i, std::vector<Unit>& out, LineError& error) {
    for (; i < line.size() && !isBlank(line[i].cp); ++i) {
        const Unit& u = line[i];
        if (u.cp == '"')
            return refuse(error, u.column, "a quote inside a field; quote the whole field");
        if (!noControl(u, error)) return false;
        out.push_back(u);
    }
    return true;
}

// The fields of a line, their units in `pool`: the quotes of a field are left out and an
// escape makes one unit of two or four, so the line's length is room for every field and
// the pool never moves while the fields point into it.
bool splitFields(const std::vector<Unit>& line, std::vector<Unit>& pool, std::vector<Field>& fields,
                 LineError& error) {
    // Clearing keeps the memory from earlier lines but ends the life of their fields' units, so a
    // field must not be used after the next line is split.
    pool.clear();
    fields.clear();
    pool.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        if (isBlank(line[i].cp)) {
            ++i;
            continue;
        }
        const size_t column = line[i].column;
        const size_t first = pool.size();
        if (!(line[i].cp == '"' ? readQuoted(line, i, pool, error)
                                : readBare(line, i, pool, error)))
            return false;
        // At this moment the pool ends where the field ends, so the span from first covers just
        // this field; units added later do not lengthen it.
        fields.push_back({std::span(pool).subspan(first), column});
    }
    return true;
}

// The field as CP866 bytes (names, texts, option values).
bool cp866Of(const Field& f, std::string& out, LineError& error) {
    // Bytes are appended, so out must come in empty.
    for (const Unit& u : f.units) {
        // This value counts only for a raw unit; for others unicodeToCp866 supplies the byte or
        // the field is refused.
        uint8_t byte = static_cast<uint8_t>(u.cp);
        if (!u.raw && !unicodeToCp866(u.cp, byte))
            return refuse(error, u.column, codePoint(u.cp) + " has no CP866 code");
        out += static_cast<char>(byte);
    }
    return true;
}

// The field as path bytes: UTF-8, raw bytes as they are.
std::string pathOf(const Field& f) {
    std::string out;
    for (const Unit& u : f.units) {
        // The escape \xE9 gives the single byte E9, while a typed é gives its two UTF-8 bytes, C3
        // A9.
        if (u.raw) {
            out += static_cast<char>(u.cp);
        } else {
            appendUtf8(out, u.cp);
        }
    }
    return out;
}

std::string shown(const Field& f) {
    return "'" + pathOf(f) + "'";
}

// A value with no NUL byte, which would end the name or text early.
bool noNul(const Field& f, LineError& error) {
    // Only the escape \x00 can bring a NUL this far, because noControl refuses one typed into the
    // line.
    for (const Unit& u : f.units)
        if (u.cp == 0) return refuse(error, u.column, "a NUL byte");
    return true;
}

// The field's CP866 bytes with no NUL byte among them.
bool cp866Text(const Field& f, std::string& out, LineError& error) {
    return cp866Of(f, out, error) && noNul(f, error);
}

bool blockName(const Field& f, std::string& name, LineError& error) {
    if (!cp866Text(f, name, error)) return false;
    // The length is taken after conversion, where a character is one byte; a Cyrillic letter
    // counts once although it takes two bytes in the manifest.
    if (name.size() > kMaxBlockName)
        return refuse(error, f.column,
                      "the name " + shown(f) + " is " + std::to_string(name.size()) +
                          " CP866 characters; at most 21 fit");
    return true;
}

bool headerText(const Field& f, std::string& text, LineError& error) {
    if (!cp866Text(f, text, error)) return false;
    if (text.size() > kMaxDescription)
        return refuse(
            error, f.column,
            "the text is " + std::to_string(text.size()) + " CP866 characters; at most 63 fit");
    return true;
}

// Changes only A to Z and leaves other bytes alone, so the bytes of UTF-8 characters in a path
// survive and the locale plays no part.
std::string lowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

// The kind of source FILE holds, by its extension.
std::optional<SourceKind> sourceOf(EntryKind kind, const std::string& path) {
    // Searching for the last dot or slash keeps a dot in a folder's name from counting: in
    // "maps.v2/one" the slash is found, so there is no extension.
    const size_t dot = path.find_last_of("./");
    const std::string ext =
        dot == std::string::npos || path[dot] != '.' ? std::string() : lowerAscii(path.substr(dot));
    // Accepted for every kind of block, so it is tested before the extensions that belong to one
    // kind.
    if (ext == ".bin") return SourceKind::Raw;
    if (kind == EntryKind::Script && ext == ".bas") return SourceKind::Basic;
    if (kind == EntryKind::Picture && ext == ".png") return SourceKind::Png;
    if (kind == EntryKind::Map && ext == ".txt") return SourceKind::MapText;
    return std::nullopt;
}

bool sourceKind(ManifestEntry& e, const Field& f, LineError& error) {
    // Needs kind and file to be set already; blockEntry calls it after sourcePath for that reason.
    const std::optional<SourceKind> source = sourceOf(e.kind, e.file);
    if (source) {
        e.source = *source;
        return true;
    }
    const char* wanted = e.kind == EntryKind::Script    ? ".bas (BASIC source)"
                         : e.kind == EntryKind::Picture ? ".png (an image)"
                                                        : ".txt (map text)";
    return refuse(
        error, f.column,
        "the file " + shown(f) + " must end in " + wanted + " or .bin (the block's bytes)");
}

bool sourcePath(const Field& f, std::string& path, LineError& error) {
    path = pathOf(f);
    if (!noNul(f, error)) return false;
    if (path.empty()) return refuse(error, f.column, "an empty file name");
    if (path[0] == '/')
        return refuse(error, f.column, "the file must be relative to the manifest's folder");
    return true;
}

// Reads a decimal number that must fill the whole value: "12a" stops short of the end, "-5" is
// below 0 and a number too long for long sets failure, so all three are refused. The cast relies
// on high fitting into T.
template <typename T>
bool number(const Field& f, const std::string& value, long high, T& out, LineError& error) {
    long v = -1;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || failure != std::errc() || end != value.data() + value.size() || v < 0 ||
        v > high)
        return refuse(error, f.column,
                      "bad value in " + shown(f) + ": a number from 0 to " + std::to_string(high) +
                          " is needed");
    out = static_cast<T>(v);
    return true;
}

bool compressMode(const Field& f, const std::string& value, char& mode, LineError& error) {
    // Counted in CP866 bytes, so a single Cyrillic letter or one \xHH escape passes.
    if (value.size() != 1)
        return refuse(error, f.column, "bad value in " + shown(f) + ": one character is needed");
    // The value \x00 can reach this test because applyOption converts with cp866Of, which does not
    // refuse a NUL.
    if (value[0] == '\0')
        return refuse(error, f.column, "compress mode 0 would end the block walk");
    if (value[0] == 'Z')
        return refuse(error, f.column, "compress mode 'Z' would be taken for a file header");
    mode = value[0];
    return true;
}

// One option field of a block entry.
bool applyOption(ManifestEntry& e, const Field& f, std::vector<std::string>& seen,
                 LineError& error) {
    std::string text;
    if (!cp866Of(f, text, error)) return false;
    const size_t eq = text.find('=');
    // With no '=' in the field, eq is npos and the whole text is the key, which is how a bare
    // dither is recognised.
    const std::string key = text.substr(0, eq);
    const bool picture = e.kind == EntryKind::Picture;
    const bool known =
        key == "compress" || (picture && (key == "mode" || key == "x" || key == "y" ||
                                          key == "dither" || key == "palette"));
    // Picture options on a script or map end here, so the steps below meet them only for pictures.
    if (!known) return refuse(error, f.column, "unknown option " + shown(f));
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
        return refuse(error, f.column, "option '" + key + "' given twice");
    seen.push_back(key);
    // Relies on e.source, so the file's extension must have been read before the options.
    if (key != "compress" && e.source == SourceKind::Raw)
        return refuse(error, f.column,
                      "'" + key +
                          "' is for pictures made from .png; a .bin picture is "
                          "taken as it is");
    if (key == "dither") {
        if (eq != std::string::npos) return refuse(error, f.column, "'dither' takes no value");
        e.picture.dither = true;
        return true;
    }
    if (eq == std::string::npos) return refuse(error, f.column, "option '" + key + "' needs '='");
    // Splits at the first '=' only, so "compress==" sets the mode character to '='.
    const std::string value = text.substr(eq + 1);
    if (key == "compress") return compressMode(f, value, e.compress, error);
    if (key == "mode") return number(f, value, 2, e.picture.mode, error);
    if (key == "x") return number(f, value, 65535, e.picture.x, error);
    if (key == "y") return number(f, value, 65535, e.picture.y, error);
    // Taken from the path form, since a file name keeps its UTF-8 bytes while text holds CP866.
    // The index fits both because the key before it is ASCII: '=' is at 7 and the name starts at
    // 8.
    e.paletteFile = pathOf(f).substr(eq + 1);
    if (e.paletteFile.empty() || e.paletteFile[0] == '/')
        return refuse(error, f.column,
                      "palette= needs a PNG file relative to the manifest's folder");
    e.paletteColumn = f.column;
    return true;
}

bool blockEntry(ManifestEntry& e, const std::vector<Field>& fields, size_t endColumn,
                LineError& error) {
    const char* word = e.kind == EntryKind::Script    ? "script"
                       : e.kind == EntryKind::Picture ? "picture"
                                                      : "map";
    // A missing field has no column of its own, so the problem is placed just behind the line's
    // last character.
    if (fields.size() < 3)
        return refuse(error, endColumn, std::string(word) + " needs a NAME and a FILE");
    if (!blockName(fields[1], e.name, error) || !sourcePath(fields[2], e.file, error)) return false;
    e.fileColumn = fields[2].column;
    if (!sourceKind(e, fields[2], error)) return false;
    // Lives for one entry, so the same option may appear again on another line.
    std::vector<std::string> seen;
    for (size_t i = 3; i < fields.size(); ++i)
        if (!applyOption(e, fields[i], seen, error)) return false;
    return true;
}

// The state carried from line to line.
struct Reader {
    Manifest out;
    // 0 means none so far, which works because lines count from 1; the same holds for scoreLine.
    size_t descriptionLine = 0;
    size_t scoreLine = 0;
    // Set by a header as well as by script, picture and map, but not by a score, so a score may
    // stand before the description.
    bool blockSeen = false;
    // The line being read: its characters, its fields and their units, kept for the next.
    std::vector<Unit> units;
    std::vector<Unit> pool;
    std::vector<Field> fields;
};

constexpr size_t kMaxScoreName = 40;  // with two numbers it fits the score header's text

bool scoreNumber(const Field& f, const char* what, int32_t low, int32_t high, int32_t& v,
                 LineError& error) {
    std::string value;
    if (!cp866Of(f, value, error)) return false;
    // A minus sign is read here, so "-5" is a whole number and is refused by the range check below
    // with its own message.
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || failure != std::errc() || end != value.data() + value.size())
        return refuse(error, f.column,
                      std::string(what) + " must be a whole number, not " + shown(f));
    if (v < low || v > high)
        return refuse(error, f.column,
                      std::string(what) + " " + value + " is out of range (" + std::to_string(low) +
                          " to " + std::to_string(high) + ")");
    return true;
}

bool scoreEntry(ManifestEntry& e, const std::vector<Field>& fields, size_t endColumn,
                LineError& error) {
    if (fields.size() < 3) return refuse(error, endColumn, "score needs a NAME and a MAX");
    if (fields.size() > 4)
        return refuse(error, fields[4].column, "unexpected " + shown(fields[4]) + " after PASS");
    if (!cp866Text(fields[1], e.score.variable, error)) return false;
    e.nameColumn = fields[1].column;
    if (e.score.variable.size() > kMaxScoreName)
        return refuse(error, fields[1].column,
                      "the score's variable name is longer than 40 characters");
    // MAX is read before PASS because it is the upper bound for PASS: with "score points 10 12"
    // the 12 is refused as out of range 0 to 10.
    if (!scoreNumber(fields[2], "MAX", 1, INT32_MAX, e.score.max, error)) return false;
    if (fields.size() < 4) return true;
    int32_t pass = 0;
    if (!scoreNumber(fields[3], "PASS", 0, e.score.max, pass, error)) return false;
    // Set only when the line gives a PASS; otherwise the declaration keeps its default.
    e.score.pass = pass;
    return true;
}

bool textEntry(ManifestEntry& e, const std::vector<Field>& fields, size_t endColumn,
               LineError& error) {
    if (e.kind == EntryKind::Description && fields.size() < 2)
        return refuse(error, endColumn, "description needs its TEXT");
    // An unquoted text with spaces ends up here: in "description My set" the word set is the third
    // field and is refused at its column.
    if (fields.size() > 2)
        return refuse(
            error, fields[2].column,
            "unexpected " + shown(fields[2]) + " after the text; quote a text with spaces");
    // Only a header can come here without a text; its name then stays empty.
    return fields.size() < 2 || headerText(fields[1], e.name, error);
}

// The entry's kind from its first field, and the rules of where it may stand.
bool entryKind(const Reader& r, const Field& first, EntryKind& kind, LineError& error) {
    // The word must match exactly, in lower case. Quotes have already been removed, so "map" in
    // quotes also names the entry.
    const std::string word = pathOf(first);
    if (word == "description") {
        if (r.descriptionLine != 0)
            return refuse(error, first.column,
                          "a second description (the first is on line " +
                              std::to_string(r.descriptionLine) + ")");
        if (r.blockSeen)
            return refuse(error, first.column,
                          "the description must come before every block and header");
        kind = EntryKind::Description;
    } else if (word == "header") {
        kind = EntryKind::Header;
    } else if (word == "score") {
        if (r.scoreLine != 0)
            return refuse(
                error, first.column,
                "a second score (the first is on line " + std::to_string(r.scoreLine) + ")");
        kind = EntryKind::Score;
    } else if (word == "script") {
        kind = EntryKind::Script;
    } else if (word == "picture") {
        kind = EntryKind::Picture;
    } else if (word == "map") {
        kind = EntryKind::Map;
    } else {
        return refuse(error, first.column,
                      "unknown entry " + shown(first) +
                          " (description, script, picture, map, header or score)");
    }
    return true;
}

bool readEntry(const Reader& r, const std::vector<Field>& fields, size_t endColumn,
               ManifestEntry& e, LineError& error) {
    // Needs at least one field, which readLineEntry ensures by returning early for a line without
    // a non-blank character.
    if (!entryKind(r, fields[0], e.kind, error)) return false;
    switch (e.kind) {
        case EntryKind::Description:
        case EntryKind::Header:
            return textEntry(e, fields, endColumn, error);
        case EntryKind::Score:
            return scoreEntry(e, fields, endColumn, error);
        default:
            return blockEntry(e, fields, endColumn, error);
    }
}

// The line's entry into the reader, if it holds one; false with the line's problem.
bool readLineEntry(Reader& r, std::string_view text, size_t line, LineError& error) {
    const std::vector<Unit>& units = r.units;
    if (!decodeLine(text, r.units, error)) return false;
    const auto first =
        std::find_if(units.begin(), units.end(), [](const Unit& u) { return !isBlank(u.cp); });
    // Tested after decoding, so a comment line that is not UTF-8 is still a problem.
    if (first == units.end() || first->cp == '#') return true;
    const std::vector<Field>& fields = r.fields;
    ManifestEntry e;
    if (!splitFields(units, r.pool, r.fields, error) ||
        !readEntry(r, fields, units.size() + 1, e, error))
        return false;
    e.line = line;
    e.column = fields[0].column;
    // The reader is changed only once the whole line has been accepted, so a refused description
    // does not block a correct one further down.
    if (e.kind == EntryKind::Description) r.descriptionLine = line;
    if (e.kind == EntryKind::Score) r.scoreLine = line;
    r.blockSeen = r.blockSeen || (e.kind != EntryKind::Description && e.kind != EntryKind::Score);
    r.out.entries.push_back(std::move(e));
    return true;
}

void readLine(Reader& r, std::string_view text, size_t line, const std::string& file) {
    // Made anew for this line, so nothing of an earlier problem can remain in it.
    LineError error;
    if (readLineEntry(r, text, line, error)) return;
    // A field's NUL byte ends the message where it is shown: the text is a C string to the
    // terminal.
    error.text.resize(std::min(error.text.size(), error.text.find('\0')));
    r.out.problems.push_back({{file, line, error.column}, true, std::move(error.text)});
}

bool printableCp866(uint8_t byte) {
    // In CP866 0xFF is the no-break space, which could not be told from a blank when written out.
    return byte >= 0x20 && byte != 0x7F && byte != 0xFF;
}

void appendEscaped(std::string& out, uint8_t byte) {
    char text[8];
    // Two digits are always written, 7 as \x07, because readEscape takes exactly two.
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    out += text;
}

// The quoted form's contents, and whether the field must be quoted at all.
bool quoteCp866(std::string_view value, std::string& inner) {
    bool plain = true;
    for (const char c : value) {
        const uint8_t byte = static_cast<uint8_t>(c);
        if (!printableCp866(byte)) {
            appendEscaped(inner, byte);
            plain = false;
            continue;
        }
        // The added backslash is only undone inside quotes, so a value with either character must
        // not stay bare; the next line sees to that.
        if (c == '"' || c == '\\') inner += '\\';
        // A blank would split a bare field in two.
        plain = plain && c != '"' && c != '\\' && c != ' ';
        appendUtf8(inner, cp866ToUnicode(byte));
    }
    return plain;
}

bool quotePath(std::string_view value, std::string& inner) {
    bool plain = true;
    for (size_t pos = 0; pos < value.size();) {
        // Remembered because pos may have moved by the time a character turns out to need
        // escaping.
        const size_t at = pos;
        char32_t cp = 0;
        if (!decodeUtf8(value, pos, cp) || isControl(cp)) {
            // Escapes a single byte and starts again at the next: for the bytes C3 28 this writes
            // \xC3 and then an ordinary parenthesis. A control character is one byte long, so it
            // is covered whole.
            appendEscaped(inner, static_cast<uint8_t>(value[at]));
            pos = at + 1;
            plain = false;
            continue;
        }
        if (cp == '"' || cp == '\\') inner += '\\';
        plain = plain && cp != '"' && cp != '\\' && cp != ' ';
        inner.append(value.substr(at, pos - at));
    }
    return plain;
}

}  // namespace

Manifest parseManifest(std::string_view text, const std::string& file) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    Reader r;
    for (size_t line = 1; !text.empty(); ++line) {
        const size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        // Without a newline the rest of the text is the last line. A newline at the very end
        // starts no further line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Drops the carriage return of a Windows line ending; otherwise it would be refused as a
        // control character.
        if (row.ends_with('\r')) row.remove_suffix(1);
        readLine(r, row, line, file);
    }
    // The move is needed because out is a member of a local object, and returning it plainly would
    // copy the entries and problems.
    return std::move(r.out);
}

std::string quoteManifestField(std::string_view value, FieldText encoding) {
    std::string inner;
    const bool plain =
        encoding == FieldText::Cp866 ? quoteCp866(value, inner) : quotePath(value, inner);
    // An empty value must be written as "" or the field would vanish from the line, and a leading
    // '#' could turn the line into a comment.
    if (plain && !value.empty() && value[0] != '#') return inner;
    return "\"" + inner + "\"";
}

}  // namespace zev::authoring
