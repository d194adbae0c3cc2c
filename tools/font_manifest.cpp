/*
 * Turns the manifest's text into records by cutting it into lines, splitting each at white space
 * and checking the fields. The first fault throws, so the caller gets a complete list or none. The
 * fonts themselves are not opened here.
 */
#include "font_manifest.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace zev::tools {
namespace {

std::optional<int> positive(std::string_view digits) {
    int v = 0;
    // from_chars stops at the first character that is no digit, so the end check refuses "16x2";
    // an overflowing number sets error, and zero or a negative one fails v < 1.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (error != std::errc() || end != digits.data() + digits.size() || v < 1) return {};
    return v;
}

std::optional<FontSize> parseSize(std::string_view field) {
    const size_t x = field.find('x');
    if (x == std::string_view::npos) return {};
    const auto width = positive(field.substr(0, x)), height = positive(field.substr(x + 1));
    if (!width || !height) return {};
    return FontSize{*width, *height};
}

std::vector<std::string> fields(std::string_view line) {
    // Without a '#' find gives npos, and substr then keeps the whole line.
    std::istringstream in{std::string(line.substr(0, line.find('#')))};
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

}  // namespace

std::vector<ManifestRecord> parseFontManifest(std::string_view text, const std::string& name,
                                              size_t maxRecords) {
    std::vector<ManifestRecord> records;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::vector<std::string> f = fields(text.substr(start, end - start));
        start = end + 1;
        // Counted before blank lines are skipped, so the number is the line's place in the file.
        ++number;
        if (f.empty()) continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (f.size() > 2) throw ManifestError(where + "unexpected '" + f[2] + "' after the size");
        ManifestRecord r{number, f[0], {}};
        if (f.size() == 2 && !(r.size = parseSize(f[1])))
            throw ManifestError(where + "the size must be WIDTHxHEIGHT, not '" + f[1] + "'");
        // Tested before adding: exactly maxRecords records pass, and the error names the first
        // line beyond them.
        if (records.size() == maxRecords)
            throw ManifestError(where + "more than " + std::to_string(maxRecords) + " records");
        records.push_back(std::move(r));
    }
    if (records.empty()) throw ManifestError(name + ": no records");
    return records;
}

}  // namespace zev::tools
