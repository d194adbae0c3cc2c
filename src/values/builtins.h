// The built-in functions' handlers.
#pragma once

#include <cstdint>

#include "core/player.h"
#include "script/functions.h"

namespace zev {

// One call of function f with its arguments, read at the read position; leaves the token
// after the call current.
Value callBuiltin(Player& p, int f);
// The words of text split by the delimiter set: word n (from 1), at most 126 characters.
char* cutWord(Player& p, const char* text, int n);

}  // namespace zev
