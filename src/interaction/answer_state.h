// The answer settings, the answer being typed and the answer fields of a template.
#pragma once

#include <array>
#include <cstdint>

namespace zev {

struct Player;

inline constexpr int kEnterKeysSize = 127;
inline constexpr int kAnswerBufferSize = 128;
inline constexpr int kMaxFields = 126;
inline constexpr int kAnswerSlots = 100;
inline constexpr int kAnswerSlotSize = 127;
inline constexpr uint32_t kAnswerTableBytes = kAnswerSlots * kAnswerSlotSize;

// One answer field of a laid-out text: the font it was drawn with. 128 of them live for the
// whole run; each '_' a layout registers binds the object of its number.
class AnswerField {
  public:
    AnswerField() = default;
    virtual ~AnswerField() = default;
    virtual void bindFont(Player& p, uint16_t fontIndex);
    virtual void makeCurrent(Player& p);

    uint16_t fontIndex = 0;
    uint16_t fontOffset = 0;
    uint16_t cellHeight = 1;
    uint16_t cellWidth = 1;
};

inline constexpr int kAnswerFields = 128;

struct AnswerState {
    uint8_t exitKey = 0;
    std::array<uint8_t, kEnterKeysSize> enterKeys{13};  // 13, then up to 125 codes, then 0
    int32_t answerTimeLimit = 1000000;
    int16_t answerColour = 15;
    char answerBuffer[kAnswerBufferSize] = {};
    char* delimiterSet = nullptr;  // OwnedText, " " at the start of every script
    int16_t wrongPos = -1;
    int16_t nearIndex = -1;
    int16_t definitionNumber = 0;  // read by lan
    bool foldCase = false;
    bool inOrder = true;
    uint8_t blinkStepTicks = 1;
    std::array<int16_t, kAnswerFields> fieldCells{-1};
    int fieldCount = 0;
    std::array<AnswerField, kAnswerFields> fields{};
};

}  // namespace zev
