// make_art: draws the demo lesson's pictures as PNG files, from plain shapes in the lesson's
// own 16 colours, laid out by the lesson's map texts so that every object the learner clicks
// is drawn where its letters stand.
//
// It also writes palette.png, the 16 colours in their order, which the manifest gives every
// picture: so every picture loads the same palette and the scripts' colour numbers mean the
// same everywhere.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png.h"

namespace {

// The values are indices into kPalette and are stored directly as pixels, so the two lists must
// keep the same order.
enum Colour : uint8_t {
    Black,
    Navy,
    Green,
    Teal,
    Red,
    Purple,
    Brown,
    LightGrey,
    DarkGrey,
    LightBlue,
    LightGreen,
    Sky,
    Orange,
    Pink,
    Yellow,
    White
};

// Indexed by pixel value when save expands a canvas to RGB and when greyed works out brightness.
// Changing an entry therefore also changes the grey island and palette.png.
constexpr std::array<std::array<uint8_t, 3>, 16> kPalette = {{{0, 0, 0},
                                                              {16, 24, 72},
                                                              {40, 150, 60},
                                                              {40, 140, 160},
                                                              {215, 45, 45},
                                                              {140, 70, 170},
                                                              {130, 80, 40},
                                                              {190, 195, 205},
                                                              {80, 85, 100},
                                                              {110, 170, 240},
                                                              {140, 215, 110},
                                                              {185, 220, 250},
                                                              {245, 140, 40},
                                                              {245, 150, 200},
                                                              {250, 215, 50},
                                                              {255, 255, 255}}};

// Holds each threshold from 0 to 15 once, so every step of a sixteenth in dither's t turns one
// more pixel of the 4 x 4 tile.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// One map character covers 8 x 8 pixels, so 80 columns span the 640 pixels of a full picture.
constexpr int kCell = 8;
constexpr int kColumns = 80;

struct Canvas {
    int width, height;
    std::vector<uint8_t> pixels;
    Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    // Writes outside the canvas are dropped, so the drawing functions can let shapes run over an
    // edge. at() has no such check, and its caller must stay inside.
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = c;
    }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Between colours a and b by the 4 x 4 ordered threshold: t = 0 all a, t = 1 all b.
uint8_t dither(uint8_t a, uint8_t b, double t, int x, int y) {
    // The half keeps both ends pure: t = 0 never exceeds 0.5, and t = 1 gives 16, above the top
    // threshold of 15.5. With t = 0.25, 4 exceeds the thresholds for 0 to 3, so 4 pixels in 16
    // take b. The pattern is tied to picture coordinates, so neighbouring fills line up.
    return t * 16 > kBayer[y & 3][x & 3] + 0.5 ? b : a;
}

// x1 and y1 are exclusive, and a reversed range draws nothing.
void fillRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) c.set(x, y, colour);
}

// Rows y0 to y1 going from colour a at the top to b at the bottom.
void gradient(Canvas& c, int y0, int y1, uint8_t a, uint8_t b) {
    // Dividing by one less than the height lets the last row reach t = 1; the max avoids a
    // division by zero for a single row.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < c.width; ++x)
            c.set(x, y, dither(a, b, double(y - y0) / std::max(1, y1 - y0 - 1), x, y));
}

void fillEllipse(Canvas& c, double cx, double cy, double rx, double ry, uint8_t colour) {
    for (int y = int(cy - ry); y <= int(cy + ry) + 1; ++y)
        for (int x = int(cx - rx); x <= int(cx + rx) + 1; ++x) {
            // Measures from the pixel's centre in units of the radii, so the inside of the ellipse
            // is a unit circle.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1) c.set(x, y, colour);
        }
}

struct Point {
    double x, y;
};

// Even-odd fill, sampled at pixel centres.
void fillPolygon(Canvas& c, const std::vector<Point>& p, uint8_t colour) {
    // Needs at least one point. The outline is closed by the wrap to the first point below, so
    // callers don't repeat it.
    double top = p[0].y, bottom = p[0].y;
    for (const Point& q : p) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    for (int y = int(top); y <= int(bottom); ++y) {
        const double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < p.size(); ++i) {
            const Point a = p[i], b = p[(i + 1) % p.size()];
            // Treating an end point on the scan line as above it counts a shared corner
            // consistently for both its edges. Horizontal edges never pass the test, so the
            // division by b.y - a.y is never by zero.
            if ((a.y <= sy) != (b.y <= sy))
                xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        std::sort(xs.begin(), xs.end());
        // Crossings are filled in pairs, taking the pixels whose centres lie between them: from
        // 3.2 to 6.8 this draws pixels 3 to 6. Shapes that share an edge neither overlap nor leave
        // a gap.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x < int(std::ceil(xs[i + 1] - 0.5)); ++x)
                c.set(x, y, colour);
    }
}

// Alternates outer and inner points, starting at the top and going clockwise because y grows
// downwards. Five rays give ten points, 36 degrees apart.
std::vector<Point> starPoints(double cx, double cy, double outer, double inner, int rays) {
    std::vector<Point> p;
    for (int i = 0; i < rays * 2; ++i) {
        const double r = i % 2 ? inner : outer, a = M_PI * i / rays - M_PI / 2;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

// The title band and the text panel that every task's map puts its text into.
void frame(Canvas& c) {
    // Covers rows 0 to 47 and everything from 320 down, leaving 48 to 319 for the picture. Callers
    // run this last so that the bands cover any drawing that spilled into them; the grey lines
    // must follow the navy fills.
    fillRect(c, 0, 0, c.width, 6 * kCell, Navy);
    fillRect(c, 0, 40 * kCell, c.width, c.height, Navy);
    fillRect(c, 0, 40 * kCell, c.width, 40 * kCell + 2, LightGrey);
    fillRect(c, 0, 6 * kCell - 2, c.width, 6 * kCell, LightGrey);
}

// ------------------------------------------------------------------ the map texts

struct Map {
    std::vector<std::string> rows;
    // Rows may differ in length, and anything outside reads as a space. groups and island rely on
    // this when they look past an edge.
    char at(int column, int row) const {
        if (row < 0 || row >= int(rows.size()) || column < 0 || column >= int(rows[row].size()))
            return ' ';
        return rows[row][column];
    }
};

// Fails only when the file cannot be opened; an empty file gives a map without rows.
bool readMap(const std::string& path, Map& map) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) map.rows.push_back(line);
    return true;
}

// Starts inside out, so the first cell merged in by min and max sets all four sides.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // pixels, x1 and y1 exclusive
    double cx() const { return (x0 + x1) / 2.0; }
    double cy() const { return (y0 + y1) / 2.0; }
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
};

// The pixel box of every connected group of cells holding the letter.
std::vector<Box> groups(const Map& map, char letter) {
    std::vector<Box> boxes;
    // One flag per cell, shared by all the searches, so a cell belongs to one box only.
    std::vector<std::vector<bool>> seen(map.rows.size(), std::vector<bool>(kColumns));
    for (int r = 0; r < int(map.rows.size()); ++r)
        for (int col = 0; col < kColumns; ++col) {
            if (map.at(col, r) != letter || seen[r][col]) continue;
            Box b;
            std::vector<std::pair<int, int>> todo = {{col, r}};
            // Cells are marked when they are pushed rather than when popped, so none is queued
            // twice.
            seen[r][col] = true;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                b.x0 = std::min(b.x0, x * kCell), b.y0 = std::min(b.y0, y * kCell);
                // The far side is the start of the next cell: columns 2 to 4 give x0 = 16 and x1 =
                // 40, a width of 24.
                b.x1 = std::max(b.x1, (x + 1) * kCell), b.y1 = std::max(b.y1, (y + 1) * kCell);
                // Only side neighbours join; groups that touch at a corner get separate boxes.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    // The map is asked first because it answers with a space outside, which stops
                    // a negative index from reaching seen. The letter searched for must therefore
                    // not be a space.
                    if (map.at(nx, ny) == letter && !seen[ny][nx]) {
                        seen[ny][nx] = true;
                        todo.push_back({nx, ny});
                    }
                }
            }
            boxes.push_back(b);
        }
    return boxes;
}

// A small deterministic wobble in pixels, -3 to 3, smooth along both axes.
int wobble(int x, int y, int seed) {
    // The two waves add up to at most 3.2, which rounds to 3. The seed shifts their phase, so
    // different seeds give unrelated offsets.
    return int(
        std::lround(1.8 * std::sin(x * 0.21 + seed) + 1.4 * std::sin(y * 0.27 + seed * 2.3)));
}

// ------------------------------------------------------------------ the pictures

// A shape inside its object's box, below the strip where the script prints its letter.
void drawShape(Canvas& c, char letter, Box b) {
    // b is a copy, so the caller's box keeps its full height.
    b.y0 += 2 * kCell;
    // A 96 x 96 box is 80 high below the strip, so r is 36. The margin of 4 leaves room for the
    // black outlines, which reach up to 3 pixels beyond the shape.
    const double r = std::min(b.w(), b.h()) / 2 - 4;
    switch (letter) {
        case 'A':  // circle
            // Outlines come from drawing the shape slightly larger in black and then again in
            // colour, so the black one has to go first.
            fillEllipse(c, b.cx(), b.cy(), r + 2, r + 2, Black);
            fillEllipse(c, b.cx(), b.cy(), r, r, Red);
            fillEllipse(c, b.cx() - r / 3, b.cy() - r / 3, r / 4, r / 4, Pink);
            break;
        case 'B':  // square
            fillRect(c, int(b.cx() - r) - 2, int(b.cy() - r) - 2, int(b.cx() + r) + 2,
                     int(b.cy() + r) + 2, Black);
            fillRect(c, int(b.cx() - r), int(b.cy() - r), int(b.cx() + r), int(b.cy() + r),
                     LightBlue);
            fillRect(c, int(b.cx() - r) + 6, int(b.cy() - r) + 6, int(b.cx() + r) - 6,
                     int(b.cy() + r) - 6, Navy);
            break;
        case 'C':  // triangle
            fillPolygon(c,
                        {{b.cx(), b.cy() - r - 3},
                         {b.cx() + r + 3, b.cy() + r + 2},
                         {b.cx() - r - 3, b.cy() + r + 2}},
                        Black);
            fillPolygon(c,
                        {{b.cx(), b.cy() - r}, {b.cx() + r, b.cy() + r}, {b.cx() - r, b.cy() + r}},
                        Green);
            break;
        case 'D':  // star
            fillPolygon(c, starPoints(b.cx(), b.cy() + 2, r + 3, r / 2 + 2, 5), Black);
            fillPolygon(c, starPoints(b.cx(), b.cy() + 2, r, r / 2, 5), Yellow);
            break;
        case 'E':  // rhombus
            fillPolygon(c,
                        {{b.cx(), b.cy() - r - 3},
                         {b.cx() + r * 0.7 + 3, b.cy()},
                         {b.cx(), b.cy() + r + 3},
                         {b.cx() - r * 0.7 - 3, b.cy()}},
                        Black);
            fillPolygon(c,
                        {{b.cx(), b.cy() - r},
                         {b.cx() + r * 0.7, b.cy()},
                         {b.cx(), b.cy() + r},
                         {b.cx() - r * 0.7, b.cy()}},
                        Red);
            break;
        case 'F':  // rectangle
            // Uses the whole box rather than r, so this shape keeps the proportions of its letters
            // on the map.
            fillRect(c, b.x0 + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2, Black);
            fillRect(c, b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4, Purple);
            break;
    }
}

Canvas shapes(const Map& map) {
    Canvas c(640, 480, Navy);
    gradient(c, 6 * kCell, 40 * kCell, Sky, LightBlue);
    fillRect(c, 0, 30 * kCell, c.width, 40 * kCell, LightGreen);
    gradient(c, 30 * kCell, 40 * kCell, LightGreen, Green);
    // A letter standing in several separate places is drawn once for each. The string has to match
    // the cases in drawShape, which draws nothing for other letters.
    for (char letter : std::string("ABCDEF"))
        for (const Box& b : groups(map, letter)) drawShape(c, letter, b);
    frame(c);
    return c;
}

void cloud(Canvas& c, const Box& b) {
    const double h = b.h() / 2;
    // Spreads four puffs evenly, alternately raised and lowered. A box 80 wide and 32 high has h =
    // 16, so the centres lie 16, 32, 48 and 64 pixels from its left side.
    for (double k = 0; k < 4; ++k)
        fillEllipse(c, b.x0 + h + k * (b.w() - 2 * h) / 3, b.cy() + (int(k) % 2 ? 2 : -3), h * 1.1,
                    h * 0.9, White);
    // Fills the gaps between the puffs and flattens the underside.
    fillRect(c, int(b.x0 + h), int(b.cy()), int(b.x1 - h), int(b.cy() + h * 0.8), White);
}

Canvas garden(const Map& map) {
    Canvas c(640, 480, Navy);
    gradient(c, 6 * kCell, 28 * kCell, LightBlue, Sky);
    for (const Box& b : groups(map, 'C')) cloud(c, b);
    fillEllipse(c, 600, 80, 26, 26, Orange);
    fillEllipse(c, 600, 80, 20, 20, Yellow);
    gradient(c, 28 * kCell, 40 * kCell, LightGreen, Green);
    // The posts are drawn after the grass and start one cell above its top edge, so they stand
    // across the horizon. Each is 10 wide, with a gap of 14.
    for (int x = 8; x < 640; x += 24) fillRect(c, x, 27 * kCell, x + 10, 32 * kCell, Brown);
    fillRect(c, 0, 28 * kCell, 640, 28 * kCell + 4, Brown);
    // The tree has fixed coordinates while the clouds and fruit follow the map, so the P cells
    // must be placed to fall on the crown.
    fillRect(c, 216, 150, 250, 300, Brown);  // the trunk
    fillEllipse(c, 233, 150, 100, 72, Green);
    fillEllipse(c, 205, 130, 60, 44, LightGreen);
    fillEllipse(c, 265, 165, 50, 36, LightGreen);
    // Drawn after the crown, or the green would cover them.
    for (const Box& b : groups(map, 'P')) {
        fillEllipse(c, b.cx(), b.cy(), 8, 8, Black);
        fillEllipse(c, b.cx(), b.cy(), 7, 7, Red);
        fillEllipse(c, b.cx() - 2, b.cy() - 3, 2, 2, Pink);
        fillRect(c, int(b.cx()), int(b.cy()) - 10, int(b.cx()) + 2, int(b.cy()) - 6, Brown);
    }
    frame(c);
    return c;
}

Canvas clockFace() {
    Canvas c(640, 480, Navy);
    gradient(c, 6 * kCell, 40 * kCell, Yellow, Orange);
    // Throughout this function angles run clockwise from twelve: x takes +sin and y takes -cos, so
    // 0 points up and a quarter turn points right.
    const double cx = 200, cy = 184, r = 120;
    fillEllipse(c, cx + 6, cy + 6, r, r, Brown);
    fillEllipse(c, cx, cy, r, r, Black);
    fillEllipse(c, cx, cy, r - 6, r - 6, White);
    for (int h = 0; h < 12; ++h) {
        const double a = M_PI * h / 6;
        // Every third hour gets a long mark, from 92 to 108 pixels out; the others start at 100.
        const double len = h % 3 ? 8 : 16;
        for (double d = r - 12 - len; d < r - 12; d += 0.5)
            fillEllipse(c, cx + d * std::sin(a), cy - d * std::cos(a), 2.5, 2.5,
                        h % 3 ? DarkGrey : Navy);
    }
    // Draws a line as overlapping discs half a pixel apart, which gives it round ends; width is
    // the disc's radius, half the hand's thickness.
    const auto hand = [&](double a, double len, double width, uint8_t colour) {
        for (double d = 0; d < len; d += 0.5)
            fillEllipse(c, cx + d * std::sin(a), cy - d * std::cos(a), width, width, colour);
    };
    // Evaluated from the left in floating point. Bracketing 10 / 60 would make it an integer
    // division and the angle zero.
    hand(M_PI * 2 * 10 / 60, 92, 2, Red);  // ten seconds
    hand(M_PI * 2 * 1.5 / 12, 60, 4, Navy);
    hand(0, 86, 3, Navy);
    fillEllipse(c, cx, cy, 7, 7, Red);
    frame(c);
    return c;
}

// The island's ground for one map letter, at a pixel.
uint8_t ground(char letter, int x, int y) {
    switch (letter) {
        case 'B':
            return dither(Yellow, White, 0.25, x, y);
        case 'G':
            // One pixel in 23 along a row is a full Green speck; elsewhere t = 0.1 turns 2 of 16
            // pixels Green.
            return dither(LightGreen, Green, (x * 7 + y * 13) % 23 == 0 ? 1 : 0.1, x, y);
        case 'L':
            // Short ripples: on every twelfth row, 6 pixels in each 18.
            return (y % 12 == 0 && (x / 6) % 3 == 0) ? uint8_t(Sky)
                                                     : dither(LightBlue, Teal, 0.3, x, y);
        case 'F':
            return dither(Green, Navy, 0.2, x, y);
        case 'M':
            return dither(Brown, DarkGrey, 0.4, x, y);
        case 'V':
            return LightGreen;
        default:
            // Any other character is sea, including the space Map::at gives outside the map. The
            // light dashes move 8 pixels left from one dashed row to the next.
            return (y % 16 == 0 && (x / 8 + y / 16) % 4 == 0) ? uint8_t(LightBlue)
                                                              : dither(Teal, Navy, 0.15, x, y);
    }
}

Canvas island(const Map& map) {
    Canvas c(640, 480, Navy);
    for (int y = 6 * kCell; y < 40 * kCell; ++y)
        for (int x = 0; x < 640; ++x) {
            // Looking up a slightly displaced position makes the region borders wavy instead of
            // following the cell edges. At the right edge 639 + 3 gives column 80, which reads as
            // sea in a map 80 columns wide.
            const char letter =
                map.at((x + wobble(x, y, 1)) / kCell, (y + wobble(y, x, 2)) / kCell);
            c.set(x, y, ground(letter, x, y));
        }
    for (const Box& b : groups(map, 'F'))  // trees
        for (int y = b.y0 + 6; y < b.y1 - 6; y += 14)
            for (int x = b.x0 + 6 + (y / 14) % 2 * 7; x < b.x1 - 6; x += 14)
                if (map.at(x / kCell, y / kCell) == 'F') {
                    fillEllipse(c, x, y + 1, 6, 6, Navy);
                    fillEllipse(c, x, y, 5, 5, LightGreen);
                }
    // The peaks are spaced over the box without checking cells. Each is 52 wide at the base but
    // only 34 from the next, so neighbours overlap by 18.
    for (const Box& b : groups(map, 'M'))  // peaks
        for (int x = b.x0 + 20; x < b.x1 - 20; x += 34) {
            const double top = b.y0 + 6, base = b.y1 - 10;
            fillPolygon(c, {{double(x), top}, {x + 26.0, base}, {x - 26.0, base}}, Brown);
            // Painted over the right half of the brown triangle as its lit side; the white cap
            // then covers the tip of both.
            fillPolygon(c, {{double(x), top}, {x + 26.0, base}, {double(x), base}}, Orange);
            fillPolygon(c, {{double(x), top}, {x + 8.0, top + 10}, {x - 8.0, top + 10}}, White);
        }
    for (const Box& b : groups(map, 'V'))  // houses
        for (int y = b.y0 + 12; y < b.y1 - 4; y += 16)
            for (int x = b.x0 + 10; x < b.x1 - 10; x += 18)
                if (map.at(x / kCell, y / kCell) == 'V') {
                    fillRect(c, x - 6, y - 2, x + 6, y + 8, LightGrey);
                    fillRect(c, x - 2, y + 3, x + 2, y + 8, Brown);
                    fillPolygon(c, {{double(x), y - 9.0}, {x + 8.0, y - 1.0}, {x - 8.0, y - 1.0}},
                                Red);
                }
    frame(c);
    return c;
}

// The same picture in greys, for the reveal: the map is coloured in region by region.
Canvas greyed(Canvas c) {
    // Ordered from dark to light, as the blend below takes neighbouring entries. c is a copy, so
    // the coloured island is left unchanged.
    static constexpr uint8_t kGreys[] = {Black, DarkGrey, LightGrey, White};
    for (int y = 6 * kCell; y < 40 * kCell; ++y)
        for (int x = 0; x < c.width; ++x) {
            const auto& rgb = kPalette[c.at(x, y)];
            // Brightness scaled to 0 to 3, one unit for each step between greys. Red gives about
            // 1.13: low is 1 and t is 0.13, so 2 of 16 pixels are LightGrey and the rest DarkGrey.
            const double l = (0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]) / 255 * 3;
            // The cap at 2 keeps low + 1 inside the table; white then blends fully to the last
            // entry.
            const int low = std::min(2, int(l));
            c.set(x, y, dither(kGreys[low], kGreys[low + 1], l - low, x, y));
        }
    return c;
}

Canvas night() {
    Canvas c(640, 480, Navy);
    gradient(c, 26 * kCell, 40 * kCell, Navy, Purple);
    for (int i = 0; i < 90; ++i) {
        // Scatters the stars by modular steps instead of random numbers, so every run draws the
        // same sky. They fall on rows 48 to 207, above the gradient.
        const int x = (i * 197 + 31) % 640, y = 6 * kCell + (i * 113 + 17) % (20 * kCell);
        c.set(x, y, i % 3 ? White : Yellow);
        if (i % 7 == 0) {
            c.set(x - 1, y, Sky), c.set(x + 1, y, Sky), c.set(x, y - 1, Sky), c.set(x, y + 1, Sky);
        }
    }
    fillEllipse(c, 120, 110, 34, 34, Yellow);
    // A disc in the sky's own colour cuts the moon to a crescent, so the sky behind it must stay
    // plain Navy.
    fillEllipse(c, 136, 100, 30, 30, Navy);
    for (int x = 0; x < 640; ++x) {
        // The crest lies between about 256 and 324. Where it falls below row 320 the loop draws
        // nothing.
        const int hill = int(290 - 22 * std::sin(x / 70.0) - 12 * std::sin(x / 23.0 + 1));
        for (int y = hill; y < 40 * kCell; ++y) c.set(x, y, y < hill + 3 ? Teal : Black);
    }
    frame(c);
    return c;
}

// The medal shown at an object, on a ribbon of all the colours.
Canvas medal() {
    Canvas c(80, 112, Navy);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 80; ++x) {
            // The ribbon narrows by a pixel on each side every two rows, from 80 wide at the top
            // to 34 at row 47.
            const int inset = y * 24 / 48;
            // Sixteen stripes of 5 pixels each, in palette order: x = 37 gives 7, LightGrey.
            if (x >= inset && x < 80 - inset) c.set(x, y, uint8_t(x * 16 / 80));
        }
    fillEllipse(c, 40, 76, 34, 34, Brown);
    fillEllipse(c, 40, 74, 33, 33, Orange);
    fillEllipse(c, 40, 74, 27, 27, Yellow);
    fillPolygon(c, starPoints(40, 76, 20, 9, 5), Orange);
    return c;
}

bool save(const Canvas& c, const std::string& path) {
    std::vector<uint8_t> rgb;
    rgb.reserve(c.pixels.size() * 3);
    // Expands each index to three bytes; a pixel value of 16 or more would read past the palette.
    for (uint8_t p : c.pixels) rgb.insert(rgb.end(), kPalette[p].begin(), kPalette[p].end());
    std::string error;
    if (!zev::writePng(path, c.width, c.height, rgb.data(), error)) {
        std::fprintf(stderr, "make_art: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

constexpr const char* kUsage =
    "Usage: make_art MAPDIR OUTDIR\n"
    "Draws the demo lesson's pictures into OUTDIR as PNG files (shapes, garden, clock,\n"
    "island, islandgrey, night, medal), laid out by the map texts in MAPDIR, and their\n"
    "palette (palette.png).\n"
    "Exit status: 0 drawn, 1 a map could not be read or a picture written, 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs("make_art: expected MAPDIR OUTDIR (see make_art --help)\n", stderr);
        return 2;
    }
    const std::string maps = argv[1], out = std::string(argv[2]) + "/";
    Map shapeMap, gardenMap, islandMap;
    // All the maps are read before anything is drawn, so a missing one ends the run before any
    // picture is written.
    for (auto [map, name] : {std::pair{&shapeMap, "shapes.txt"},
                             {&gardenMap, "garden.txt"},
                             {&islandMap, "island.txt"}}) {
        if (!readMap(maps + "/" + name, *map)) {
            std::fprintf(stderr, "make_art: %s/%s: cannot read the map\n", maps.c_str(), name);
            return 1;
        }
    }
    // Kept in a variable because both the coloured picture and its grey version start from it,
    // which keeps them aligned pixel for pixel.
    const Canvas colourIsland = island(islandMap);
    const std::vector<std::pair<std::string, Canvas>> pictures = {
        {"shapes", shapes(shapeMap)},
        {"garden", garden(gardenMap)},
        {"clock", clockFace()},
        {"island", colourIsland},
        {"islandgrey", greyed(colourIsland)},
        {"night", night()},
        {"medal", medal()}};
    // Stops at the first failure; pictures already written stay in place.
    for (const auto& [name, canvas] : pictures)
        if (!save(canvas, out + name + ".png")) return 1;
    // One pixel per colour, with pixel k holding colour k. It goes through save like the pictures,
    // so its order and values come from the same table.
    Canvas palette(16, 1, Black);
    for (int k = 0; k < 16; ++k) palette.set(k, 0, uint8_t(k));
    if (!save(palette, out + "palette.png")) return 1;
    return 0;
}
