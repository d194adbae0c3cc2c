// The test statements: an answer against a list of accepted answers.
#pragma once

namespace zev {

struct Player;

void execTest(Player& p, bool group, bool noCase);
bool checkAnswer(Player& p, const char* answer);
int matchInOrder(const Player& p, const char* definition, const char* answer);
int matchAnyOrder(const Player& p, const char* definition, const char* answer);

}  // namespace zev
