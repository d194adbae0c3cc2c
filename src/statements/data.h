// DATA, READ and RESET.
#pragma once

#include <cstdint>
#include <optional>

namespace zev {

struct Player;
struct CachedToken;
struct StatementEnd;

void execData(Player& p);
void execRead(Player& p);
void execReset(Player& p);
// The read statement whose keyword is the decoded token at the read position, from its
// keyword on, when the look at the keyboard before the keyword finds nothing due. False,
// with nothing read, otherwise.
bool readAgain(Player& p, CachedToken& keyword);
// The read statement of a record at the read position, whose end is the way through it and
// the statements it always runs into once a read of one variable has learnt it: in one
// step when the items its variable takes were taken before and the keyboard wants no look,
// as readAgain before that. The record behind as leaveWay gives it; none, with nothing read,
// otherwise.
std::optional<int32_t> replayRead(Player& p, StatementEnd& end);
// The reset statement whose keyword is the decoded token at the read position, in one
// step, when its label was found before and the keyboard wants no look on the way. False,
// with nothing read, otherwise.
bool resetAgain(Player& p, CachedToken& keyword);

}  // namespace zev
