// The expression evaluator: recursive descent, evaluating as it parses.
#pragma once

#include "core/player.h"

namespace zev {

// Each parenthesis takes two levels, each function call, each not and each binary operator
// still waiting for its right operand one. A level of built-in calls takes up to 2.7 KB of
// stack with the sanitizers and 270 bytes in a release build, so 200 levels stay well inside
// a 1 MiB stack in every build; deeper is message 0, as the compiler also reports.
inline constexpr int kMaxExpressionNesting = 200;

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
// The compiled expression that starts at position, when there is one and it gives a number:
// read as evaluateExpression would after reading the tokensBefore tokens that lead to it.
// False, with nothing read, otherwise.
bool evaluateCompiledAt(Player& p, uint32_t position, uint32_t tokensBefore, int32_t& result);
// The same for the numeric expression compiled (an index of 0 or more) where it starts.
bool evaluateCompiled(Player& p, int32_t compiled, uint32_t tokensBefore, int32_t& result);
// The same, and then the token that ends it, as nextToken would read it again.
bool evaluateCompiledThrough(Player& p, uint32_t position, uint32_t tokensBefore, int32_t& result);

}  // namespace zev
