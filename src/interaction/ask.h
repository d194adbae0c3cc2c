// Answers: typed in one line, or entered into the fields of a template laid out on the grid;
// the keys that end them.
#pragma once

#include <cstdint>

#include "interaction/answer_state.h"

namespace zev {

struct Player;

const char* readTypedAnswer(Player& p, uint16_t length);
const char* editFields(Player& p);
// Lays the template out at the object's cell and edits its fields; the answer without its
// trailing spaces.
const char* askInFields(Player& p, const char* text, uint8_t objectLetter);
// Enter (13) and then the codes of keys, as many as the table holds.
void setEnterKeys(AnswerState& answer, const char* keys);
void echoChar(Player& p, uint8_t ch, int cell);

}  // namespace zev
