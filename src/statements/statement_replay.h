// Statements replayed in one step. A statement that ran by its known way (a line end, a goto
// or gosub, the assignment or the if of a compiled number) is recorded for each way through
// it, with the tokenizer as it left it and the looks at the keyboard it took; taking the
// same way again is then one step, with the same looks at the keyboard counted off at once.
#pragma once

#include <cstdint>

#include "core/player.h"
#include "platform/machine.h"
#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {

// The player before a statement, to record it by once it has run.
struct StatementWatch {
    uint32_t start = 0;
    Machine::PollMark polls;
    int frameCount = 0;
    bool quiet = false;  // no key put back or waiting
};

// Takes the statement behind end into it when that one always goes the same way.
void foldFollowing(Player& p, StatementEnd& end);

// Runs the statement at the read position, whose record is index, as the record says; false,
// with nothing done, when it holds no way the statement now takes or the keyboard wants a
// look.
[[gnu::always_inline]] inline bool replayStatement(Player& p, int32_t index) {
    using Kind = StatementRecord::Kind;
    RunState& run = p.run;
    StatementRecord& record = run.statements[index];
    int32_t value = 0;
    if (record.kind != Kind::Plain && !computeCompiled(p, record.expression, value)) return false;
    StatementEnd& end = record.ends[record.kind == Kind::If && value != 0];
    if (!end.token || (end.pushesReturn && run.frameCount == kControlFrames)) return false;
    // Each statement folded in counts, and may end the run, as the statement loop's would.
    if (p.statementsLeft <= end.folded || !keyboardQuietFor(p, end.polls)) return false;
    p.statementsLeft -= end.folded;
    if (end.pushesReturn) {
        ControlFrame frame;
        frame.type = kGosub;
        frame.position = end.returnPosition;
        run.frames[run.frameCount++] = frame;
    }
    if (record.kind == Kind::Assignment) {
        Value& stored = p.variables.rows[record.variable].value;
        if (stored.isString()) releaseValue(p, stored);
        stored = Value::ofNumber(value);
    } else if (record.kind == Kind::If) {
        run.elseAllowed = end.elseAllowed;
    }
    Tokenizer& t = p.tok;
    static_cast<TokenState&>(t) = end.token->token;
    t.tokenStart = end.tokenStart;
    t.previousTokenStart = end.previousTokenStart;
    t.readPosition = end.readPosition;
    t.current = end.token;
    if (!end.foldTried) foldFollowing(p, end);
    return true;
}
StatementWatch watchStatement(const Player& p);
// Records the way the watched statement took, once it has run by its known way.
void recordStatement(Player& p, const StatementWatch& watch);

}  // namespace zev
