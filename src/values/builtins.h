// The built-in functions' handlers.
#pragma once

#include <cstdint>

#include "core/player.h"
#include "script/functions.h"

namespace zev {

inline constexpr uint32_t kMaxTextLength = 65534;
inline constexpr int kNoMessage = -1;

// What a call gives before its text is stored: a number, or length bytes (not terminated)
// that lie in an argument or in the call's room, or length copies of fill when bytes is
// null; or the script message the call ends with.
struct BuiltinResult {
    ValueKind kind = ValueKind::None;
    int32_t number = 0;
    const char* bytes = nullptr;
    uint32_t length = 0;
    char fill = 0;
    int message = kNoMessage;
};
using BuiltinRoom = char[33];  // the longest text a call makes itself: 32 binary digits

// An argument of a call: a number, or a terminated text and its length.
struct Argument {
    const char* text;
    uint32_t length;
    int32_t number;
};

// Function f on its checked arguments; changes nothing but the random sequence.
BuiltinResult builtinResult(Player& p, int f, const Argument* arguments, BuiltinRoom& room);
// One call of function f with its arguments, read at the read position; leaves the token
// after the call current.
Value callBuiltin(Player& p, int f);

}  // namespace zev
