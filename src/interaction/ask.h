// The ask statement: typed answers and answers entered into the fields of a template.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

void execAsk(Player& p);
const char* readTypedAnswer(Player& p, uint16_t length);
const char* editFields(Player& p);
void echoChar(Player& p, uint8_t ch, int cell);

}  // namespace zev
