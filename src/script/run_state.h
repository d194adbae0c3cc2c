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
};

}  // namespace zev
