/*
 * Takes a player from start-up to its exit status. playToEnd wraps runPlayer and turns exceptions
 * into a status; runPlayer allocates the shared tables, opens and loads the container, then calls
 * runNextTask until it returns zero or less. Each task unpacks one script block, runs it and takes
 * the next task's name from answer slot 0, so p.taskName carries the chain from one round to the
 * next.
 */
#include "core/task_loop.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "container/container.h"
#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "graphics/fonts.h"
#include "graphics/pointer.h"
#include "graphics/stars.h"
#include "interaction/answer_field.h"
#include "interaction/results.h"
#include "platform/cp866.h"
#include "statements/run.h"

namespace zev {
namespace {

// A container the caller opened already (from memory) is kept.
void openContainer(Player& p) {
    if (p.container.file.isOpen() || p.container.file.open(p.containerPath)) return;
    TextConsole& console = p.pc.console;
    console.write("Input file not found: ");
    console.write(utf8ToCp866Replacing(p.containerPath));
    console.write("\r\n\n  USAGE:  ZEVP [InFile.Ext]\r\n");
    recordFailure(p, "Input file not found: " + p.containerPath);
    // Thrown directly, without endPlayer, which is why the failure is recorded just above.
    throw PlayerExit{1};
}

// A script block too short to hold its text offset, or whose offset points past its end.
bool malformedScript(const uint8_t* block, uint32_t size) {
    // The offset is little-endian: bytes 34 12 (hex) give 0x1234, or 4660, and need a block of at
    // least that size. An offset equal to the size passes.
    return size < 2 || static_cast<uint32_t>(block[0] | (block[1] << 8)) > size;
}

// Each chunk lands behind the last and is offered only the room that remains. A size of 0 unpacks
// nothing and is left for malformedScript to refuse.
void unpackScript(Player& p, uint8_t* buffer, uint32_t size) {
    uint32_t total = 0;
    while (total < size) {
        const uint32_t n = decompressChunk(p, buffer + total, size - total);
        if (n == 0) fatalError(p, "Bad compress format", 21);  // the stream ended early
        total += n;
    }
}

void resetTaskState(Player& p) {
    p.cellCount = kGridCells;
    std::memset(p.charGrid, ' ', kGridCells);
    p.charGrid[kGridCells] = 0;
    for (int slot = 0; slot < kAnswerSlots; ++slot) p.answerTable[slot * kAnswerSlotSize] = 0;
}

// The command line's first task; a name no script block has ends the player before it starts.
void startAt(Player& p, const std::string& name) {
    if (!findBlock(p, 'C', name.c_str())) {
        std::string names;
        walkBlocks(p, [&](const uint8_t* h) {
            if (blockType(h) != 'C') return false;
            names += (names.empty() ? "" : ", ") +
                     cp866ToUtf8(std::string_view(blockName(h), strnlen(blockName(h), kNameField)));
            return false;
        });
        std::fprintf(stderr,
                     "zevp: --start=%s: no script block of that name; the script blocks are: %s\n",
                     cp866ToUtf8(name).c_str(), names.empty() ? "(none)" : names.c_str());
        recordFailure(p, "--start=" + cp866ToUtf8(name) + ": no script block of that name");
        throw PlayerExit{2};
    }
    p.taskName = name;
    p.taskNamed = true;
}

}  // namespace

// Positive means go on with the next task, 0 that the chain ended, negative that the named block
// was not found.
int runNextTask(Player& p) {
    if (p.taskNamed && p.taskName == "exit") return 0;
    const uint8_t* block = findBlock(p, 'C', p.taskNamed ? p.taskName.c_str() : nullptr);
    if (!block) return -1;
    // Tested before the decrement: with 2 left, two tasks start and the third ends the run.
    if (p.tasksLeft-- == 0) terminateByUser(p);
    // Only the low 16 bits count, so 0x10005 becomes 5, and size + 1 below is at most 65536. The
    // extra byte holds the terminating zero.
    const uint32_t size = blockUnpackedSize(block) & 0xFFFF;
    auto* buffer = static_cast<uint8_t*>(trackedAlloc(p, size + 1));
    p.taskName.assign(blockName(block), strnlen(blockName(block), kNameField));
    p.taskNamed = true;
    loadBlockData(p, block);
    if (blockMode(block) != '1') fatalError(p, "Unknown compress mode", 22, p.taskName.c_str());
    unpackScript(p, buffer, size);
    buffer[size] = 0;
    if (malformedScript(buffer, size)) fatalError(p, "Bad file format", 1);
    resetTaskState(p);
    // Copied before runScript gets the buffer, because error reports need the text as it was
    // unpacked.
    p.errorSource = {p.taskName, std::vector<uint8_t>(buffer, buffer + size), -1};
    if (p.debugMode) {
        p.pc.console.write("\r\n===TaskSet===\r\n");
        p.pc.console.write(reinterpret_cast<const char*>(buffer));
    }
    p.pc.startShowing();  // a task runs: the start-up went well
    const int result = runScript(p, buffer, size);
    // resetTaskState emptied this slot before the script ran, so a name found here was put there
    // during this task.
    const char* slot0 = reinterpret_cast<const char*>(p.answerTable);
    p.taskName.assign(slot0, strnlen(slot0, kAnswerSlotSize - 1));
    trackedFree(p, buffer);
    return result;
}

int runPlayer(Player& p) {
    initAnswerFields(p);
    p.charGrid = static_cast<uint8_t*>(trackedAlloc(p, kGridBytes));
    p.answerTable = static_cast<uint8_t*>(trackedAlloc(p, kAnswerTableBytes));  // zeroed
    openContainer(p);
    if (p.debugMode)
        p.pc.console.print("\r\nReading files ... %s\r\n",
                           utf8ToCp866Replacing(p.containerPath).c_str());
    loadStarSprites(p);
    loadFontLibrary(p);
    mouseReset(p);
    loadContainer(p);
    noteScoreDeclaration(p);
    // With no name set, runNextTask passes null to findBlock for the first task; startAt replaces
    // that with a named start. Both search the container, so they must follow loadContainer.
    p.taskNamed = false;
    if (!p.startTask.empty()) startAt(p, p.startTask);
    int result;
    while ((result = runNextTask(p)) > 0) {
    }
    if (result < 0) return endPlayer(p, "Task not found: ", 5, p.taskName.c_str());
    return endPlayer(p, "All done!", 0);
}

// The try blocks are nested because fatalError throws PlayerExit from inside the bad_alloc
// handler, and a handler's own throw is not caught by its siblings. The outer block catches it and
// returns its status.
int playToEnd(Player& p) {
    try {
        try {
            return runPlayer(p);
        } catch (const std::bad_alloc&) {
            fatalError(p, "Not enough memory", 2);
        }
    } catch (const PlayerExit& exit) {
        return exit.status;
    } catch (const std::exception& e) {
        // A fault of the player itself: said plainly, and the error status, never an abort.
        std::fprintf(stderr, "zevp: internal error: %s\n", e.what());
        recordFailure(p, std::string("internal error: ") + e.what());
        restoreTextScreen(p);
        return 1;
    }
}

}  // namespace zev
