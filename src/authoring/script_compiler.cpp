#include "authoring/script_compiler.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/cp866.h"

namespace zev::authoring {
namespace {

std::string positioned(size_t line, size_t column, const std::string& what) {
    if (line == 0) return what;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

std::string codePointName(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// Returns false so that a caller can record the problem and fail in one return statement.
bool refuse(ScriptProblem& problem, size_t line, size_t column, std::string message) {
    problem = {line, column, std::move(message)};
    return false;
}

// One line of the source in CP866 (one byte per character, so column = index + 1), in `out`,
// whose room serves the next line.
bool lineToCp866(std::string_view utf8, size_t line, std::string& out, ScriptProblem& problem) {
    out.clear();
    size_t pos = 0;
    size_t column = 0;
    while (pos < utf8.size()) {
        ++column;
        char32_t cp;
        if (!decodeUtf8(utf8, pos, cp))
            return refuse(problem, line, column, "the source is not valid UTF-8");
        // The caller has already cut the CR of a CR LF, so any CR seen here stands alone.
        if (cp == U'\r')
            return refuse(problem, line, column, "a CR that does not end a line (CR LF)");
        // A 0 also ends a pool string, so inside a literal or comment it would cut the text short.
        if (cp == 0)
            return refuse(problem, line, column, "a NUL character (it would end the program)");
        uint8_t byte;
        if (!unicodeToCp866(cp, byte)) {
            std::string shown;
            appendUtf8(shown, cp);
            return refuse(
                problem, line, column,
                "character " + codePointName(cp) + " '" + shown + "' does not exist in CP866");
        }
        out += static_cast<char>(byte);
    }
    return true;
}

struct Reference {
    size_t textPosition;  // of the '"' or ''' in the program text
    size_t entry;         // pool entry
};

}  // namespace

ScriptCompileError::ScriptCompileError(size_t line, size_t column, const std::string& what)
    : std::runtime_error(positioned(line, column, what)),
      line_(line),
      column_(column),
      message_(what) {}

bool tryCompileScript(std::string_view source, ScriptBlock& result, ScriptProblem& problem,
                      const CompileOptions& options) {
    if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);

    std::vector<std::string> entries;  // pool texts, in order of first appearance
    std::unordered_map<std::string, size_t> entryOf;
    std::vector<Reference> refs;
    std::vector<uint8_t> text;
    // Clears whatever the caller passed in. After a refusal the bytes are still empty, but places
    // and counts may be partly filled.
    result = ScriptBlock{};
    // Room for a text of the source's length and a line end for every few characters.
    text.reserve(source.size() + source.size() / 4 + 2);
    result.textPlaces.reserve(text.capacity());

    // Returns the index of the entry for a string. With shareEqualTexts a repeated string gets the
    // index of its first appearance; otherwise each use adds an entry of its own.
    const auto addEntry = [&](std::string t) {
        if (options.shareEqualTexts) {
            const auto it = entryOf.find(t);
            if (it != entryOf.end()) return it->second;
            entryOf.emplace(t, entries.size());
        }
        entries.push_back(std::move(t));
        return entries.size() - 1;
    };

    size_t line = 0;
    size_t start = 0;
    std::string cp;
    while (start < source.size()) {
        ++line;
        size_t end = source.find('\n', start);
        const size_t next = end == std::string_view::npos ? source.size() : end + 1;
        if (end == std::string_view::npos) end = source.size();
        std::string_view raw = source.substr(start, end - start);
        // The CR goes only when an LF follows. One at the very end of the source stays and is
        // refused by lineToCp866.
        if (!raw.empty() && raw.back() == '\r' && end < source.size()) raw.remove_suffix(1);
        if (!lineToCp866(raw, line, cp, problem)) return false;
        // Text and textPlaces grow together, so textPlaces[n] is the source place of text[n]; the
        // bytes of one mark share the column of its quote.
        const auto emit = [&](std::initializer_list<uint8_t> bytes, size_t column) {
            const SourcePlace place{static_cast<uint32_t>(line), static_cast<uint32_t>(column)};
            // One to three bytes: appended one by one into the reserved room, which costs
            // less than two range inserts (the BASIC fuzz target runs 40% faster so).
            for (const uint8_t byte : bytes) {
                text.push_back(byte);
                result.textPlaces.push_back(place);
            }
        };
        for (size_t i = 0; i < cp.size();) {
            const char c = cp[i];
            if (c == '"') {
                // Searching from the opening quote to the next one and jumping behind it keeps an
                // apostrophe inside a literal from starting a comment.
                const size_t close = cp.find('"', i + 1);
                if (close == std::string::npos)
                    return refuse(problem, line, i + 1, "unterminated string literal");
                // The mark's position is taken before emit adds it; the two zero bytes after it
                // are filled in once the pool is laid out.
                refs.push_back({text.size(), addEntry(cp.substr(i + 1, close - i - 1))});
                emit({'"', 0, 0}, i + 1);
                ++result.literals;
                i = close + 1;
            } else if (c == '\'') {
                // A comment runs to the end of the line, so quotes inside it are plain text and
                // nothing is left to scan.
                refs.push_back({text.size(), addEntry(cp.substr(i + 1))});
                emit({'\'', 0, 0}, i + 1);
                ++result.comments;
                break;
            } else {
                emit({static_cast<uint8_t>(c)}, i + 1);
                ++i;
            }
        }
        // Each line gets CR LF, including a last line that had no line end in the source.
        emit({'\r', '\n'}, cp.size() + 1);
        start = next;
    }

    // Pool layout: each entry either gets its own place or, with shareSuffixes, lies at the
    // tail of a longer entry (its host).
    const size_t count = entries.size();
    std::vector<size_t> host(count);
    // An entry that is its own host gets its own place in the pool.
    for (size_t i = 0; i < count; ++i) host[i] = i;
    if (options.shareSuffixes && count > 1) {
        std::vector<size_t> order(count);
        for (size_t i = 0; i < count; ++i) order[i] = i;
        const auto reversed = [&](size_t i) {
            return std::string(entries[i].rbegin(), entries[i].rend());
        };
        // Reversed, a suffix becomes a prefix, and sorting puts a string directly before those
        // that start with it. Comparing neighbours is therefore enough to find a host.
        std::vector<std::string> rev(count);
        for (size_t i = 0; i < count; ++i) rev[i] = reversed(i);
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rev[a] < rev[b]; });
        // Runs from the end so that host[b] is already final and chains lead straight to the
        // longest string. END, SEND and WEEKEND sort reversed as DNE, DNEKEEW, DNES, so END is
        // hosted by WEEKEND.
        for (size_t j = count - 1; j-- > 0;) {
            const size_t a = order[j], b = order[j + 1];
            // Equal strings pass this test too, so suffix sharing merges duplicates even without
            // shareEqualTexts.
            if (rev[b].size() >= rev[a].size() && rev[b].compare(0, rev[a].size(), rev[a]) == 0)
                host[a] = host[b];
        }
    }
    std::vector<size_t> offset(count, 0);
    std::vector<uint8_t> pool;
    for (size_t i = 0; i < count; ++i) {
        if (host[i] != i) continue;
        // Offsets count from the start of the block, hence the 2 for the text offset field.
        offset[i] = 2 + pool.size();
        pool.insert(pool.end(), entries[i].begin(), entries[i].end());
        pool.push_back(0);
        ++result.poolEntries;
    }
    // A second pass, since a host may come later in the list than its suffix. With SEND at 2 and
    // WEEKEND at 7, END lies at 7 + 7 - 3 = 11 and shares the host's closing 0.
    for (size_t i = 0; i < count; ++i)
        if (host[i] != i) offset[i] = offset[host[i]] + entries[host[i]].size() - entries[i].size();

    const size_t total = 2 + pool.size() + text.size();
    // Must come before the offsets are stored, as they are cut to 16 bits below.
    if (total > kMaxScriptBlockSize)
        return refuse(problem, 0, 0,
                      "the script block would be " + std::to_string(total) +
                          " bytes; it must stay below 65535 (pool " + std::to_string(pool.size()) +
                          ", text " + std::to_string(text.size()) + " bytes)");
    for (const Reference& r : refs) {
        const size_t o = offset[r.entry];
        text[r.textPosition + 1] = static_cast<uint8_t>(o & 0xFF);
        text[r.textPosition + 2] = static_cast<uint8_t>(o >> 8);
    }
    // For the one line PRINT "HI" the pool is HI and a 0, so the text starts at 5, the literal
    // points to 2, and the block is 2 + 3 + 11 = 16 bytes.
    result.textOffset = static_cast<uint16_t>(2 + pool.size());
    result.bytes.reserve(total);
    result.bytes.push_back(static_cast<uint8_t>(result.textOffset & 0xFF));
    result.bytes.push_back(static_cast<uint8_t>(result.textOffset >> 8));
    result.bytes.insert(result.bytes.end(), pool.begin(), pool.end());
    result.bytes.insert(result.bytes.end(), text.begin(), text.end());
    return true;
}

// The throwing form of tryCompileScript.
ScriptBlock compileScript(std::string_view source, const CompileOptions& options) {
    ScriptBlock block;
    ScriptProblem problem;
    if (!tryCompileScript(source, block, problem, options))
        throw ScriptCompileError(problem.line, problem.column, problem.message);
    return block;
}

namespace {

// The parts one after another, in one allocation: arbitrary blocks make many issues.
std::string joined(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    for (const std::string_view part : parts) out += part;
    return out;
}

// A placeholder of the source, in brackets that CP866 lacks.
void appendBracketed(std::string& src, std::initializer_list<std::string_view> parts) {
    src += "\u27E6";
    for (const std::string_view part : parts) src += part;
    src += "\u27E7";
}

// Callers pass two-byte values, so 0x and four digits fit the buffer.
std::string hex4(uint32_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

}  // namespace

DecompiledScript decompileScript(std::span<const uint8_t> block) {
    DecompiledScript out;
    const size_t size = block.size();
    if (size < 2) {
        out.issues.push_back({0, "block shorter than its 2-byte text offset"});
        return out;
    }
    const uint32_t textOffset = block[0] | (block[1] << 8);
    // An offset equal to the size is an empty text and passes; one below 2 would lie in the offset
    // field itself.
    if (textOffset < 2 || textOffset > size) {
        out.issues.push_back({0, joined({"text offset ", hex4(textOffset), " outside the block"})});
        return out;
    }
    // The pool text at `offset`, when it is a NUL-terminated text inside the pool.
    const auto poolText = [&](uint32_t offset) -> std::optional<std::string_view> {
        // The offset may point into the middle of a pool string, as shared suffixes do, but the
        // closing 0 must come before the program text.
        if (offset < 2 || offset >= textOffset) return std::nullopt;
        for (uint32_t i = offset; i < textOffset; ++i)
            if (block[i] == 0)
                return std::string_view(reinterpret_cast<const char*>(block.data()) + offset,
                                        i - offset);
        return std::nullopt;
    };
    // A line end in a pool string would split the source line and change what follows it.
    const auto hasLineEnd = [](std::string_view t) {
        return t.find('\r') != std::string_view::npos || t.find('\n') != std::string_view::npos;
    };
    std::string& src = out.source;
    size_t pos = textOffset;
    // Starts true so that an empty text raises no issue about its missing line end.
    bool endsWithLine = true;
    // A 0 byte ends the program; bytes behind it are not turned into source.
    while (pos < size && block[pos] != 0) {
        const uint8_t b = block[pos];
        if (b == '"' || b == '\'') {
            const bool literal = b == '"';
            const char* what = literal ? "literal" : "comment";
            // Both offset bytes must be inside the block. If not, nothing after the mark can be
            // read, so the walk stops here.
            if (pos + 2 >= size) {
                out.issues.push_back({pos, joined({what, " mark without its 2-byte offset"})});
                appendBracketed(src, {"truncated ", what});
                endsWithLine = false;
                break;
            }
            const uint32_t offset = block[pos + 1] | (block[pos + 2] << 8);
            const auto t = poolText(offset);
            // Written before the checks, so even a placeholder for a damaged comment stays a
            // comment.
            if (!literal) src += '\'';
            if (!t) {
                const std::string at = hex4(offset);
                out.issues.push_back(
                    {pos, joined({what, " offset ", at, " does not lead to a text in the pool"})});
                appendBracketed(src, {"bad ", what, ": offset ", at, " outside the pool"});
            } else if (hasLineEnd(*t) || (literal && t->find('"') != std::string_view::npos)) {
                const std::string at = hex4(offset);
                out.issues.push_back(
                    {pos, joined({what, " at ", at, " holds a character a source line cannot"})});
                appendBracketed(src, {what, " ", at, " not expressible in source"});
            } else {
                if (literal) src += '"';
                src += cp866ToUtf8(*t);
                if (literal) src += '"';
            }
            // Skips the mark and its offset even when the offset was bad, so the walk goes on with
            // the next statement byte.
            pos += 3;
            endsWithLine = false;
        } else if (b == '\r' && pos + 1 < size && block[pos + 1] == '\n') {
            // The source gets a bare LF; compiling it again restores the CR LF.
            src += '\n';
            pos += 2;
            endsWithLine = true;
        } else if (b == '\r' || b == '\n') {
            out.issues.push_back({pos, b == '\r' ? "CR without LF" : "LF without CR"});
            appendBracketed(src, {b == '\r' ? "CR" : "LF"});
            ++pos;
            endsWithLine = false;
        } else {
            appendUtf8(src, cp866ToUnicode(b));
            ++pos;
            endsWithLine = false;
        }
    }
    // Here pos is the size, the ending 0 or a truncated mark, so the issue points to where the
    // text stopped.
    if (!endsWithLine) out.issues.push_back({pos, "program text does not end with CR LF"});
    return out;
}

}  // namespace zev::authoring
