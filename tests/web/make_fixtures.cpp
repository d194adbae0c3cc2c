// The browser test's task sets, written into the folder given: click.zev (a picture with a
// red box that is an object of its map, answered by one click), edges.zev (the same box
// in a map of dots, clicked again and again, each click printed), error.zev (a task set that ends
// in an error), spin.zev (a script that never waits), chatter.zev (one that prints without end) and
// count.zev (a long loop that ends, for
// measuring the interpreter in the page).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "authoring/container_writer.h"

namespace {

using zev::authoring::ContainerWriter;
using zev::authoring::RgbImage;

constexpr int kCells = 4800;
constexpr int kBoxColumn = 10, kBoxRow = 10, kBoxColumns = 10, kBoxRows = 5;

bool inBox(int column, int row) {
    return column >= kBoxColumn && column < kBoxColumn + kBoxColumns && row >= kBoxRow &&
           row < kBoxRow + kBoxRows;
}

RgbImage boxPicture() {
    RgbImage image{640, 480, std::vector<uint8_t>(640 * 480 * 3, 0)};
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            if (inBox(static_cast<int>(x / 8), static_cast<int>(y / 8)))
                image.rgb[(size_t{y} * image.width + x) * 3] = 0xFF;
        }
    }
    return image;
}

// The box's cells hold R, the others the background.
std::vector<uint8_t> boxMap(uint8_t background = ' ') {
    std::vector<uint8_t> cells(kCells, background);
    for (int p = 0; p < kCells; ++p) {
        if (inBox(p % 80, p / 80)) cells[p] = 'R';
    }
    cells.push_back(0);
    return cells;
}

void writeClick(const std::string& dir) {
    ContainerWriter w;
    w.addScript("main",
                "show \"box\"\n"
                "map \"m\"\n"
                "print \"Click the red box.\"\n"
                "ask a$, 1\n"
                "test a$ to r on \"R\"\n"
                "if r = 0 then print \"Clicked!\"\n"
                "if r <> 0 then print \"Missed: \"; a$\n");
    w.addPicture("box", boxPicture());
    w.addBlock('B', "m", boxMap());
    w.writeFile(dir + "/click.zev");
}

void writeEdges(const std::string& dir) {
    ContainerWriter w;
    w.addScript("main",
                "show \"box\"\n"
                "map \"m\"\n"
                "again:\n"
                "ask a$, 1\n"
                "print \"Got [\"; a$; \"]\"\n"
                "goto again\n");
    w.addPicture("box", boxPicture());
    w.addBlock('B', "m", boxMap('.'));
    w.writeFile(dir + "/edges.zev");
}

void writeSpin(const std::string& dir) {
    ContainerWriter w;
    w.addScript("main", "print \"Spinning.\"\nspin:\ngoto spin\n");
    w.writeFile(dir + "/spin.zev");
}

void writeChatter(const std::string& dir) {
    ContainerWriter w;
    w.addScript("main", "print \"Chatter.\"\nsay:\nprint \"All work and no play.\"\ngoto say\n");
    w.writeFile(dir + "/chatter.zev");
}

void writeCount(const std::string& dir) {
    ContainerWriter w;
    w.addScript("main", "n = 0\nfor i = 1 to 3000000\nn = n + 2\nnext\nprint \"Counted\"; n\n");
    w.writeFile(dir + "/count.zev");
}

void writeError(const std::string& dir) {
    ContainerWriter w;
    w.addScript("main", "print \"Going nowhere.\"\nchain \"nowhere\"\n");
    w.writeFile(dir + "/error.zev");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zev_web_fixtures DIR\n", stderr);
        return 2;
    }
    try {
        writeClick(argv[1]);
        writeEdges(argv[1]);
        writeError(argv[1]);
        writeSpin(argv[1]);
        writeChatter(argv[1]);
        writeCount(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zev_web_fixtures: %s\n", e.what());
        return 1;
    }
    return 0;
}
