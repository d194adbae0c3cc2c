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

void findNextData(Player& p) {
    {
        DataReader reader(p);
        do {
            passOverToken(p);
        } while (p.tok.tokenCode != kEndOfProgram &&
                 !(p.tok.tokenKind == TokenKind::Keyword && p.tok.tokenCode == kData));
        reader.finish();
    }
    if (p.tok.tokenCode == kEndOfProgram) scriptError(p, kOutOfData);
    p.run.dataPositioned = true;
}

bool isLineEnd(const Player& p) {
    return p.tok.tokenKind == TokenKind::Delimiter &&
           (p.tok.tokenCode == kEndOfLine || p.tok.tokenCode == kEndOfProgram);
}

// The raw text of an unquoted item: up to the next ',', line end, comment or the end.
Value rawItem(Player& p) {
    Tokenizer& t = p.tok;
    const uint32_t start = t.readPosition;
    uint32_t end = start;
    while (t.block[end] != 0 && t.block[end] != ',' && t.block[end] != '\r' && t.block[end] != '\'')
        ++end;
    t.readPosition = end;
    const uint32_t length = std::min(end - start, kMaxRawItem);
    return Value::ofText(duplicateBytes(p, reinterpret_cast<char*>(t.block + start), length));
}

Value readDataItem(Player& p, bool isStringTarget) {
    Value item;
    bool atEnd;
    {
        DataReader reader(p);
        for (;;) {
            nextToken(p);
            if (p.tok.tokenCode == kEndOfProgram) scriptError(p, kOutOfData);
            if (p.tok.tokenCode != kEndOfLine) break;
            findNextData(p);
            p.tok.readPosition = p.run.dataCursor;
        }
        putBackToken(p);
        if (nextToken(p) == TokenKind::String) {
            item = Value::ofText(const_cast<char*>(p.tok.currentLiteral));
        } else if (isStringTarget) {
            putBackToken(p);
            item = rawItem(p);
        } else {
            item = Value::ofNumber(p.tok.tokenKind == TokenKind::Number ? p.tok.tokenNumber : 0);
        }
        nextToken(p);
        atEnd = p.tok.tokenCode == kEndOfProgram;
        if (isLineEnd(p)) putBackToken(p);
        reader.finish();
    }
    if (!atEnd && !isLineEnd(p) && !tokenIsDelimiter(p, ',')) scriptError(p, kSyntaxError);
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
