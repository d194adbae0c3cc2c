// The value of a compiled numeric expression, worked out where a statement that holds one
// runs, without a call for the shapes of one or two operands.
#pragma once

#include <cstdint>

#include "core/player.h"
#include "values/operators.h"

namespace zev {

// The value of steps of more than one operator; false at anything the evaluator must do.
bool runNumberSteps(const Player& p, const CompiledExpression& c, int32_t& result);

[[gnu::always_inline]] inline bool loadOperand(const Player& p, StepOperand o, int32_t& v) {
    if (!o.isVariable) {
        v = o.value;
        return true;
    }
    const Value& x = p.variables.rows[o.value].value;
    v = x.number;
    return x.isNumber();
}

[[gnu::always_inline]] inline bool runShape(const Player& p, const CompiledExpression& c,
                                            int32_t& result) {
    switch (c.shape) {
        case CompiledExpression::Shape::Operand:
            return loadOperand(p, c.left, result);
        case CompiledExpression::Shape::Binary: {
            int32_t a, b;
            return loadOperand(p, c.left, a) && loadOperand(p, c.right, b) &&
                   numbersOf(static_cast<Op>(c.op), a, b, result);
        }
        default:
            return runNumberSteps(p, c, result);
    }
}

// The value of compiled expression index, with nothing read; false when the evaluator must
// read it instead.
[[gnu::always_inline]] inline bool computeCompiled(const Player& p, int32_t index,
                                                   int32_t& result) {
    const CompiledExpression& c = p.tok.expressions[index];
    return p.tok.expressionDepth <= c.depthBefore && runShape(p, c, result);
}

}  // namespace zev
