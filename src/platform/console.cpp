/*
 * Each byte written takes two paths: into a pending buffer bound for the output stream, and onto a
 * grid of cells with a cursor. write and print both end in put, so the two copies see the same
 * bytes in the same order. The stream is served in batches, when the buffer fills or flush is
 * called; clear touches the grid alone.
 */
#include "platform/console.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "platform/cp866.h"

namespace zev {
namespace {

constexpr size_t kFlushAt = 1 << 16;

}  // namespace

TextConsole::TextConsole(std::FILE* out, bool rawCp866) : out_(out), raw_(rawCp866) {}

// Writes to the stream, so the stream must still be open when the console goes.
TextConsole::~TextConsole() {
    flush();
}

void TextConsole::put(uint8_t c) {
    // Mirrored before the switch, so control bytes reach the stream even where the grid ignores
    // them.
    mirror(c);
    switch (c) {
        case '\r':
            col_ = 0;
            return;
        case '\n':  // down one row only: the column stays, as the DOS console library does
            lineFeed();
            return;
        case '\b':
            if (col_ > 0) --col_;
            return;
        case '\a':
            return;
        case '\t':
            // Column 5 goes to 8 and 8 to 16; from 72 on it gives 80, which wraps below.
            col_ = (col_ / 8 + 1) * 8;
            break;
        default:
            cells_[row_ * kColumns + col_] = ConsoleCell{c, attr_};
            ++col_;
            break;
    }
    // Wrapping at once keeps col_ within 0 to 79, which the cell index above relies on.
    if (col_ >= kColumns) {
        col_ = 0;
        lineFeed();
    }
}

void TextConsole::write(std::string_view bytes) {
    for (char c : bytes) put(static_cast<uint8_t>(c));
}

void TextConsole::print(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n leaves out the terminator: 255 characters fit, 256 take the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        write(std::string_view(small, n));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    write(std::string_view(big.data(), n));
}

void TextConsole::clear() {
    cells_.fill(ConsoleCell{' ', attr_});
    col_ = 0;
    row_ = 0;
}

void TextConsole::flush() {
    if (!out_) return;
    if (!pending_.empty()) std::fwrite(pending_.data(), 1, pending_.size(), out_);
    pending_.clear();
    std::fflush(out_);
}

void TextConsole::mirror(uint8_t c) {
    if (c < 0x80 || raw_) {
        pending_ += static_cast<char>(c);
    } else {
        appendUtf8(pending_, cp866ToUnicode(c));
    }
    // Tested after the whole character is appended, so this write never splits a UTF-8 sequence.
    if (pending_.size() >= kFlushAt && out_) {
        std::fwrite(pending_.data(), 1, pending_.size(), out_);
        pending_.clear();
    }
}

void TextConsole::lineFeed() {
    if (++row_ < kRows) return;
    row_ = kRows - 1;
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), ConsoleCell{' ', attr_});
}

}  // namespace zev
