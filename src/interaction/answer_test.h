// Judging an answer against a list of accepted answers, in order or in any order, with or
// without case.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

bool checkAnswer(Player& p, const char* answer);
int matchInOrder(const Player& p, const char* definition, const char* answer);
int matchAnyOrder(const Player& p, const char* definition, const char* answer);
// The character, folded to upper case when the comparison ignores case.
uint8_t foldCase(const Player& p, uint8_t c);
// Splits the definitions at the delimiters into the answer table's slots.
void splitDefinitions(Player& p, const char* definitions);
// The accepted answer that matched or came nearest; empty when the list was.
const char* nearestDefinition(Player& p);

}  // namespace zev
