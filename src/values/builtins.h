// The built-in functions: the signature table and the handlers.
#pragma once

#include <cstdint>

#include "core/player.h"

namespace zev {

inline constexpr int kFunctionCount = 25;

// A function's name, the kind of its result and the kinds of its arguments; the tokenizer
// finds the name, callBuiltin reads and checks the arguments, zevc checks the calls.
struct BuiltinSignature {
    const char* name;
    ValueKind result;
    uint8_t argumentCount;
    ValueKind arguments[3];
};
extern const BuiltinSignature kBuiltins[kFunctionCount];  // by function number

// One call of function f with its arguments, read at the read position; leaves the token
// after the call current.
Value callBuiltin(Player& p, int f);
// The words of text split by the delimiter set: word n (from 1), at most 126 characters.
char* cutWord(Player& p, const char* text, int n);

}  // namespace zev
