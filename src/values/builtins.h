// The built-in functions: the signature table and the handlers.
#pragma once

#include <cstdint>

#include "core/player.h"

namespace zev {

inline constexpr int kFunctionCount = 25;
extern const char* const kFunctionNames[kFunctionCount];

// How many arguments function f reads in its parentheses; 0: it takes none.
int builtinArgumentCount(int f);
// One call of function f with its arguments, read at the read position; leaves the token
// after the call current.
Value callBuiltin(Player& p, int f);
// The words of text split by the delimiter set: word n (from 1), at most 126 characters.
char* cutWord(Player& p, const char* text, int n);

}  // namespace zev
