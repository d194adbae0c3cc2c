/*
 * Builds fixed test data: fonts, star sprites, pictures, a map and a lesson that uses the last two
 * by name. The script texts, the replay and the expected console text form one set, so a changed
 * question or print in the scripts needs the same change in the other two. sampleTaskSet packs
 * scripts, map and pictures under the names that the scripts' chain, map and show statements give.
 */
#include "fixtures.h"

#include <utility>

#include "authoring/container_writer.h"
#include "authoring/side_file_writers.h"

namespace zev::test {

Bytes testFontLibrary() {
    Bytes lib;
    for (auto size : {std::pair{8, 8}, {8, 16}, {16, 16}, {16, 8}, {8, 14}}) {
        const int w = size.first, h = size.second;  // named, so that the lambda can take them
        const uint32_t full = (1u << w) - 1;
        const auto rows = [=](int g) {
            // Both side columns are set in each row, 0x81 at width 8 and 0x8001 at width 16; full
            // first and last rows then close the frame.
            std::vector<uint32_t> r(h, (1u << (w - 1)) | 1);
            if (g == 'A') r.assign(h, full);
            if (g == ' ') r.assign(h, 0);
            if (g != 'A' && g != ' ') r.front() = r.back() = full;
            return r;
        };
        const Bytes record = fontRecord(w, h, rows);
        lib.insert(lib.end(), record.begin(), record.end());
    }
    return lib;
}

Bytes testStarLibrary() {
    // Values run from 1 to 15, never 0: sprites 0 to 6 give 1, 7 to 13 give 2, and sprite 105
    // starts again at 1.
    return starLibrary([](int sprite, int, int) { return sprite / 7 % 15 + 1; });
}

Bytes samplePicture(uint8_t entry, uint16_t x, uint16_t y, uint16_t width, uint16_t rows) {
    // Both tables are indexed by entry without a check, so entry must be 0 to 4.
    static constexpr int kPlanes[] = {4, 4, 1, 4, 1};
    static constexpr int kPaletteBytes[] = {768, 768, 768, 17, 0};
    Bytes b = {entry};
    for (uint16_t v : {x, y, width, rows}) {
        // Low byte first; with the entry byte the header takes 9 bytes.
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    }
    for (int i = 0; i < kPaletteBytes[entry]; ++i) b.push_back(i % 64);
    // One plane's row takes width bytes: entry 1 with width 20 and 30 rows gives 20 * 30 * 4 =
    // 2400 bytes.
    const uint32_t bytes = uint32_t{width} * rows * kPlanes[entry];
    for (uint32_t i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i * 37 / 5));
    return b;
}

Bytes sampleMap() {
    Bytes cells(4800, ' ');
    cells[85] = 'Q';
    for (int c = 170; c <= 172; ++c) cells[c] = 'R';
    cells.push_back(0);
    return cells;
}

namespace {

constexpr const char* kLesson = R"(' every statement once, on a map and a picture
map "m"
show "wide"
show "wide" on "Q" @ "QR"
color 14, 1, 9
font 1
print @ "Q", "Вопрос: " + str(6 * 7)
ask a$
test a$ to r, d$ on "cat dog"
if r = 0 then gosub good else print "wrong"; r
ask b$ @ "R" using "=__="
tgroup b$ to s on "ok"
nctest b$ to t on "OK"
print b$; s; t
set enter 13
set blink 1
blink "Q"
data 3, "three"
read n, n$
k = 0
for i = 1 to n step 1: k = k + i: next i
print k; len(n$); mid(n$, 2, 3); instr(n$, "e"); left(n$, 2); right(n$, 2); hex(255)
delimiter$ = "x"
reset good
read m
print m
delay 1
cls
chain "pictures"
end
good: print "right"
data 9
return
)";

constexpr const char* kPictures = R"(show "ega"
show "lin"
show "herc"
show "mono"
show "ega" @ "Q"
input "Number" x
print x * 2
chain "last"
)";

}  // namespace

std::vector<std::pair<std::string, std::string>> sampleScripts() {
    return {
        {"lesson", kLesson}, {"pictures", kPictures}, {"last", "print \"end\"\nchain \"exit\"\n"}};
}

Bytes sampleTaskSet() {
    authoring::ContainerWriter w("sample lesson");
    for (const auto& [name, source] : sampleScripts()) w.addScript(name, source);
    w.addBlock('B', "m", sampleMap());
    w.addBlock('A', "wide", samplePicture(1, 2, 4, 20, 30));
    w.addBlock('A', "ega", samplePicture(0, 0, 0, 80, 40));
    w.addBlock('A', "lin", samplePicture(2, 10, 10, 64, 20));
    w.addBlock('A', "herc", samplePicture(3, 0, 8, 10, 10));
    w.addBlock('A', "mono", samplePicture(4, 0, 0, 90, 24));
    return w.bytes();
}

const char* const kSampleReplay = "type cat\nkey Enter\ntype ok\nkey Enter\nline 21\n";
// In 65hre4theeFF, k is 1 + 2 + 3 = 6, "three" gives 5, hre, 4, th and ee, and 255 gives FF; the 9
// is the data under the label good.
const char* const kSampleOutput =
    "## MAP m\r\n## COLOR 14,1,9\r\n## FONT 1\r\n## AT Q PRINT: Вопрос: 42\r\n\n\rright\r\nok00\r\n"
    "65hre4theeFF\r\n9\r\nNumber? 21\r\n42\r\nend\r\n\r\nZEV Player: All done!\r\n";

}  // namespace zev::test
