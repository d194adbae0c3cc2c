// A script run: set-up, the label scan, the statement loop and the control-flow statements.
#pragma once

#include <cstdint>

namespace zev {

struct Player;

int runScript(Player& p, uint8_t* block, uint32_t size);
// The position behind the label of that name (Latin letters compared without case), or -1.
int64_t findLabel(const Player& p, const char* name);
// findLabel of the current token's text, looked up once for each token of the text.
int64_t labelOfToken(Player& p);

}  // namespace zev
