#include "authoring/manifest.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "authoring/container_writer.h"
#include "platform/cp866.h"

namespace zev::authoring {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A problem at a column of the line being read.
struct LineError : std::runtime_error {
    LineError(size_t column, const std::string& text) : std::runtime_error(text), column(column) {}
    size_t column;
};

// One character of a line, or one raw byte written as \xHH.
struct Unit {
    char32_t cp = 0;
    bool raw = false;
    size_t column = 0;
};

struct Field {
    std::vector<Unit> units;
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

bool isControl(char32_t cp) {
    return cp < 0x20 || cp == 0x7F;
}

// The characters of one line with their columns.
std::vector<Unit> decodeLine(std::string_view line) {
    std::vector<Unit> units;
    units.reserve(line.size());
    for (size_t pos = 0; pos < line.size();) {
        Unit u{0, false, units.size() + 1};
        if (!decodeUtf8(line, pos, u.cp)) throw LineError(u.column, "not UTF-8");
        units.push_back(u);
    }
    return units;
}

int hexDigit(char32_t cp) {
    if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
    if (cp >= 'a' && cp <= 'f') return static_cast<int>(cp - 'a' + 10);
    if (cp >= 'A' && cp <= 'F') return static_cast<int>(cp - 'A' + 10);
    return -1;
}

// The escape at line[i] (a backslash) inside quotes; i moves past it.
Unit readEscape(const std::vector<Unit>& line, size_t& i) {
    const size_t column = line[i].column;
    const char32_t next = i + 1 < line.size() ? line[i + 1].cp : 0;
    if (next == '"' || next == '\\') {
        i += 2;
        return {next, false, column};
    }
    if (next == 'x') {
        const int high = i + 2 < line.size() ? hexDigit(line[i + 2].cp) : -1;
        const int low = i + 3 < line.size() ? hexDigit(line[i + 3].cp) : -1;
        if (high < 0 || low < 0) throw LineError(column, "\\x needs two hexadecimal digits");
        i += 4;
        return {static_cast<char32_t>(high * 16 + low), true, column};
    }
    throw LineError(column, "unknown escape; inside quotes only \\\", \\\\ and \\xHH are escapes");
}

// A tab is allowed inside quotes, where it is no separator.
void refuseControl(const Unit& u) {
    if (isControl(u.cp) && u.cp != '\t')
        throw LineError(
            u.column, "control character " + codePoint(u.cp) + "; write it as \\xHH inside quotes");
}

// A field takes at most the rest of the line: one allocation for its units.
Field fieldAt(const std::vector<Unit>& line, size_t i) {
    Field f{{}, line[i].column};
    f.units.reserve(line.size() - i);
    return f;
}

Field readQuoted(const std::vector<Unit>& line, size_t& i) {
    Field f = fieldAt(line, i);
    for (++i; i == line.size() || line[i].cp != '"';) {
        if (i == line.size()) throw LineError(f.column, "unterminated quote");
        if (line[i].cp == '\\') {
            f.units.push_back(readEscape(line, i));
        } else {
            refuseControl(line[i]);
            f.units.push_back(line[i++]);
        }
    }
    ++i;
    if (i < line.size() && !isBlank(line[i].cp))
        throw LineError(line[i].column, "a blank must follow the closing quote");
    return f;
}

Field readBare(const std::vector<Unit>& line, size_t& i) {
    Field f = fieldAt(line, i);
    for (; i < line.size() && !isBlank(line[i].cp); ++i) {
        const Unit& u = line[i];
        if (u.cp == '"') throw LineError(u.column, "a quote inside a field; quote the whole field");
        refuseControl(u);
        f.units.push_back(u);
    }
    return f;
}

std::vector<Field> splitFields(const std::vector<Unit>& line) {
    std::vector<Field> fields;
    for (size_t i = 0; i < line.size();) {
        if (isBlank(line[i].cp)) {
            ++i;
        } else {
            fields.push_back(line[i].cp == '"' ? readQuoted(line, i) : readBare(line, i));
        }
    }
    return fields;
}

// The field as CP866 bytes (names, texts, option values).
std::string cp866Of(const Field& f) {
    std::string out;
    for (const Unit& u : f.units) {
        uint8_t byte = static_cast<uint8_t>(u.cp);
        if (!u.raw && !unicodeToCp866(u.cp, byte))
            throw LineError(u.column, codePoint(u.cp) + " has no CP866 code");
        out += static_cast<char>(byte);
    }
    return out;
}

// The field as path bytes: UTF-8, raw bytes as they are.
std::string pathOf(const Field& f) {
    std::string out;
    for (const Unit& u : f.units) {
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
std::string withoutNul(const Field& f, std::string text) {
    for (const Unit& u : f.units)
        if (u.cp == 0) throw LineError(u.column, "a NUL byte");
    return text;
}

std::string blockName(const Field& f) {
    std::string name = withoutNul(f, cp866Of(f));
    if (name.size() > kMaxBlockName)
        throw LineError(f.column, "the name " + shown(f) + " is " + std::to_string(name.size()) +
                                      " CP866 characters; at most 21 fit");
    return name;
}

std::string headerText(const Field& f) {
    std::string text = withoutNul(f, cp866Of(f));
    if (text.size() > kMaxDescription)
        throw LineError(f.column, "the text is " + std::to_string(text.size()) +
                                      " CP866 characters; at most 63 fit");
    return text;
}

std::string lowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

SourceKind sourceKind(EntryKind kind, const Field& f, const std::string& path) {
    const size_t dot = path.find_last_of("./");
    const std::string ext =
        dot == std::string::npos || path[dot] != '.' ? std::string() : lowerAscii(path.substr(dot));
    if (ext == ".bin") return SourceKind::Raw;
    if (kind == EntryKind::Script && ext == ".bas") return SourceKind::Basic;
    if (kind == EntryKind::Picture && ext == ".png") return SourceKind::Png;
    if (kind == EntryKind::Map && ext == ".txt") return SourceKind::MapText;
    const char* wanted = kind == EntryKind::Script    ? ".bas (BASIC source)"
                         : kind == EntryKind::Picture ? ".png (an image)"
                                                      : ".txt (map text)";
    throw LineError(f.column, "the file " + shown(f) + " must end in " + wanted +
                                  " or .bin (the block's bytes)");
}

std::string sourcePath(const Field& f) {
    std::string path = withoutNul(f, pathOf(f));
    if (path.empty()) throw LineError(f.column, "an empty file name");
    if (path[0] == '/')
        throw LineError(f.column, "the file must be relative to the manifest's folder");
    return path;
}

long number(const Field& f, const std::string& value, long high) {
    long v = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || v < 0 ||
        v > high)
        throw LineError(f.column, "bad value in " + shown(f) + ": a number from 0 to " +
                                      std::to_string(high) + " is needed");
    return v;
}

char compressMode(const Field& f, const std::string& value) {
    if (value.size() != 1)
        throw LineError(f.column, "bad value in " + shown(f) + ": one character is needed");
    if (value[0] == '\0') throw LineError(f.column, "compress mode 0 would end the block walk");
    if (value[0] == 'Z')
        throw LineError(f.column, "compress mode 'Z' would be taken for a file header");
    return value[0];
}

// One option field of a block entry.
void applyOption(ManifestEntry& e, const Field& f, std::vector<std::string>& seen) {
    const std::string text = cp866Of(f);
    const size_t eq = text.find('=');
    const std::string key = text.substr(0, eq);
    const bool picture = e.kind == EntryKind::Picture;
    const bool known =
        key == "compress" || (picture && (key == "mode" || key == "x" || key == "y" ||
                                          key == "dither" || key == "palette"));
    if (!known) throw LineError(f.column, "unknown option " + shown(f));
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
        throw LineError(f.column, "option '" + key + "' given twice");
    seen.push_back(key);
    if (key != "compress" && e.source == SourceKind::Raw)
        throw LineError(f.column, "'" + key +
                                      "' is for pictures made from .png; a .bin picture is "
                                      "taken as it is");
    if (key == "dither") {
        if (eq != std::string::npos) throw LineError(f.column, "'dither' takes no value");
        e.picture.dither = true;
        return;
    }
    if (eq == std::string::npos) throw LineError(f.column, "option '" + key + "' needs '='");
    const std::string value = text.substr(eq + 1);
    if (key == "compress") e.compress = compressMode(f, value);
    if (key == "mode") e.picture.mode = static_cast<uint8_t>(number(f, value, 2));
    if (key == "x") e.picture.x = static_cast<uint16_t>(number(f, value, 65535));
    if (key == "y") e.picture.y = static_cast<uint16_t>(number(f, value, 65535));
    if (key == "palette") {
        e.paletteFile = pathOf(f).substr(eq + 1);
        if (e.paletteFile.empty() || e.paletteFile[0] == '/')
            throw LineError(f.column,
                            "palette= needs a PNG file relative to the manifest's folder");
        e.paletteColumn = f.column;
    }
}

ManifestEntry blockEntry(EntryKind kind, const std::vector<Field>& fields, size_t endColumn) {
    const char* word = kind == EntryKind::Script    ? "script"
                       : kind == EntryKind::Picture ? "picture"
                                                    : "map";
    if (fields.size() < 3)
        throw LineError(endColumn, std::string(word) + " needs a NAME and a FILE");
    ManifestEntry e;
    e.kind = kind;
    e.name = blockName(fields[1]);
    e.file = sourcePath(fields[2]);
    e.fileColumn = fields[2].column;
    e.source = sourceKind(kind, fields[2], e.file);
    std::vector<std::string> seen;
    for (size_t i = 3; i < fields.size(); ++i) applyOption(e, fields[i], seen);
    return e;
}

// The state carried from line to line.
struct Reader {
    Manifest out;
    size_t descriptionLine = 0;
    size_t scoreLine = 0;
    bool blockSeen = false;
};

constexpr size_t kMaxScoreName = 40;  // with two numbers it fits the score header's text

int32_t scoreNumber(const Field& f, const char* what, int32_t low, int32_t high) {
    const std::string value = cp866Of(f);
    int32_t v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        throw LineError(f.column, std::string(what) + " must be a whole number, not " + shown(f));
    if (v < low || v > high)
        throw LineError(f.column, std::string(what) + " " + value + " is out of range (" +
                                      std::to_string(low) + " to " + std::to_string(high) + ")");
    return v;
}

ManifestEntry scoreEntry(const std::vector<Field>& fields, size_t endColumn) {
    if (fields.size() < 3) throw LineError(endColumn, "score needs a NAME and a MAX");
    if (fields.size() > 4)
        throw LineError(fields[4].column, "unexpected " + shown(fields[4]) + " after PASS");
    ManifestEntry e;
    e.kind = EntryKind::Score;
    e.score.variable = withoutNul(fields[1], cp866Of(fields[1]));
    e.nameColumn = fields[1].column;
    if (e.score.variable.size() > kMaxScoreName)
        throw LineError(fields[1].column, "the score's variable name is longer than 40 characters");
    e.score.max = scoreNumber(fields[2], "MAX", 1, INT32_MAX);
    if (fields.size() == 4) e.score.pass = scoreNumber(fields[3], "PASS", 0, e.score.max);
    return e;
}

ManifestEntry textEntry(EntryKind kind, const std::vector<Field>& fields, size_t endColumn) {
    const bool description = kind == EntryKind::Description;
    if (description && fields.size() < 2) throw LineError(endColumn, "description needs its TEXT");
    if (fields.size() > 2)
        throw LineError(fields[2].column, "unexpected " + shown(fields[2]) +
                                              " after the text; quote a text with spaces");
    ManifestEntry e;
    e.kind = kind;
    if (fields.size() == 2) e.name = headerText(fields[1]);
    return e;
}

ManifestEntry readEntry(Reader& r, const std::vector<Field>& fields, size_t endColumn) {
    const std::string word = pathOf(fields[0]);
    if (word == "description") {
        if (r.descriptionLine != 0)
            throw LineError(fields[0].column, "a second description (the first is on line " +
                                                  std::to_string(r.descriptionLine) + ")");
        if (r.blockSeen)
            throw LineError(fields[0].column,
                            "the description must come before every block and header");
        return textEntry(EntryKind::Description, fields, endColumn);
    }
    if (word == "header") return textEntry(EntryKind::Header, fields, endColumn);
    if (word == "score") {
        if (r.scoreLine != 0)
            throw LineError(fields[0].column, "a second score (the first is on line " +
                                                  std::to_string(r.scoreLine) + ")");
        return scoreEntry(fields, endColumn);
    }
    if (word == "script") return blockEntry(EntryKind::Script, fields, endColumn);
    if (word == "picture") return blockEntry(EntryKind::Picture, fields, endColumn);
    if (word == "map") return blockEntry(EntryKind::Map, fields, endColumn);
    throw LineError(fields[0].column, "unknown entry " + shown(fields[0]) +
                                          " (description, script, picture, map, header or score)");
}

void readLine(Reader& r, std::string_view text, size_t line, const std::string& file) {
    try {
        const std::vector<Unit> units = decodeLine(text);
        const auto first =
            std::find_if(units.begin(), units.end(), [](const Unit& u) { return !isBlank(u.cp); });
        if (first == units.end() || first->cp == '#') return;
        const std::vector<Field> fields = splitFields(units);
        ManifestEntry e = readEntry(r, fields, units.size() + 1);
        e.line = line;
        e.column = fields[0].column;
        if (e.kind == EntryKind::Description) r.descriptionLine = line;
        if (e.kind == EntryKind::Score) r.scoreLine = line;
        r.blockSeen =
            r.blockSeen || (e.kind != EntryKind::Description && e.kind != EntryKind::Score);
        r.out.entries.push_back(std::move(e));
    } catch (const LineError& e) {
        r.out.problems.push_back({{file, line, e.column}, true, e.what()});
    }
}

bool printableCp866(uint8_t byte) {
    return byte >= 0x20 && byte != 0x7F && byte != 0xFF;
}

void appendEscaped(std::string& out, uint8_t byte) {
    char text[8];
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
        if (c == '"' || c == '\\') inner += '\\';
        plain = plain && c != '"' && c != '\\' && c != ' ';
        appendUtf8(inner, cp866ToUnicode(byte));
    }
    return plain;
}

bool quotePath(std::string_view value, std::string& inner) {
    bool plain = true;
    for (size_t pos = 0; pos < value.size();) {
        const size_t at = pos;
        char32_t cp = 0;
        if (!decodeUtf8(value, pos, cp) || isControl(cp)) {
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
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (row.ends_with('\r')) row.remove_suffix(1);
        readLine(r, row, line, file);
    }
    return std::move(r.out);
}

std::string quoteManifestField(std::string_view value, FieldText encoding) {
    std::string inner;
    const bool plain =
        encoding == FieldText::Cp866 ? quoteCp866(value, inner) : quotePath(value, inner);
    if (plain && !value.empty() && value[0] != '#') return inner;
    return "\"" + inner + "\"";
}

}  // namespace zev::authoring
