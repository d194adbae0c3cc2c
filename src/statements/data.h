// DATA, READ and RESET.
#pragma once

namespace zev {

struct Player;
struct CachedToken;

void execData(Player& p);
void execRead(Player& p);
void execReset(Player& p);
// The read statement whose keyword is the decoded token at the read position, from its
// keyword on, when the look at the keyboard before the keyword finds nothing due. False,
// with nothing read, otherwise.
bool readAgain(Player& p, CachedToken& keyword);
// The reset statement whose keyword is the decoded token at the read position, in one
// step, when its label was found before and the keyboard wants no look on the way. False,
// with nothing read, otherwise.
bool resetAgain(Player& p, CachedToken& keyword);

}  // namespace zev
