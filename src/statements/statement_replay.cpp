#include "statements/statement_replay.h"

#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {
namespace {

using Kind = StatementRecord::Kind;

// A folded step looks at the keyboard at most this often, far below the polls between two
// looks at the host, so that it runs whole nearly always.
constexpr uint32_t kMostFoldedPolls = 64;

bool keyboardQuiet(const Player& p) {
    return p.input.keyDepth == 0 && p.pc.keyboard.quiet();
}

// The kind of the statement that starts with first, with its row and expression; false for
// one that is never recorded.
bool recordKind(const Tokenizer& t, const CachedToken& first, StatementRecord& record) {
    const TokenState& token = first.token;
    if (token.tokenKind == TokenKind::Name) {
        record.kind = Kind::Assignment;
        record.variable = first.variableRow;
        record.expression = t.cacheTable[t.cacheTable[first.end].end].expression;
        return record.variable >= 0 && record.expression >= 0;
    }
    if (token.tokenKind == TokenKind::Delimiter) return token.tokenCode == kEndOfLine;
    if (token.tokenKind != TokenKind::Keyword) return false;
    if (token.tokenCode == kIf) {
        record.kind = Kind::If;
        record.expression = t.cacheTable[first.end].expression;
        return record.expression >= 0;
    }
    return token.tokenCode == kGoto || token.tokenCode == kGosub;
}

}  // namespace

// Takes the statement behind end into it when that one always goes the same way without
// touching the control stack: a line end, or a goto to a label found before.
void foldFollowing(Player& p, StatementEnd& end) {
    end.foldTried = true;
    if (end.token->token.tokenCode == kEndOfProgram) return;
    const int32_t index = p.tok.cacheTable[end.readPosition].statement;
    if (index < 0) return;
    const StatementRecord& record = p.run.statements[index];
    const StatementEnd next = record.ends[0];  // a copy: it may be end itself
    if (record.kind != Kind::Plain || !next.token || next.pushesReturn) return;
    if (end.polls + next.polls > kMostFoldedPolls) return;
    end.folded += 1 + next.folded;
    end.polls += next.polls;
    end.token = next.token;
    end.tokenStart = next.tokenStart;
    end.previousTokenStart = next.previousTokenStart;
    end.readPosition = next.readPosition;
}

StatementWatch watchStatement(const Player& p) {
    return {p.tok.readPosition, p.pc.pollMark(), p.run.frameCount, keyboardQuiet(p)};
}

void recordStatement(Player& p, const StatementWatch& watch) {
    Tokenizer& t = p.tok;
    CachedToken& first = t.cacheTable[watch.start];
    if (first.statement == -1) return;
    // Only a way taken with the keyboard quiet and the host left alone is the same each time.
    uint32_t polls = 0;
    if (!watch.quiet || !keyboardQuiet(p) || !p.pc.pollsSince(watch.polls, polls) || polls == 0)
        return;
    CachedToken* now = t.current;
    if (!now || !now->token.tokenText || !(now->token == static_cast<const TokenState&>(t))) return;
    StatementRecord fresh;
    if (first.statement == kStatementUnrecorded) {
        if (!recordKind(t, first, fresh)) {
            first.statement = -1;
            return;
        }
    }
    const StatementRecord& record =
        first.statement >= 0 ? p.run.statements[first.statement] : fresh;
    int32_t value = 0;
    if (record.kind == Kind::If && !computeCompiled(p, record.expression, value)) return;
    const int way = record.kind == Kind::If && value != 0;
    RunState& run = p.run;
    const bool pushes = run.frameCount == watch.frameCount + 1;
    if (!pushes && run.frameCount != watch.frameCount) return;
    if (first.statement == kStatementUnrecorded) {
        first.statement = static_cast<int32_t>(run.statements.size());
        run.statements.push_back(fresh);
    }
    StatementEnd& end = run.statements[first.statement].ends[way];
    if (end.token) return;
    end.token = now;
    end.tokenStart = t.tokenStart;
    end.previousTokenStart = t.previousTokenStart;
    end.readPosition = t.readPosition;
    end.polls = polls;
    end.elseAllowed = run.elseAllowed;
    end.pushesReturn = pushes;
    if (pushes) end.returnPosition = run.frames[run.frameCount - 1].position;
}

}  // namespace zev
