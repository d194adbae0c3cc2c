// Judging answers: splitting accepted answers into the answer table, matching an answer
// against them in order or in any order, with or without case.
#include "interaction/answer_test.h"

#include <cstring>
#include <string>

#include "core/player.h"
#include "script/tokenizer.h"

namespace zev {
namespace {

constexpr int kDefinitionLength = kAnswerSlotSize - 1;
constexpr char kAnyCharacter = '_';

char* answerSlot(Player& p, int i) {
    return reinterpret_cast<char*>(p.answerTable) + i * kAnswerSlotSize;
}

bool isDelimiter(const AnswerState& answer, char c) {
    const char* set = answer.delimiterSet != nullptr ? answer.delimiterSet : " ";
    return c != 0 && std::strchr(set, c) != nullptr;
}

}  // namespace

uint8_t foldCase(const Player& p, uint8_t c) {
    if (!p.answer.foldCase) return c;
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xA0 && c <= 0xAF) return c - 0x20;
    if (c >= 0xE0 && c <= 0xEF) return c - 0x50;
    return c;
}

// A '_' stands for one character, so it never matches the end of the answer.
int matchInOrder(const Player& p, const char* definition, const char* answer) {
    for (int k = 0; definition[k] != 0 || answer[k] != 0; ++k) {
        const uint8_t d = definition[k];
        const uint8_t a = answer[k];
        if (a == 0) return k;
        if (d != kAnyCharacter && foldCase(p, d) != foldCase(p, a)) return k;
    }
    return -1;
}

// Every definition character is used once, in any order; an equal character is preferred
// to a '_'. Taken pool positions hold 0, which no definition contains.
int matchAnyOrder(const Player& p, const char* definition, const char* answer) {
    std::string pool;
    for (const char* d = definition; *d != 0; ++d)
        pool.push_back(static_cast<char>(foldCase(p, static_cast<uint8_t>(*d))));
    int k = 0;
    for (const char* a = answer; *a != 0; ++a, ++k) {
        size_t at = pool.find(static_cast<char>(foldCase(p, static_cast<uint8_t>(*a))));
        if (at == std::string::npos) at = pool.find(kAnyCharacter);
        if (at == std::string::npos) return k;
        pool[at] = 0;
    }
    return pool.find_first_not_of('\0') == std::string::npos ? -1 : k;
}

bool checkAnswer(Player& p, const char* answer) {
    AnswerState& a = p.answer;
    a.wrongPos = -1;
    a.nearIndex = -1;
    for (int i = 0; i < kAnswerSlots && answerSlot(p, i)[0] != 0; ++i) {
        const char* definition = answerSlot(p, i);
        const int r =
            a.inOrder ? matchInOrder(p, definition, answer) : matchAnyOrder(p, definition, answer);
        if (r == -1) {
            a.wrongPos = -1;
            a.nearIndex = static_cast<int16_t>(i);
            return true;
        }
        if (r > a.wrongPos) {
            a.wrongPos = static_cast<int16_t>(r);
            a.nearIndex = static_cast<int16_t>(i);
        }
    }
    return false;
}

void splitDefinitions(Player& p, const char* definitions) {
    const char* s = definitions;
    for (int i = 0; i < kAnswerSlots; ++i) {
        char* slot = answerSlot(p, i);
        slot[0] = 0;
        slot[kAnswerSlotSize - 1] = 0;
        while (isDelimiter(p.answer, *s)) ++s;
        if (*s == 0) return;
        int n = 0;
        while (n < kDefinitionLength && *s != 0 && !isDelimiter(p.answer, *s)) slot[n++] = *s++;
        slot[n] = 0;
        if (n == kDefinitionLength && *s != 0 && !isDelimiter(p.answer, *s))
            scriptError(p, kAnswerDefTooLong);
    }
}

const char* nearestDefinition(Player& p) {
    return p.answer.nearIndex >= 0 ? answerSlot(p, p.answer.nearIndex) : "";
}

}  // namespace zev
