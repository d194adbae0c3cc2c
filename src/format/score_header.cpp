/*
 * Turns a score declaration into a fixed 80-byte header and back. Encoding joins the name, the
 * maximum and the optional pass value with spaces in one text field; decoding splits that field
 * into words and parses the numbers strictly. A header that fails a check gives an empty result,
 * not a partial declaration.
 */
#include "format/score_header.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace zev {
namespace {

constexpr size_t kHeaderSize = 80;
constexpr size_t kTagAt = 5;
constexpr size_t kTagSize = 10;
constexpr size_t kTextAt = 16;
constexpr size_t kTextRoom = 63;

// The whole text must be one decimal int32: "12x", "+5" and "2147483648" all give nothing.
std::optional<int32_t> number(std::string_view text) {
    int32_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    return v;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        const size_t end = std::min(text.find(' ', pos), text.size());
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

}  // namespace

std::vector<uint8_t> encodeScoreHeader(const ScoreDeclaration& score) {
    std::string text = score.variable + " " + std::to_string(score.max);
    if (score.pass) text += " " + std::to_string(*score.pass);
    // Spaces fill what the text leaves free, and words() skips them: "S 10 6" takes bytes 16 to
    // 21, then spaces run up to the 0 at byte 79.
    std::vector<uint8_t> header(kHeaderSize, ' ');
    std::memcpy(header.data(), "ZEV1:", kTagAt);
    std::memcpy(header.data() + kTagAt, kScoreVersionTag, kTagSize);
    header[kTagAt + kTagSize] = 0;
    std::memcpy(header.data() + kTextAt, text.data(), std::min(text.size(), kTextRoom));
    header[kHeaderSize - 1] = 0;
    return header;
}

std::optional<ScoreDeclaration> decodeScoreHeader(std::span<const uint8_t> header) {
    if (header.size() < kHeaderSize || header[0] != 'Z' ||
        std::memcmp(header.data() + kTagAt, kScoreVersionTag, kTagSize) != 0)
        return {};
    const std::string_view field(reinterpret_cast<const char*>(header.data() + kTextAt), kTextRoom);
    // The text ends at its first 0 byte, or after all 63 bytes when it has none.
    const std::vector<std::string_view> w = words(field.substr(0, field.find('\0')));
    if (w.size() < 2 || w.size() > 3) return {};
    ScoreDeclaration score;
    score.variable = std::string(w[0]);
    const std::optional<int32_t> max = number(w[1]);
    if (!max || *max <= 0) return {};
    score.max = *max;
    if (w.size() == 3) {
        score.pass = number(w[2]);
        if (!score.pass || *score.pass < 0 || *score.pass > score.max) return {};
    }
    return score;
}

}  // namespace zev
