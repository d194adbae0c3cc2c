// The test statements: an answer against a list of accepted answers.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void execTest(Player& p, bool group, bool noCase);
bool checkAnswer(Player& p, const char* answer);
int matchInOrder(const Player& p, const char* definition, const char* answer);
int matchAnyOrder(const Player& p, const char* definition, const char* answer);
// The character, folded to upper case when the comparison ignores case.
uint8_t foldCase(const Player& p, uint8_t c);
// Splits the definitions at the delimiters into the answer table's slots.
void splitDefinitions(Player& p, const char* definitions);

}  // namespace zev
