// Compiled expressions that give a text or call a built-in function: steps kept with the
// token cache once the evaluator has read the expression, run with the evaluator's results,
// allocations and looks at the keyboard.
#pragma once

#include <cstdint>

#include "core/player.h"

namespace zev {

// The expression the evaluator has just read at position at, compiled: the value for the
// cache entry's expression (kFirstValueExpression and below), or -1 when it has no such form.
int32_t compileValueExpression(Player& p, uint32_t at);
// Runs compiled (a value of compileValueExpression) and leaves the tokenizer as reading the
// expression would; false, with nothing changed, when the evaluator must read it instead.
bool runValueExpression(Player& p, int32_t compiled, Value& result);
// The same for an assignment, read after tokensBefore tokens, to the variable value stored
// (of a name that ends in $ when isText): its result stored there as the assignment would
// store it. False, with nothing changed, when the assignment must read it instead.
bool storeValueExpression(Player& p, int32_t compiled, uint32_t tokensBefore, bool isText,
                          Value& stored);

}  // namespace zev
