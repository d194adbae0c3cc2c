// The manifest that lists the records of a font.lib, one line per record, in file order:
//
//   FONT [WIDTHxHEIGHT]
//
// FONT names a PSF1 or PSF2 file, gzip'd or not (no spaces in the name); a relative name is
// looked for in the font directory. WIDTHxHEIGHT, in pixels (8x16, 16x32), is checked against
// the font. '#' starts a comment; blank lines are skipped.
//
// Errors: ManifestError, with the manifest's name and the line number.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zev::tools {

class ManifestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FontSize {
    int width;
    int height;
};

struct ManifestRecord {
    int line;
    std::string font;
    std::optional<FontSize> size;
};

// At least one record and at most maxRecords.
std::vector<ManifestRecord> parseFontManifest(std::string_view text, const std::string& name,
                                              size_t maxRecords);

}  // namespace zev::tools
