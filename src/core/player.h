// The player's record: the machine it runs on, the run's own settings, and the state of each
// subsystem, kept in a header beside the code that owns it. Every operation of the player is
// a free function over this record or the part of it that it touches; the machine underneath
// is reached only through `pc`.
#pragma once

#include <cstdint>
#include <string>

#include "container/container_state.h"
#include "core/fatal.h"
#include "core/tracked_memory.h"
#include "graphics/graphics_state.h"
#include "input/input_state.h"
#include "interaction/answer_state.h"
#include "platform/machine.h"
#include "script/run_state.h"
#include "script/token_state.h"
#include "values/variable_state.h"

namespace zev {

struct RunResults;

struct Player {
    explicit Player(Machine& machine) : pc(machine) {}

    Machine& pc;
    std::string containerPath;
    std::string dataDir;  // where font.lib and star.lib are read; empty: the current directory
    bool debugMode = false;

    ContainerState container;
    uint8_t* charGrid = nullptr;
    int16_t cellCount = kGridCells;
    uint8_t* answerTable = nullptr;
    bool taskNamed = false;  // TaskName absent until the first task has been found
    std::string taskName;
    std::string startTask;  // CP866: the script block to begin with; empty: the first
    ErrorSource errorSource;

    Tokenizer tok;
    RunState run;
    VariableTable variables;
    InputState input;
    AnswerState answer;
    FontLibrary fontLibrary;
    FontState font;
    ColourState colour;
    StarSprites stars;
    uint8_t currentMode = 0;                 // entry of the video mode table
    const uint8_t* pictureCursor = nullptr;  // read position in the picture being shown
    uint32_t randomState = 1;
    // Statements the whole run may still execute before it ends as the user's Esc would;
    // unbounded unless a harness that runs untrusted scripts sets it.
    uint64_t statementsLeft = UINT64_MAX;
    // Tasks the run may still start before it ends so; unbounded unless a harness sets it
    // (a chain back and forth costs a whole task start, the script read again, each time).
    uint64_t tasksLeft = UINT64_MAX;
    RunResults* results = nullptr;  // the host's record of the run; null: none is kept
    // Last: the table's 16 KB are not written until used, and the fields above share pages.
    AllocationTable allocations;
};

}  // namespace zev
