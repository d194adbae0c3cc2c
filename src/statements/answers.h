// The statements of answers: ask, the four test statements and set.
#pragma once

namespace zev {

struct Player;

void execAsk(Player& p);
// test, nctest, tgroup and nctgroup: in order or as a group, with or without case.
void execTest(Player& p, bool group, bool noCase);
void execSet(Player& p);

}  // namespace zev
