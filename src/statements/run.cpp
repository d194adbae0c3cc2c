#include "statements/run.h"

#include <cstring>

#include "core/fatal.h"
#include "core/player.h"
#include "core/tracked_memory.h"
#include "platform/char_classes.h"
#include "script/label_scan.h"
#include "script/tokenizer.h"
#include "statements/answers.h"
#include "statements/data.h"
#include "statements/display.h"
#include "statements/print_input_delay.h"
#include "statements/statement_replay.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {
namespace {

// Label names keep their first nine characters.
void copyLabelName(char (&out)[kLabelNameSize], const char* name) {
    std::strncpy(out, name, kLabelNameSize - 1);
    out[kLabelNameSize - 1] = 0;
}

// The label that is the current token, read up to readPosition behind it.
void recordLabel(Player& p) {
    Tokenizer& t = p.tok;
    for (Label& label : p.run.labels) {
        if (label.name[0] == 0) {
            copyLabelName(label.name, t.tokenText);
            label.position = t.readPosition;
            return;
        }
        if (sameLabelName(label.name, t.tokenText, LabelCase::Exact))
            scriptError(p, kDuplicateLabel);
    }
    scriptError(p, kLabelTableFull);
}

void scanLabels(Player& p) {
    Tokenizer& t = p.tok;
    for (Label& label : p.run.labels) label = Label{};
    // Through the player's own tokenizer, which looks at the keyboard before each token.
    const auto readToken = [&](uint32_t pos) {
        t.readPosition = pos;
        nextToken(p);
        return *t.current;
    };
    forEachLabel(t.block, t.blockSize, t.readPosition, readToken,
                 [&](const CachedToken&, uint32_t position) {
                     t.readPosition = position;
                     recordLabel(p);
                 });
    t.readPosition = p.run.programStart;
}

uint32_t labelOrError(Player& p) {
    const int64_t position = labelOfToken(p);
    if (position < 0) scriptError(p, kUndefinedLabel);
    return static_cast<uint32_t>(position);
}

void pushFrame(Player& p, const ControlFrame& frame, int fullMessage) {
    if (p.run.frameCount == kControlFrames) scriptError(p, fullMessage);
    p.run.frames[p.run.frameCount++] = frame;
}

void execGoto(Player& p) {
    nextToken(p);
    p.tok.readPosition = labelOrError(p);
}

void execGosub(Player& p) {
    nextToken(p);
    const uint32_t target = labelOrError(p);
    ControlFrame frame;
    frame.type = kGosub;
    frame.position = p.tok.readPosition;
    pushFrame(p, frame, kGosubTooDeep);
    p.tok.readPosition = target;
}

void execReturn(Player& p) {
    if (p.run.frameCount == 0) scriptError(p, kReturnWithoutGosub);
    const ControlFrame frame = p.run.frames[--p.run.frameCount];
    if (frame.type != kGosub) scriptError(p, kNestedStructure);
    p.tok.readPosition = frame.position;
}

void execFor(Player& p) {
    nextToken(p);
    putBackToken(p);
    const int row = execAssignment(p);
    if (!p.variables.rows[row].value.isNumber()) scriptError(p, kTypeMismatch);
    nextToken(p);
    if (p.tok.tokenCode != kTo) scriptError(p, kToExpected);
    ControlFrame frame;
    frame.type = kFor;
    frame.variable = static_cast<int16_t>(row);
    frame.limit = evaluateNumber(p);
    nextToken(p);
    if (p.tok.tokenCode == kStep) {
        frame.step = evaluateNumber(p);
    } else {
        putBackToken(p);
        frame.step = 1;
    }
    frame.position = p.tok.readPosition;
    pushFrame(p, frame, kForTooDeep);
}

// A for statement without a step whose variable holds a number and whose start and limit are
// compiled numbers, in one step: its looks at the keyboard, the start stored, the frame
// pushed and the tokenizer left as reading it leaves it. False, with nothing done, for any
// other, when its frame does not fit (reading it reports that) or the keyboard wants a look.
// Out of the statement loop, which runs the statements of a loop's body more often.
[[gnu::noinline]] bool forAgain(Player& p, const CachedToken& keyword) {
    Tokenizer& t = p.tok;
    // The name as read the second time, from its start once put back: that entry knows the row.
    const CachedToken& written = t.cacheTable[keyword.end];
    if (!written.decoded) return false;
    const CachedToken& name = t.cacheTable[written.start];
    if (!name.decoded || !isKnownName(name) || name.nameIsString ||
        p.run.frameCount == kControlFrames)
        return false;
    const CachedToken* equals = equalsAt(p, name.end);
    if (!equals) return false;
    const int32_t startIndex = t.cacheTable[equals->end].expression;
    if (startIndex < 0) return false;
    const CompiledExpression& start = t.expressions[startIndex];
    if (start.terminator->token.tokenCode != kTo) return false;
    const int32_t limitIndex = t.cacheTable[start.terminator->end].expression;
    if (limitIndex < 0) return false;
    const CompiledExpression& limit = t.expressions[limitIndex];
    if (limit.terminator->token.tokenCode == kStep) return false;
    Value& counter = p.variables.rows[name.variableRow].value;
    int32_t first, last;
    if (!computeCompiled(p, startIndex, first)) return false;
    // The limit is worked out with the start stored, as reading the statement does.
    const Value before = counter;
    counter = Value::ofNumber(first);
    const bool limitKnown = computeCompiled(p, limitIndex, last);
    counter = before;
    // The keyword, the name read twice, the equals sign, the start, to read again, the limit
    // and the token behind it read again.
    if (!limitKnown || !keyboardQuietFor(p, start.tokens + limit.tokens + 6)) return false;
    releaseValue(p, counter);
    counter = Value::ofNumber(first);
    CachedToken& end = *limit.terminator;
    applyToken(t, end);
    t.current = &end;
    t.readPosition = end.start;
    t.tokenStart = t.previousTokenStart = limit.lastStart;
    ControlFrame frame;
    frame.type = kFor;
    frame.variable = name.variableRow;
    frame.limit = last;
    frame.step = 1;
    frame.position = end.start;
    p.run.frames[p.run.frameCount++] = frame;
    return true;
}

bool sameLoopVariable(const char* written, const char* stored) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t a = foldAscii(written[i]), b = foldAscii(stored[i]);
        if (a != b) return false;
        if (a == 0) return true;
    }
    return true;
}

void execNext(Player& p) {
    if (p.run.frameCount == 0) scriptError(p, kNextWithoutFor);
    const ControlFrame frame = p.run.frames[--p.run.frameCount];
    if (frame.type != kFor) scriptError(p, kNestedStructure);
    VariableEntry& var = p.variables.rows[frame.variable];
    if (nextToken(p) == TokenKind::Name) {
        if (!sameLoopVariable(p.tok.tokenText, var.name)) scriptError(p, kNextVariable);
    } else {
        putBackToken(p);
    }
    if (!var.value.isNumber()) scriptError(p, kTypeMismatch);
    countLoop(p, frame);
}

// Passes over the false branch of an if; true when it ends at an else. The tokens passed are
// the same every time, so the pass is recorded on the then token and afterwards replayed:
// the keyboard is looked at once for each token, as reading them does.
bool passFalseBranch(Player& p) {
    Tokenizer& t = p.tok;
    CachedToken* then = t.current;
    if (then && then->branchSkip >= 0) {
        const BranchSkip& skip = p.run.branchSkips[then->branchSkip];
        if (!keyboardQuietFor(p, skip.tokens)) {
            for (uint32_t k = 0; k < skip.tokens; ++k) {
                if (keyPending(p)) takeKeyBeforeToken(p);
            }
        }
        CachedToken& last = t.cacheTable[skip.lastEntry];
        applyToken(t, last);
        t.previousTokenStart = skip.previousTokenStart;
        t.current = &last;
    } else {
        uint32_t tokens = 0;
        for (;;) {
            passOverToken(p);
            ++tokens;
            if (t.tokenKind == TokenKind::Keyword && t.tokenCode == kElse) break;
            if (t.tokenCode == kEndOfProgram) break;
            if (t.tokenCode == kEndOfLine && !t.colonSeen) break;
        }
        std::vector<BranchSkip>& skips = p.run.branchSkips;
        if (then && t.current && skips.size() < INT16_MAX) {
            then->branchSkip = static_cast<int16_t>(skips.size());
            skips.push_back(
                {tokens, t.previousTokenStart, static_cast<uint32_t>(t.current - t.cacheTable)});
        }
    }
    return t.tokenKind == TokenKind::Keyword && t.tokenCode == kElse;
}

// The rest of an if, once its condition and the token behind it have been read.
void finishIf(Player& p, int32_t condition) {
    if (p.tok.tokenCode != kThen) scriptError(p, kSyntaxError);
    const bool holds = condition != 0;
    if (!holds && !passFalseBranch(p)) return;
    const TokenKind kind = nextToken(p);
    if (kind == TokenKind::Number || kind == TokenKind::Name) {
        if (labelOfToken(p) >= 0) {
            putBackToken(p);
            execGoto(p);
            return;
        }
        if (kind == TokenKind::Number) scriptError(p, kUndefinedLabel);
    }
    putBackToken(p);
    if (holds) p.run.elseAllowed = true;
}

void execIf(Player& p) {
    p.run.elseAllowed = false;
    int32_t condition;
    if (!evaluateCompiledThrough(p, p.tok.readPosition, 0, condition)) {
        const Value v = evaluateExpression(p);
        if (!v.isNumber()) scriptError(p, kSyntaxError);
        condition = v.number;
        nextToken(p);
    }
    finishIf(p, condition);
}

void execElse(Player& p) {
    if (!p.run.elseAllowed) scriptError(p, kElseWithoutIf);
    skipLine(p);
}

void execChain(Player& p) {
    p.errorSource.chainPosition = p.tok.tokenStart;
    char* name = evaluateString(p);
    char* slot = reinterpret_cast<char*>(p.answerTable);
    std::strncpy(slot, name, kAnswerSlotSize - 1);  // a longer name can name no block
    slot[kAnswerSlotSize - 1] = 0;
    releaseString(p, name);
}

// The statements whose reading is known from before, run without reading their tokens one
// by one: a line end, a goto or gosub to a label found before, an assignment of a compiled
// expression, an if of a compiled number, a for of compiled numbers, a read or a reset that
// repeats one before (a return and a next are replayed from their tokens).
// False, with nothing read, for any other statement or when the keyboard wants a look.
bool runKnownStatement(Player& p) {
    Tokenizer& t = p.tok;
    CachedToken& first = t.cacheTable[t.readPosition];
    if (!first.decoded) return false;
    const TokenState& token = first.token;
    if (token.tokenKind == TokenKind::Name) return assignCompiled(p, first);
    if (token.tokenKind == TokenKind::Delimiter && token.tokenCode == kEndOfLine) {
        if (!keyboardQuietFor(p, 1)) return false;
        applyToken(t, first);
        t.current = &first;
        return true;
    }
    if (token.tokenKind != TokenKind::Keyword) return false;
    if (token.tokenCode == kIf) {
        int32_t condition;
        if (!evaluateCompiledThrough(p, first.end, 1, condition)) return false;
        p.run.elseAllowed = false;
        finishIf(p, condition);
        return true;
    }
    RunState& run = p.run;
    const bool call = token.tokenCode == kGosub;
    if (call || token.tokenCode == kGoto) {
        CachedToken& target = t.cacheTable[first.end];
        if (!target.decoded || target.label < 0) return false;
        if (call && run.frameCount == kControlFrames) return false;
        if (!keyboardQuietFor(p, 2)) return false;
        applyToken(t, target);
        t.previousTokenStart = first.start;
        t.current = &target;
        if (call) {
            ControlFrame frame;
            frame.type = kGosub;
            frame.position = target.end;
            run.frames[run.frameCount++] = frame;
        }
        t.readPosition = static_cast<uint32_t>(target.label);
        return true;
    }
    if (token.tokenCode == kFor) return forAgain(p, first);
    if (token.tokenCode == kRead) return readAgain(p, first);
    if (token.tokenCode == kReset) return resetAgain(p, first);
    return false;
}

void execStatement(Player& p) {
    switch (p.tok.tokenCode) {
        case kPrint:
            return execPrint(p);
        case kInput:
            return execInput(p);
        case kIf:
            return execIf(p);
        case kElse:
            return execElse(p);
        case kFor:
            return execFor(p);
        case kNext:
            return execNext(p);
        case kGoto:
            return execGoto(p);
        case kEndOfLine:
        case kEndOfProgram:
            return;
        case kGosub:
            return execGosub(p);
        case kReturn:
            return execReturn(p);
        case kEnd:
            p.tok.tokenCode = kEndOfProgram;
            return;
        case kCls:
            return p.pc.console.clear();
        case kData:
            return execData(p);
        case kRead:
            return execRead(p);
        case kReset:
            return execReset(p);
        case kTest:
            return execTest(p, false, false);
        case kNctest:
            return execTest(p, false, true);
        case kTgroup:
            return execTest(p, true, false);
        case kNctgroup:
            return execTest(p, true, true);
        case kColor:
            return execColor(p);
        case kFont:
            return execFont(p);
        case kMap:
            return execMap(p);
        case kAsk:
            return execAsk(p);
        case kShow:
            return execShow(p);
        case kSet:
            return execSet(p);
        case kBlink:
            return execBlink(p);
        case kChain:
            execChain(p);
            p.run.chainResult = 1;
            return;
        case kDelay:
            return execDelay(p);
        default:
            scriptError(p, kSyntaxError);
    }
}

}  // namespace

int64_t findLabel(const Player& p, const char* name) {
    for (const Label& label : p.run.labels) {
        if (label.name[0] == 0) break;
        if (sameLabelName(label.name, name, LabelCase::Folded)) return label.position;
    }
    return -1;
}

int64_t labelOfToken(Player& p) {
    CachedToken* token = p.tok.current;
    if (!token) return findLabel(p, p.tok.tokenText);
    if (token->label == kLabelUnresolved)
        token->label = static_cast<int32_t>(findLabel(p, p.tok.tokenText));
    return token->label;
}

int runScript(Player& p, uint8_t* block, uint32_t size) {
    RunState& run = p.run;
    run.chainResult = 0;
    run.programStart = block[0] | (block[1] << 8);
    p.tok.textBuffer = static_cast<char*>(trackedAlloc(p, kTokenTextSize));
    beginTokenizer(p, block, size, run.programStart);
    p.answer.delimiterSet = duplicateString(p, " ");
    run.dataCursor = run.programStart;
    run.dataPositioned = false;
    scanLabels(p);
    run.frameCount = 0;
    enableTokenCache(p);
    run.branchSkips.clear();
    run.dataReads.clear();
    run.dataReadAt.clear();
    run.statements.clear();
    int32_t next = kStatementUnrecorded;  // the record a replayed step knows to follow it
    do {
        if (--p.statementsLeft == 0) terminateByUser(p);
        int32_t record = next >= 0 ? next : p.tok.cacheTable[p.tok.readPosition].statement;
        next = kStatementUnrecorded;
        if (record == kStatementUnrecorded) record = recordByTokens(p);
        if (record >= 0 && replayStatement(p, record, next)) continue;
        const bool recordable = record != -1;
        const StatementWatch watch = recordable ? watchStatement(p) : StatementWatch{};
        if (runKnownStatement(p)) {
            if (recordable) recordStatement(p, watch);
            continue;
        }
        if (nextToken(p) == TokenKind::Name) {
            assignToName(p);
        } else {
            execStatement(p);
        }
    } while (p.tok.tokenCode != kEndOfProgram);
    trackedFree(p, p.tok.textBuffer);
    p.tok.textBuffer = nullptr;
    p.tok.tokenText = "";
    releaseString(p, p.answer.delimiterSet);
    p.answer.delimiterSet = nullptr;
    p.tok.block = nullptr;
    p.tok.cache.clear();
    p.tok.cacheTable = nullptr;
    return run.chainResult;
}

}  // namespace zev
