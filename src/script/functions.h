// The built-in functions of the language by number: name, result and argument kinds.
#pragma once

#include <cstdint>

#include "values/variable_state.h"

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

}  // namespace zev
