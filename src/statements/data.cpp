#include "statements/data.h"

#include <algorithm>

#include "core/player.h"
#include "script/tokenizer.h"
#include "statements/run.h"
#include "statements/statement_replay.h"
#include "values/values.h"

namespace zev {
namespace {

constexpr uint32_t kMaxRawItem = 255;

// The data routines read with the tokenizer at the data cursor and give the read position
// back to the statement that called them.
class DataReader {
  public:
    explicit DataReader(Player& p) : p_(p), saved_(p.tok.readPosition) {
        p.tok.readPosition = p.run.dataCursor;
    }
    ~DataReader() { p_.tok.readPosition = saved_; }
    void finish() { p_.run.dataCursor = p_.tok.readPosition; }

  private:
    Player& p_;
    uint32_t saved_;
};

// Every token a data routine reads is counted, so that a read done again can look at the
// keyboard as often at once.
TokenKind countedToken(Player& p, uint32_t& tokens) {
    ++tokens;
    return nextToken(p);
}

// Moves the data cursor behind the next data keyword; the tokens it read.
uint32_t findNextData(Player& p) {
    const uint32_t from = p.run.dataCursor;
    uint32_t tokens = 0;
    {
        DataReader reader(p);
        do {
            ++tokens;
            passOverToken(p);
        } while (p.tok.tokenCode != kEndOfProgram &&
                 !(p.tok.tokenKind == TokenKind::Keyword && p.tok.tokenCode == kData));
        reader.finish();
    }
    if (p.tok.tokenCode == kEndOfProgram) scriptError(p, kOutOfData);
    p.run.dataPositioned = true;
    p.run.dataFinds[from] = {p.run.dataCursor, tokens};
    return tokens;
}

bool isLineEnd(const Player& p) {
    return p.tok.tokenKind == TokenKind::Delimiter &&
           (p.tok.tokenCode == kEndOfLine || p.tok.tokenCode == kEndOfProgram);
}

// The end of an unquoted item: the next ',', line end, comment or the end.
uint32_t rawItemEnd(const Tokenizer& t) {
    uint32_t end = t.readPosition;
    while (t.block[end] != 0 && t.block[end] != ',' && t.block[end] != '\r' && t.block[end] != '\'')
        ++end;
    return end;
}

Value rawItem(Player& p, uint32_t start, uint32_t length) {
    return Value::ofText(duplicateBytes(p, reinterpret_cast<char*>(p.tok.block + start), length));
}

// Reads the item at the data cursor token by token and notes in read what it did.
Value readDataItemTokens(Player& p, bool isStringTarget, DataRead& read) {
    const uint32_t entryStart = p.tok.tokenStart;
    bool crossedLine = false;
    Value item;
    bool atEnd;
    {
        DataReader reader(p);
        for (;;) {
            countedToken(p, read.tokens);
            if (p.tok.tokenCode == kEndOfProgram) scriptError(p, kOutOfData);
            if (p.tok.tokenCode != kEndOfLine) break;
            read.tokens += findNextData(p);
            p.tok.readPosition = p.run.dataCursor;
            crossedLine = true;
        }
        putBackToken(p);
        if (countedToken(p, read.tokens) == TokenKind::String) {
            read.item = DataRead::Item::Literal;
            read.literal = p.tok.currentLiteral;
            item = Value::ofText(const_cast<char*>(p.tok.currentLiteral));
        } else if (isStringTarget) {
            putBackToken(p);
            const uint32_t end = rawItemEnd(p.tok);
            read.item = DataRead::Item::Raw;
            read.rawStart = p.tok.readPosition;
            read.rawLength = std::min(end - read.rawStart, kMaxRawItem);
            p.tok.readPosition = end;
            item = rawItem(p, read.rawStart, read.rawLength);
        } else {
            read.item = DataRead::Item::Number;
            read.number = p.tok.tokenKind == TokenKind::Number ? p.tok.tokenNumber : 0;
            item = Value::ofNumber(read.number);
        }
        countedToken(p, read.tokens);
        atEnd = p.tok.tokenCode == kEndOfProgram;
        if (isLineEnd(p)) putBackToken(p);
        reader.finish();
    }
    if (!atEnd && !isLineEnd(p) && !tokenIsDelimiter(p, ',')) scriptError(p, kSyntaxError);
    read.cursorAfter = p.run.dataCursor;
    read.last = p.tok.current;
    read.tokenStart = p.tok.tokenStart;
    read.previousTokenStart = p.tok.previousTokenStart;
    // Without a line crossed, the token before the item is the one the caller had read.
    read.tokenStartIsEntry = !crossedLine && read.tokenStart == entryStart;
    read.previousIsEntry = !crossedLine && read.previousTokenStart == entryStart;
    return item;
}

// The value of the item read noted, made as the first read made it.
Value itemValue(Player& p, const DataRead& read) {
    switch (read.item) {
        case DataRead::Item::Literal:
            return Value::ofText(const_cast<char*>(read.literal));
        case DataRead::Item::Raw:
            return rawItem(p, read.rawStart, read.rawLength);
        case DataRead::Item::Number:
            break;
    }
    return Value::ofNumber(read.number);
}

// Does again what read noted: the same item, keyboard looks and tokenizer state.
Value repeatDataRead(Player& p, const DataRead& read) {
    Tokenizer& t = p.tok;
    const uint32_t entryStart = t.tokenStart;
    const uint32_t readPosition = t.readPosition;
    Value item = itemValue(p, read);
    applyToken(t, *read.last);
    t.current = read.last;
    t.readPosition = readPosition;
    t.tokenStart = read.tokenStartIsEntry ? entryStart : read.tokenStart;
    t.previousTokenStart = read.previousIsEntry ? entryStart : read.previousTokenStart;
    p.run.dataCursor = read.cursorAfter;
    return item;
}

// An item read before from the same cursor into the same kind of variable is read again
// in one step, unless a key or the host may be due during its tokens. slot: its record.
Value readDataItem(Player& p, bool isStringTarget, int32_t& slot) {
    RunState& run = p.run;
    int32_t& known = run.dataReadAt[2 * run.dataCursor + isStringTarget];
    slot = known;
    if (slot >= 0 && keyboardQuietFor(p, run.dataReads[slot].tokens))
        return repeatDataRead(p, run.dataReads[slot]);
    DataRead read;
    Value item = readDataItemTokens(p, isStringTarget, read);
    if (slot < 0) {
        slot = known = static_cast<int32_t>(run.dataReads.size());
        run.dataReads.push_back(read);
    }
    return item;
}

// Stores the item read noted in place of the row's value.
[[gnu::noinline]] void storeItemAgain(Player& p, int row, const DataRead& read) {
    releaseValue(p, p.variables.rows[row].value);
    storeVariable(p, row, itemValue(p, read));
}

// What the variable whose name is the decoded token at position at took before from the data
// cursor (after the same search for a data line, if one is due), with the looks at the
// keyboard of the search and the item added to tokens; null when it did not.
[[gnu::always_inline]] inline const DataRead* knownRead(const Player& p, uint32_t at,
                                                        uint32_t& tokens) {
    const RunState& run = p.run;
    const CachedToken& name = p.tok.cacheTable[at];
    if (name.variableRow < 0) return nullptr;
    uint32_t cursor = run.dataCursor;
    if (!run.dataPositioned) {
        const DataFind& find = run.dataFinds[cursor];
        if (find.tokens == 0) return nullptr;
        cursor = find.cursorAfter;
        tokens += find.tokens;
    }
    const int32_t slot = run.dataReadAt[2 * cursor + name.nameIsString];
    if (slot < 0) return nullptr;
    const DataRead& read = run.dataReads[slot];
    if (read.targetAt != at) return nullptr;
    tokens += read.tokens;
    return &read;
}

// Whether storing the item read noted needs no memory, and so cannot fail.
bool storesInPlace(const Player& p, const CachedToken& name, const DataRead& read) {
    return read.item == DataRead::Item::Number &&
           !p.variables.rows[name.variableRow].value.isString();
}

// Stores the item read noted into the variable of the name and moves the data cursor on;
// the token start reading the item left.
[[gnu::always_inline]] inline uint32_t takeKnownRead(Player& p, const CachedToken& name,
                                                     const DataRead& read) {
    if (storesInPlace(p, name, read))
        p.variables.rows[name.variableRow].value = Value::ofNumber(read.number);
    else
        storeItemAgain(p, name.variableRow, read);
    p.run.dataCursor = read.cursorAfter;
    p.run.dataPositioned = true;
    return read.tokenStartIsEntry ? name.start : read.tokenStart;
}

// One variable of a read statement whose name is the decoded token at position at, after
// tokensBefore tokens of the statement not yet read, when that name took the item at the
// data cursor before: their looks at the keyboard, the item stored and the token behind the
// name read, in one step. False, with nothing done, when it did not or a key or the host may
// be due on the way.
[[gnu::always_inline]] inline bool readTargetAgain(Player& p, uint32_t at, uint32_t tokensBefore) {
    Tokenizer& t = p.tok;
    uint32_t tokens = tokensBefore + 2;  // with the name and the token behind it
    const DataRead* read = knownRead(p, at, tokens);
    if (!read || !keyboardQuietFor(p, tokens)) return false;
    const CachedToken& name = t.cacheTable[at];
    t.tokenStart = takeKnownRead(p, name, *read);
    CachedToken& behind = t.cacheTable[name.end];
    applyToken(t, behind);
    t.current = &behind;
    return true;
}

// One variable of a read statement, token by token; the token behind it is read.
[[gnu::noinline]] void readTarget(Player& p) {
    if (!p.run.dataPositioned) findNextData(p);
    const uint32_t targetAt = p.tok.readPosition;
    if (nextToken(p) != TokenKind::Name) scriptError(p, kSyntaxError);
    const CreatedVariable target = findOrCreateTokenVariable(p);
    int32_t slot;
    Value item = readDataItem(p, target.isString, slot);
    if (target.isString && !item.isString()) scriptError(p, kTypeMismatch);
    storeVariable(p, target.row, item);
    nextToken(p);
    p.run.dataReads[slot].targetAt = targetAt;
}

void prepareDataTables(Player& p) {
    RunState& run = p.run;
    if (!run.dataReadAt.empty()) return;
    run.dataReadAt.assign(2 * (p.tok.blockSize + 1), -1);
    run.dataFinds.assign(p.tok.blockSize + 1, DataFind{});
}

// The variables behind commas once the first has been read, and the token behind the last
// put back.
[[gnu::noinline]] void readOtherTargets(Player& p) {
    while (tokenIsDelimiter(p, ',')) {
        if (!readTargetAgain(p, p.tok.readPosition, 0)) readTarget(p);
    }
    putBackToken(p);
}

// The statement's end once its first variable has been read.
void finishRead(Player& p) {
    if (tokenIsDelimiter(p, ','))
        readOtherTargets(p);
    else
        putBackToken(p);
}

}  // namespace

void execData(Player& p) {
    skipLine(p);
}

void execReset(Player& p) {
    p.run.dataPositioned = false;
    nextToken(p);
    const int64_t position = labelOfToken(p);
    if (position < 0) scriptError(p, kUndefinedLabel);
    p.run.dataCursor = static_cast<uint32_t>(position);
}

bool resetAgain(Player& p, CachedToken& keyword) {
    Tokenizer& t = p.tok;
    CachedToken& label = t.cacheTable[keyword.end];
    if (!label.decoded || label.label < 0 || !keyboardQuietFor(p, 2)) return false;
    applyToken(t, label);
    t.previousTokenStart = keyword.start;
    t.current = &label;
    p.run.dataPositioned = false;
    p.run.dataCursor = static_cast<uint32_t>(label.label);
    return true;
}

void execRead(Player& p) {
    prepareDataTables(p);
    if (!readTargetAgain(p, p.tok.readPosition, 0)) readTarget(p);
    finishRead(p);
}

std::optional<int32_t> replayRead(Player& p, StatementEnd& end) {
    Tokenizer& t = p.tok;
    CachedToken& keyword = t.cacheTable[t.readPosition];
    if (!end.token) {
        if (!readAgain(p, keyword)) return std::nullopt;
        // Of one variable: the token behind its name is the last the statement read.
        const bool oneVariable = t.current == &t.cacheTable[t.cacheTable[keyword.end].end];
        if (!oneVariable) end.foldLooks = 0;
        if (end.foldLooks) foldBehind(p, end, 3);  // the keyword, the name, the token behind
        return kStatementUnrecorded;
    }
    const CachedToken& name = t.cacheTable[keyword.end];
    uint32_t tokens = 0;
    const DataRead* read = knownRead(p, keyword.end, tokens);
    // A text item is stored as readAgain stores it, so that running out of memory comes
    // after the same looks at the keyboard and with the statements behind not yet counted.
    if (!read || !storesInPlace(p, name, *read)) {
        if (!readAgain(p, keyword)) return std::nullopt;
        return kStatementUnrecorded;
    }
    if (!enterWay(p, end, tokens)) return std::nullopt;
    t.tokenStart = takeKnownRead(p, name, *read);
    int32_t next;
    leaveWay(p, end, next);
    return next;
}

bool readAgain(Player& p, CachedToken& keyword) {
    prepareDataTables(p);
    // The keyword's look at the keyboard goes with the first variable's.
    if (!readTargetAgain(p, keyword.end, 1)) {
        if (!keyboardQuietFor(p, 1)) return false;
        applyToken(p.tok, keyword);
        p.tok.current = &keyword;
        readTarget(p);
    }
    finishRead(p);
    return true;
}

}  // namespace zev
