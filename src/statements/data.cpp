#include "statements/data.h"

#include <algorithm>

#include "core/player.h"
#include "script/tokenizer.h"
#include "statements/run.h"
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

// Does again what read noted: the same item, keyboard looks and tokenizer state.
Value repeatDataRead(Player& p, const DataRead& read) {
    Tokenizer& t = p.tok;
    const uint32_t entryStart = t.tokenStart;
    const uint32_t readPosition = t.readPosition;
    Value item;
    switch (read.item) {
        case DataRead::Item::Literal:
            item = Value::ofText(const_cast<char*>(read.literal));
            break;
        case DataRead::Item::Raw:
            item = rawItem(p, read.rawStart, read.rawLength);
            break;
        case DataRead::Item::Number:
            item = Value::ofNumber(read.number);
            break;
    }
    applyToken(t, *read.last);
    t.current = read.last;
    t.readPosition = readPosition;
    t.tokenStart = read.tokenStartIsEntry ? entryStart : read.tokenStart;
    t.previousTokenStart = read.previousIsEntry ? entryStart : read.previousTokenStart;
    p.run.dataCursor = read.cursorAfter;
    return item;
}

// An item read before from the same cursor into the same kind of variable is read again
// in one step, unless a key or the host may be due during its tokens.
Value readDataItem(Player& p, bool isStringTarget) {
    RunState& run = p.run;
    if (run.dataReadAt.empty()) run.dataReadAt.assign(2 * (p.tok.blockSize + 1), -1);
    int32_t& slot = run.dataReadAt[2 * run.dataCursor + isStringTarget];
    if (slot >= 0 && keyboardQuietFor(p, run.dataReads[slot].tokens))
        return repeatDataRead(p, run.dataReads[slot]);
    DataRead read;
    Value item = readDataItemTokens(p, isStringTarget, read);
    if (slot < 0) {
        slot = static_cast<int32_t>(run.dataReads.size());
        run.dataReads.push_back(read);
    }
    return item;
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

void execRead(Player& p) {
    for (;;) {
        if (!p.run.dataPositioned) findNextData(p);
        if (nextToken(p) != TokenKind::Name) scriptError(p, kSyntaxError);
        const CreatedVariable target = findOrCreateTokenVariable(p);
        Value item = readDataItem(p, target.isString);
        if (target.isString && !item.isString()) scriptError(p, kTypeMismatch);
        storeVariable(p, target.row, item);
        nextToken(p);
        if (!tokenIsDelimiter(p, ',')) {
            putBackToken(p);
            return;
        }
    }
}

}  // namespace zev
