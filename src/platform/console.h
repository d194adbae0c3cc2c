// The text console: an 80 x 25 screen of character and attribute with a cursor, as the DOS
// console library writes it, and a byte-exact mirror of everything written to stdout
// (CP866 converted to UTF-8 unless raw output was asked for).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zev {

struct ConsoleCell {
    uint8_t ch = ' ';
    uint8_t attr = 7;
};

class TextConsole {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    TextConsole(std::FILE* out, bool rawCp866);
    ~TextConsole();

    void put(uint8_t c);
    void write(std::string_view bytes);
    // printf-style formatting into the console ("%s", "%d", "%ld", "%03d", "%x", "%c").
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void clear();  // blanks the window with the current attribute, cursor to the top left
    void setAttribute(uint8_t attr) { attr_ = attr; }
    uint8_t attribute() const { return attr_; }
    int cursorColumn() const { return col_; }
    int cursorRow() const { return row_; }
    const ConsoleCell& cell(int col, int row) const { return cells_[row * kColumns + col]; }

    void flush();

  private:
    void mirror(uint8_t c);
    void lineFeed();

    std::FILE* out_;
    bool raw_;
    std::string pending_;
    std::array<ConsoleCell, kColumns * kRows> cells_{};
    int col_ = 0;
    int row_ = 0;
    uint8_t attr_ = 7;
};

}  // namespace zev
