// A script run's record: the labels, the control stack of for and gosub, the data cursor
// and what passing over false branches learnt.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zev {

inline constexpr int kLabelSlots = 100;
inline constexpr int kLabelNameSize = 10;

struct Label {
    char name[kLabelNameSize] = {};
    uint32_t position = 0;
};

inline constexpr int kControlFrames = 75;

struct ControlFrame {
    uint8_t type = 0;  // kFor or kGosub
    int16_t variable = 0;
    int32_t limit = 0;
    int32_t step = 0;
    uint32_t position = 0;  // for: body start; gosub: return position
};

// What passing over the false branch of an if (up to its else or line end) did, kept on
// its then token: the tokens read, and the tokenizer's positions at the last of them.
struct BranchSkip {
    uint32_t tokens = 0;
    uint32_t previousTokenStart = 0;
    uint32_t lastEntry = 0;  // the last token's index in the token cache
};

struct CachedToken;

// What reading one data item did, kept by the data cursor it started from and the kind of
// variable it went into, so that reading it again is one step.
struct DataRead {
    enum class Item : uint8_t { Literal, Raw, Number } item = Item::Number;
    int32_t number = 0;
    const char* literal = nullptr;  // in the block
    uint32_t rawStart = 0;          // Raw: the item's text in the block
    uint32_t rawLength = 0;
    uint32_t tokens = 0;  // tokens read, each after a look at the keyboard
    uint32_t cursorAfter = 0;
    CachedToken* last = nullptr;  // the token read last
    // The tokenizer's positions afterwards; either may be the token start it had before.
    uint32_t tokenStart = 0;
    uint32_t previousTokenStart = 0;
    bool tokenStartIsEntry = false;
    bool previousIsEntry = false;
    // Where the name of the variable that took the item last lies (its read statement went
    // on to read the token behind the name); UINT32_MAX before any.
    uint32_t targetAt = UINT32_MAX;
};

// Where the search for the next data line from a data cursor ended, and its tokens.
struct DataFind {
    uint32_t cursorAfter = 0;
    uint32_t tokens = 0;  // 0: not searched from there yet
};

// The tokenizer as one way through a statement left it, and how many looks at the keyboard
// the way took: what running the statement again that way does.
struct StatementEnd {
    CachedToken* token = nullptr;  // the current token; null until the way has been taken
    uint32_t tokenStart = 0;
    uint32_t previousTokenStart = 0;
    uint32_t readPosition = 0;
    uint32_t polls = UINT32_MAX;    // more than the keyboard ever lets pass until it is taken
    bool previousIsBefore = false;  // a line end: the token start from before is the previous
    bool elseAllowed = false;       // If: the flag afterwards
    bool pushesReturn = false;      // a gosub: it pushes a frame that returns to returnPosition
    // Line ends, gotos and gosubs that always follow, run in the same step: how many, and
    // how many more times the statement behind is looked at while it is not yet known.
    uint8_t foldLooks = 4;
    uint32_t folded = 0;
    uint32_t returnPosition = 0;
    // The record of the statement at readPosition once nothing more is taken in, so that the
    // step behind starts without looking the position up; negative while it has none.
    int32_t nextRecord = -2;
};

// A statement run before whose every way is the same each time it is taken: a line end, a
// goto or gosub, the assignment of a compiled number, an if of a compiled number, a reset to
// a label found before. A return, and a next without a name, whose way the control stack
// gives, are known from their tokens: their end holds the token they leave current (for next
// the one behind it, put back) and, for next, its own start as tokenStart. A read is known
// from its tokens too; once a read of one variable has run, its end is the way through the
// statements it always runs into (the line end behind it, and what that one takes in), whose
// token starts are those the read left where previousIsBefore says so. A next that goes on
// learns the same way the way through the statements at the start of its loop's body, as
// ends[1].
struct StatementRecord {
    enum class Kind : uint8_t {
        Plain,
        Assignment,
        If,
        Return,
        Next,
        Read,
        Reset
    } kind = Kind::Plain;
    int16_t variable = -1;    // Assignment: the row it stores into
    int32_t expression = -1;  // Assignment, If: the compiled expression
    StatementEnd ends[2];     // If: [0] when the condition fails, [1] when it holds
    uint32_t position = 0;    // Next: the body start ends[1] starts from; Reset: its label's
};

struct RunState {
    uint32_t programStart = 0;
    std::array<Label, kLabelSlots> labels{};
    std::array<ControlFrame, kControlFrames> frames{};
    int frameCount = 0;
    bool elseAllowed = false;  // not reset between lines or runs
    int chainResult = 0;
    uint32_t dataCursor = 0;
    bool dataPositioned = false;
    std::vector<BranchSkip> branchSkips;
    std::vector<DataRead> dataReads;
    std::vector<int32_t> dataReadAt;  // two per data cursor (number, text target); -1: unread
    std::vector<DataFind> dataFinds;  // one per data cursor
    std::vector<StatementRecord> statements;
};

}  // namespace zev
