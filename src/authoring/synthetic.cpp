/*
 * Builds sample pictures, quiz scripts and CP866 prose out of nothing but a seed and a size.
 * Planar pictures pass through three stages: one colour number per pixel, then those colours split
 * into four bit planes, then a header and palette put in front. The 256-colour picture, the script
 * and the prose are written directly. Every generator starts its own random sequence, so calls
 * share no state and may come in any order. Within one generator the order and number of draws
 * shape the result: an extra draw changes everything random after it.
 */
#include "authoring/synthetic.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/cp866.h"

namespace zev::authoring {
namespace {

// A small, fast, portable generator (xorshift32 with a non-zero start).
class Random {
  public:
    // The odd multiplier and the added constant spread neighbouring seeds apart, and seed 0 gives
    // a usable state. One seed still lands on 0, which xorshift would repeat forever, hence the
    // replacement by 1.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {
        if (state_ == 0) state_ = 1;
    }
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Result is 0 to n - 1. With n of 0 it returns 0 and leaves the state alone, so no draw is
    // used up.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }

  private:
    uint32_t state_;
};

// Low byte first, whatever the host's byte order; bits above the sixteenth are dropped, so 320 is
// written as 40 01 in hex.
void putU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void appendEgaPalette(std::vector<uint8_t>& out) {
    // The 16 EGA colours in 6-bit DAC values, then a grey ramp for the other 240 entries.
    static constexpr uint8_t kEga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 256; ++i) {
        if (i < 16) {
            out.insert(out.end(), kEga[i], kEga[i] + 3);
        } else {
            // Stretches 240 entries over the 64 DAC levels: entry 16 gives 0, entry 135 gives 119
            // * 63 / 239 = 31, entry 255 gives 63.
            const uint8_t g = static_cast<uint8_t>((i - 16) * 63 / 239);
            out.insert(out.end(), {g, g, g});
        }
    }
}

// Order and count both decide which word a draw picks, so an edit here changes the output for
// existing seeds. syntheticCp866Text also needs each word to be non-empty and to begin with a
// lower-case letter from а to я other than ё.
constexpr std::array<std::string_view, 40> kRussianWords = {
    "задача", "ответ",     "картинка", "найди",  "покажи",  "правильно", "неверно",  "город",
    "река",   "страна",    "столица",  "карта",  "вопрос",  "урок",      "число",    "сколько",
    "где",    "находится", "выбери",   "объект", "на",      "и",         "в",        "не",
    "это",    "что",       "какой",    "самый",  "большой", "маленький", "север",    "юг",
    "запад",  "восток",    "море",     "гора",   "озеро",   "остров",    "попробуй", "ещё"};

}  // namespace

// Later shapes paint over earlier ones. All colours stay within 0 to 15, as the four planes
// require, and rows of 0 gives an empty image.
std::vector<uint8_t> syntheticColourImage(uint32_t rows, uint32_t seed) {
    constexpr uint32_t kWidth = 640;
    Random rnd(seed);
    std::vector<uint8_t> img(static_cast<size_t>(kWidth) * rows, 1);
    const auto at = [&](uint32_t x, uint32_t y) -> uint8_t& { return img[size_t{y} * kWidth + x]; };
    // Horizontal bands.
    for (uint32_t y = 0; y < rows; ++y) {
        // Bands are 24 rows high, so the pattern of colours 1, 9, 3 repeats every 72 rows.
        const uint8_t c = static_cast<uint8_t>(((y / 24) % 3 == 0)   ? 1
                                               : ((y / 24) % 3 == 1) ? 9
                                                                     : 3);
        for (uint32_t x = 0; x < kWidth; ++x) at(x, y) = c;
    }
    // A dithered gradient strip at the left.
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < 96; ++x) {
            const uint32_t level = x * 4 / 96;
            // Level runs 0 to 3 in steps of 24 pixels, and that many of every four pixels take
            // colour 14. At x = 50 the level is 2: y = 0 gives 2 < 2, so colour 6; y = 2 gives 0 <
            // 2, so colour 14.
            const bool on = ((x ^ y) & 3) < level;
            at(x, y) = on ? 14 : 6;
        }
    // Filled rectangles.
    for (int r = 0; r < 12; ++r) {
        const uint32_t w = 16 + rnd.below(160), h = 8 + rnd.below(60);
        // Since x0 + w stays below the width, only the rows need clipping, for images no taller
        // than the rectangle.
        const uint32_t x0 = rnd.below(kWidth - w), y0 = rows > h ? rnd.below(rows - h) : 0;
        const uint8_t c = static_cast<uint8_t>(rnd.below(16));
        for (uint32_t y = y0; y < std::min(rows, y0 + h); ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) at(x, y) = c;
    }
    // Filled ellipses.
    for (int e = 0; e < 6; ++e) {
        // Signed, because the box around a centre near the edge starts below zero: cx = 5 with a =
        // 20 gives -15, which is clipped to 0.
        const int32_t cx = static_cast<int32_t>(rnd.below(kWidth)),
                      cy = static_cast<int32_t>(rnd.below(rows ? rows : 1));
        const int32_t a = 20 + static_cast<int32_t>(rnd.below(90)),
                      b = 10 + static_cast<int32_t>(rnd.below(50));
        const uint8_t c = static_cast<uint8_t>(rnd.below(16));
        for (int32_t y = std::max(0, cy - b);
             y < std::min<int32_t>(static_cast<int32_t>(rows), cy + b + 1); ++y)
            for (int32_t x = std::max(0, cx - a); x < std::min<int32_t>(kWidth, cx + a + 1); ++x) {
                const int64_t dx = x - cx, dy = y - cy;
                // The ellipse equation multiplied through by a² * b², which avoids division and
                // rounding.
                if (dx * dx * b * b + dy * dy * a * a <= int64_t{a} * a * b * b)
                    at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = c;
            }
    }
    // Text-like speckle: short rows of "glyph" pixels in a few label boxes.
    for (int t = 0; t < 5; ++t) {
        const uint32_t x0 = rnd.below(kWidth - 200), y0 = rows > 14 ? rnd.below(rows - 14) : 0;
        for (uint32_t y = y0; y < std::min(rows, y0 + 14); ++y)
            for (uint32_t x = x0; x < x0 + 200; ++x)
                at(x, y) = (rnd.below(5) == 0 && (y - y0) % 14 < 10) ? 0 : 15;
    }
    return img;
}

// Each run of 8 pixels becomes four adjacent bytes, plane 0 first, with the leftmost pixel in the
// top bit. One pixel of colour 14 followed by seven of colour 6 gives 00 FF FF 80. An incomplete
// last row is dropped, as are pixels beyond the last multiple of 8 in a row.
std::vector<uint8_t> planarFromColours(const std::vector<uint8_t>& colours, uint32_t widthPixels) {
    const uint32_t bytesPerRow = widthPixels / 8;
    const size_t rows = widthPixels ? colours.size() / widthPixels : 0;
    std::vector<uint8_t> out;
    out.reserve(rows * bytesPerRow * 4);
    for (size_t y = 0; y < rows; ++y)
        for (uint32_t k = 0; k < bytesPerRow; ++k)
            for (int plane = 0; plane < 4; ++plane) {
                uint8_t b = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const uint8_t c = colours[y * widthPixels + k * 8 + bit];
                    if (c & (1 << plane)) b |= static_cast<uint8_t>(0x80 >> bit);
                }
                out.push_back(b);
            }
    return out;
}

std::vector<uint8_t> syntheticPlanarRows(uint32_t rows, uint32_t seed) {
    return planarFromColours(syntheticColourImage(rows, seed), 640);
}

// The header takes 9 bytes and the palette 768, followed by 320 bytes per row; 200 rows make 64777
// bytes. The height field has 16 bits, so rows must not exceed 65535.
std::vector<uint8_t> syntheticPlanarPicture(uint8_t mode, uint32_t rows, uint32_t seed) {
    std::vector<uint8_t> out;
    out.push_back(mode);
    putU16(out, 0);   // x
    putU16(out, 0);   // y
    putU16(out, 80);  // width in screen bytes
    putU16(out, rows);
    appendEgaPalette(out);
    const auto pixels = syntheticPlanarRows(rows, seed);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> syntheticLinearPicture(uint32_t seed) {
    Random rnd(seed);
    std::vector<uint8_t> out;
    out.push_back(2);
    putU16(out, 0);
    putU16(out, 0);
    // Here a byte holds one pixel, so the width is 320, not the 80 of the planar header.
    putU16(out, 320);
    putU16(out, 200);
    // All three components stay within the 6-bit range of 0 to 63.
    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), {static_cast<uint8_t>(i / 4), static_cast<uint8_t>((i * 3) % 64),
                               static_cast<uint8_t>(63 - i / 4)});
    std::vector<uint8_t> px(320 * 200);
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            px[y * 320 + x] = static_cast<uint8_t>(16 + y * 120 / 200 + x / 64);
    for (int r = 0; r < 15; ++r) {
        const uint32_t w = 10 + rnd.below(120), h = 10 + rnd.below(80);
        // The largest rectangle is 129 by 89, so both ranges stay positive and the fill needs no
        // clipping.
        const uint32_t x0 = rnd.below(320 - w), y0 = rnd.below(200 - h);
        const uint8_t c = static_cast<uint8_t>(rnd.below(256));
        const bool shaded = rnd.below(2) == 0;
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x)
                px[y * 320 + x] = shaded ? static_cast<uint8_t>(c + (x - x0) / 4) : c;
    }
    out.insert(out.end(), px.begin(), px.end());
    return out;
}

// Size is tested only between tasks, so the text normally runs past approxBytes; 0 yields just the
// closing chain line. The result is UTF-8.
std::string syntheticScriptSource(uint32_t approxBytes, uint32_t seed) {
    Random rnd(seed);
    std::string src;
    const auto phrase = [&](int words) {
        std::string s;
        for (int i = 0; i < words; ++i) {
            if (i) s += ' ';
            s += kRussianWords[rnd.below(kRussianWords.size())];
        }
        return s;
    };
    int task = 0;
    while (src.size() < approxBytes) {
        ++task;
        // The number goes into the labels and the counter, keeping them distinct between tasks.
        const std::string t = std::to_string(task);
        src += "' Задача " + t + ": " + phrase(4) + "\n";
        src += "cls\n";
        src += "show \"pic" + t + "\"\n";
        src += "map \"map" + t + "\"\n";
        src += "font 1: color 15, 1, 14\n";
        src += "print @ \"A\"; \"" + phrase(5 + static_cast<int>(rnd.below(6))) + "?\"\n";
        // Set ahead of the q label, so that a retry keeps its count.
        src += "n" + t + " = 0\n";
        src += "q" + t + ":\n";
        src += "ask @ \"B\" using \"________\"; a$\n";
        src += "test a$, \"" + phrase(1) + "\", \"" + phrase(1) + "\"; r\n";
        src += "if r = 0 then goto ok" + t + "\n";
        src += "n" + t + " = n" + t + " + 1\n";
        src += "print @ \"C\"; \"" + phrase(3) + "\"  ' wrong answer\n";
        // Wrong answers one and two jump back to the question; the third makes the counter 3 and
        // falls through to the goto that skips the ok part.
        src += "if n" + t + " < 3 then goto q" + t + "\n";
        src += "goto done" + t + "\n";
        src += "ok" + t + ":\n";
        src += "blink \"B\"\n";
        src += "print @ \"C\"; \"Правильно! Right!\"\n";
        src += "done" + t + ":\n";
        src += "delay " + std::to_string(10 + rnd.below(50)) + "\n";
        src += "for i = 1 to " + std::to_string(1 + rnd.below(9)) + ": s = s + i: next i\n\n";
    }
    src += "chain \"exit\"\n";
    return src;
}

std::vector<uint8_t> syntheticCp866Text(uint32_t bytes, uint32_t seed) {
    Random rnd(seed);
    std::string utf8;
    int inSentence = 0;
    // No character here takes more than 2 UTF-8 bytes, so this length guarantees at least the
    // requested number of CP866 bytes.
    while (utf8.size() < bytes * 2) {  // Cyrillic letters are 2 UTF-8 bytes, 1 CP866 byte
        std::string w(kRussianWords[rnd.below(kRussianWords.size())]);
        if (inSentence == 0) {
            // Capitalise the first letter (CP866: а-п 0xA0.. -> 0x80.., р-я 0xE0.. -> 0x90..).
            std::string cp;
            size_t bad = 0;
            utf8ToCp866(w, cp, bad);
            // The lower-case letters lie in two separate ranges, hence two offsets: е goes from A5
            // to 85, р from E0 to 90.
            uint8_t c = static_cast<uint8_t>(cp[0]);
            if (c >= 0xA0 && c <= 0xAF)
                c = static_cast<uint8_t>(c - 0x20);
            else if (c >= 0xE0 && c <= 0xEF)
                c = static_cast<uint8_t>(c - 0x50);
            cp[0] = static_cast<char>(c);
            w = cp866ToUtf8(cp);
        }
        utf8 += w;
        ++inSentence;
        // A sentence has at least five words, then ends with a chance of one in six after each.
        if (inSentence > 4 && rnd.below(6) == 0) {
            utf8 += rnd.below(4) == 0 ? "?\r\n" : ". ";
            inSentence = 0;
        } else {
            utf8 += rnd.below(10) == 0 ? ", " : " ";
        }
    }
    std::string cp;
    size_t bad = 0;
    utf8ToCp866(utf8, cp, bad);
    // Cuts to the exact length, even in the middle of a word.
    cp.resize(std::min<size_t>(cp.size(), bytes));
    return std::vector<uint8_t>(cp.begin(), cp.end());
}

}  // namespace zev::authoring
