// Statements replayed in one step. A statement that ran by its known way (a line end, a goto
// or gosub, the assignment or the if of a compiled number, a reset) is recorded for each way
// through it, with the tokenizer as it left it and the looks at the keyboard it took; taking
// the same way again is then one step, with the same looks at the keyboard counted off at once.
// A return, a next without a name and a read are recorded from their tokens alone.
#pragma once

#include <cstdint>
#include <optional>

#include "core/player.h"
#include "platform/machine.h"
#include "script/tokenizer.h"
#include "statements/data.h"
#include "values/compiled_number.h"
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

// The record of the statement at the read position, made now for a return or a next; -1 for
// a statement that is never recorded; kStatementUnrecorded while it is not known yet.
int32_t recordByTokens(Player& p);
StatementWatch watchStatement(const Player& p);
// Records the way the watched statement took, once it has run by its known way.
void recordStatement(Player& p, const StatementWatch& watch);
// Takes the statement behind end into it when that one always goes the same way.
void foldFollowing(Player& p, StatementEnd& end);
// For a statement that has just run, whose tokens are the same each time (polls looks at the
// keyboard) but whose work is not: makes end the way through the statement at the read
// position, with its looks and count, when that one always goes the same way. False
// otherwise: with end as it was while that one is not known yet, which end.foldLooks allows a
// few times; with end forgotten and foldLooks 0 when it does not go the same way. Once made,
// end.foldLooks is that of the way taken in: how often leaveWay still looks to fold what
// follows it.
bool foldBehind(Player& p, StatementEnd& end, uint32_t polls);

// The count of a for loop's variable once the loop has been counted on.
[[gnu::always_inline]] inline int32_t steppedCount(const Value& counter,
                                                   const ControlFrame& frame) {
    return static_cast<int32_t>(static_cast<uint32_t>(counter.number) +
                                static_cast<uint32_t>(frame.step));
}

[[gnu::always_inline]] inline bool loopGoesOn(const ControlFrame& frame, int32_t count) {
    return frame.step > 0 ? count <= frame.limit : count >= frame.limit;
}

// Counts the loop of a frame taken off the stack on, and goes back into its body, with the
// frame put back, while it goes on; its variable holds a number.
[[gnu::always_inline]] inline void countLoop(Player& p, const ControlFrame frame) {
    Value& counter = p.variables.rows[frame.variable].value;
    counter.number = steppedCount(counter, frame);
    if (loopGoesOn(frame, counter.number)) {
        p.run.frames[p.run.frameCount++] = frame;
        p.tok.readPosition = frame.position;
    }
}

// A return to the gosub on top of the control stack, read as one token.
[[gnu::always_inline]] inline bool replayReturn(Player& p, const StatementEnd& end) {
    RunState& run = p.run;
    if (run.frameCount == 0 || run.frames[run.frameCount - 1].type != kGosub) return false;
    if (!keyboardQuietFor(p, 1)) return false;
    Tokenizer& t = p.tok;
    applyToken(t, *end.token);
    t.current = end.token;
    t.readPosition = run.frames[--run.frameCount].position;
    return true;
}

// The checks and counts of entering a way through a statement, which looks at the keyboard
// morePolls times beyond the way's own: false, with nothing done, when its end is not known
// yet, the control stack is full for its gosub, the statement budget runs out inside it or
// the keyboard wants a look.
[[gnu::always_inline]] inline bool enterWay(Player& p, const StatementEnd& end,
                                            uint32_t morePolls = 0) {
    RunState& run = p.run;
    if (end.pushesReturn && run.frameCount == kControlFrames) return false;
    // Each statement folded in counts, and may end the run, as the statement loop's would.
    if (p.statementsLeft <= end.folded || !keyboardQuietFor(p, end.polls + morePolls)) return false;
    p.statementsLeft -= end.folded;
    if (end.pushesReturn) {
        ControlFrame frame;
        frame.type = kGosub;
        frame.position = end.returnPosition;
        run.frames[run.frameCount++] = frame;
    }
    return true;
}

// Leaves the tokenizer as the way through a statement did; next is the record of the
// statement behind, or negative when it is to be looked up.
[[gnu::always_inline]] inline void leaveWay(Player& p, StatementEnd& end, int32_t& next) {
    Tokenizer& t = p.tok;
    static_cast<TokenState&>(t) = end.token->token;
    t.previousTokenStart = end.previousIsBefore ? t.tokenStart : end.previousTokenStart;
    t.tokenStart = end.tokenStart;
    t.readPosition = end.readPosition;
    t.current = end.token;
    next = end.nextRecord;
    if (next >= 0) return;
    if (end.foldLooks) {
        foldFollowing(p, end);
    } else {
        end.nextRecord = t.cacheTable[end.readPosition].statement;
    }
}

// A next of the for on top of the control stack: the token behind it is read and put back.
// Going on into the body its record has learnt, the statements there run in the same step.
[[gnu::always_inline]] inline bool replayNext(Player& p, StatementRecord& record, int32_t& next) {
    RunState& run = p.run;
    if (run.frameCount == 0) return false;
    const ControlFrame& frame = run.frames[run.frameCount - 1];
    if (frame.type != kFor) return false;
    Value& counter = p.variables.rows[frame.variable].value;
    if (!counter.isNumber()) return false;
    const int32_t count = steppedCount(counter, frame);
    const bool goesOn = loopGoesOn(frame, count);
    StatementEnd& body = record.ends[1];
    const bool intoBody = goesOn && body.token && record.position == frame.position;
    if (intoBody ? !enterWay(p, body) : !keyboardQuietFor(p, 2)) return false;
    Tokenizer& t = p.tok;
    const StatementEnd& end = record.ends[0];
    applyToken(t, *end.token);
    t.current = end.token;
    t.previousTokenStart = t.tokenStart = end.tokenStart;
    t.readPosition = end.token->start;
    counter.number = count;
    if (!goesOn) {
        --run.frameCount;
        return true;
    }
    // The frame stays on the stack, below a gosub the body may have pushed.
    t.readPosition = frame.position;
    // A body left out though known is another loop's start, learnt again; one not known yet
    // is looked at while foldLooks lasts.
    if (intoBody) {
        leaveWay(p, body, next);
    } else if ((body.token || body.foldLooks) && foldBehind(p, body, 2)) {
        record.position = frame.position;
    }
    return true;
}

// Runs the statement at the read position, whose record is index, as the record says, with
// next as leaveWay gives it; false, with nothing done, when it holds no way the statement
// now takes or the keyboard wants a look.
[[gnu::always_inline]] inline bool replayStatement(Player& p, int32_t index, int32_t& next) {
    using Kind = StatementRecord::Kind;
    StatementRecord& record = p.run.statements[index];
    int32_t value;
    switch (record.kind) {
        case Kind::Plain:
            if (!enterWay(p, record.ends[0])) return false;
            leaveWay(p, record.ends[0], next);
            return true;
        case Kind::Assignment: {
            if (!computeCompiled(p, record.expression, value) || !enterWay(p, record.ends[0]))
                return false;
            Value& stored = p.variables.rows[record.variable].value;
            if (stored.isString()) releaseValue(p, stored);
            stored = Value::ofNumber(value);
            leaveWay(p, record.ends[0], next);
            return true;
        }
        case Kind::If: {
            if (!computeCompiled(p, record.expression, value)) return false;
            StatementEnd& end = record.ends[value != 0];
            if (!enterWay(p, end)) return false;
            p.run.elseAllowed = end.elseAllowed;
            leaveWay(p, end, next);
            return true;
        }
        case Kind::Return:
            return replayReturn(p, record.ends[0]);
        case Kind::Next:
            return replayNext(p, record, next);
        case Kind::Read: {
            // Through the value, so that next stays out of memory in the statement loop.
            const std::optional<int32_t> behind = replayRead(p, record.ends[0]);
            if (behind) next = *behind;
            return behind.has_value();
        }
        case Kind::Reset:
            if (!enterWay(p, record.ends[0])) return false;
            p.run.dataPositioned = false;
            p.run.dataCursor = record.position;
            leaveWay(p, record.ends[0], next);
            return true;
    }
    return false;
}

}  // namespace zev
