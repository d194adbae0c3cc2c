// The expression evaluator: recursive descent, evaluating as it parses.
#pragma once

#include "core/player.h"

namespace zev {

// Binding levels, loosest first: or and xor, and, the prefix not, comparisons, + and -,
// * and /, ^.
enum BindingLevel : int {
    kOrLevel = 1,
    kAndLevel,
    kNotLevel,
    kRelationLevel,
    kSumLevel,
    kProductLevel,
    kPowerLevel
};

// Reads an expression at the read position; the token that ended it is put back.
// The caller owns the result.
Value evaluateExpression(Player& p);
// Same, but a result of another kind is message 16.
int32_t evaluateNumber(Player& p);
char* evaluateString(Player& p);

}  // namespace zev
