#include "statements/statement_replay.h"

namespace zev {
namespace {

using Kind = StatementRecord::Kind;

// A folded step looks at the keyboard at most this often, far below the polls between two
// looks at the host, so that it runs whole nearly always.
constexpr uint32_t kMostFoldedPolls = 64;

bool keyboardQuiet(const Player& p) {
    return p.input.keyDepth == 0 && p.pc.keyboard.quiet();
}

bool isLineEnd(const TokenState& token) {
    return token.tokenKind == TokenKind::Delimiter && token.tokenCode == kEndOfLine;
}

// The kind of a statement recorded once it has run, with its row and expression; false for
// any other.
bool observedKind(const Tokenizer& t, const CachedToken& first, StatementRecord& record) {
    const TokenState& token = first.token;
    if (token.tokenKind == TokenKind::Name) {
        record.kind = Kind::Assignment;
        record.variable = first.variableRow;
        record.expression = t.cacheTable[t.cacheTable[first.end].end].expression;
        return record.variable >= 0 && record.expression >= 0;
    }
    if (isLineEnd(token)) return true;
    if (token.tokenKind != TokenKind::Keyword) return false;
    if (token.tokenCode == kIf) {
        record.kind = Kind::If;
        record.expression = t.cacheTable[first.end].expression;
        return record.expression >= 0;
    }
    if (token.tokenCode == kReset) {
        const CachedToken& label = t.cacheTable[first.end];
        record.kind = Kind::Reset;
        record.position = static_cast<uint32_t>(label.label);
        return label.decoded && label.label >= 0;
    }
    return token.tokenCode == kGoto || token.tokenCode == kGosub;
}

int32_t addRecord(Player& p, CachedToken& first, const StatementRecord& record) {
    first.statement = static_cast<int32_t>(p.run.statements.size());
    p.run.statements.push_back(record);
    return first.statement;
}

}  // namespace

int32_t recordByTokens(Player& p) {
    Tokenizer& t = p.tok;
    CachedToken& first = t.cacheTable[t.readPosition];
    if (!first.decoded) return kStatementUnrecorded;
    const TokenState& token = first.token;
    if (token.tokenKind == TokenKind::Name || isLineEnd(token)) return kStatementUnrecorded;
    if (token.tokenKind != TokenKind::Keyword) return first.statement = -1;
    StatementRecord record;
    switch (token.tokenCode) {
        case kIf:
        case kGoto:
        case kGosub:
        case kReset:
            return kStatementUnrecorded;
        case kReturn:
            record.kind = Kind::Return;
            record.ends[0].token = &first;
            return addRecord(p, first, record);
        case kRead:
            record.kind = Kind::Read;
            return addRecord(p, first, record);
        case kNext: {
            CachedToken& after = t.cacheTable[first.end];
            if (!after.decoded) return kStatementUnrecorded;
            if (after.token.tokenKind == TokenKind::Name) return first.statement = -1;
            record.kind = Kind::Next;
            record.ends[0].token = &after;
            record.ends[0].tokenStart = first.start;
            return addRecord(p, first, record);
        }
        default:
            return first.statement = -1;
    }
}

StatementWatch watchStatement(const Player& p) {
    return {p.tok.readPosition, p.pc.pollMark(), p.run.frameCount, keyboardQuiet(p)};
}

void recordStatement(Player& p, const StatementWatch& watch) {
    Tokenizer& t = p.tok;
    CachedToken& first = t.cacheTable[watch.start];
    if (first.statement == -1) return;
    // A read's record is made from its tokens; its end is learnt by the read itself.
    if (first.statement >= 0 && p.run.statements[first.statement].kind == Kind::Read) return;
    // Only a way taken with the keyboard quiet and the host left alone is the same each time.
    uint32_t polls = 0;
    if (!watch.quiet || !keyboardQuiet(p) || !p.pc.pollsSince(watch.polls, polls) || polls == 0)
        return;
    CachedToken* now = t.current;
    if (!now || !now->token.tokenText || !(now->token == static_cast<const TokenState&>(t))) return;
    StatementRecord fresh;
    if (first.statement == kStatementUnrecorded && !observedKind(t, first, fresh)) {
        first.statement = -1;
        return;
    }
    const StatementRecord& record =
        first.statement >= 0 ? p.run.statements[first.statement] : fresh;
    int32_t value = 0;
    if (record.kind == Kind::If && !computeCompiled(p, record.expression, value)) return;
    const int way = record.kind == Kind::If && value != 0;
    RunState& run = p.run;
    const bool pushes = run.frameCount == watch.frameCount + 1;
    if (!pushes && run.frameCount != watch.frameCount) return;
    if (first.statement == kStatementUnrecorded) addRecord(p, first, fresh);
    StatementEnd& end = run.statements[first.statement].ends[way];
    if (end.token) return;
    end.token = now;
    end.tokenStart = t.tokenStart;
    end.previousTokenStart = t.previousTokenStart;
    end.previousIsBefore = isLineEnd(first.token);
    end.readPosition = t.readPosition;
    end.polls = polls;
    end.elseAllowed = run.elseAllowed;
    end.pushesReturn = pushes;
    if (pushes) end.returnPosition = run.frames[run.frameCount - 1].position;
}

// Line ends, and gotos and gosubs to a label found before, always go the same way; as many
// as follow in a row are taken in, with at most one gosub among them.
void foldFollowing(Player& p, StatementEnd& end) {
    --end.foldLooks;
    for (;;) {
        if (end.token->token.tokenCode == kEndOfProgram) break;
        const int32_t index = p.tok.cacheTable[end.readPosition].statement;
        if (index == kStatementUnrecorded) return;  // looked at again on a later run
        if (index < 0) break;
        const StatementRecord& record = p.run.statements[index];
        const StatementEnd next = record.ends[0];  // a copy: it may be end itself
        if (record.kind != Kind::Plain) break;
        if (!next.token) return;
        if (end.polls + next.polls > kMostFoldedPolls || (end.pushesReturn && next.pushesReturn))
            break;
        if (next.pushesReturn) {
            end.pushesReturn = true;
            end.returnPosition = next.returnPosition;
        }
        end.folded += 1 + next.folded;
        end.polls += next.polls;
        end.token = next.token;
        end.previousTokenStart = next.previousIsBefore ? end.tokenStart : next.previousTokenStart;
        end.previousIsBefore = false;
        end.tokenStart = next.tokenStart;
        end.readPosition = next.readPosition;
        end.nextRecord = kStatementUnrecorded;
    }
    end.foldLooks = 0;
}

bool foldBehind(Player& p, StatementEnd& end, uint32_t polls) {
    if (!end.token) --end.foldLooks;
    const int32_t index = p.tok.cacheTable[p.tok.readPosition].statement;
    if (index == kStatementUnrecorded) return false;
    const StatementEnd* behind = index >= 0 && p.run.statements[index].kind == Kind::Plain
                                     ? &p.run.statements[index].ends[0]
                                     : nullptr;
    if (behind && !behind->token) return false;
    if (!behind || behind->polls + polls > kMostFoldedPolls) {
        // A way learnt before is not that of this start: forgotten, and not looked for again.
        end = StatementEnd{};
        end.foldLooks = 0;
        return false;
    }
    end = *behind;
    end.folded += 1;
    end.polls += polls;
    return true;
}

}  // namespace zev
