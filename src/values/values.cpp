/*
 * Keeps the script's variables in a table whose rows own their texts, and carries out assignments
 * to them. A name is shortened, turned into a key and looked up; the row found is kept in the
 * name's cached token, so that a later pass skips the lookup. An assignment tries the compiled
 * form of its expression first and otherwise reads it token by token. Whoever overwrites a row
 * must release its old value first, since storeVariable does not.
 */
#include "values/values.h"

#include <cstring>

#include "core/tracked_memory.h"
#include "platform/char_classes.h"
#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/value_steps.h"

namespace zev {
namespace {

// Packs the folded characters with the first in the lowest byte, so "ab" and "AB" both give
// 0x4241. Unused bytes stay 0, which keeps "A" apart from "AB".
uint32_t nameKey(const char* name) {
    uint32_t key = 0;
    for (int i = 0; i < 4 && name[i]; ++i) key |= uint32_t{foldAscii(name[i])} << (8 * i);
    return key;
}

}  // namespace

// The end of the block counts as inside. Without a block no text is a literal, so releaseString
// hands any non-null text to trackedFree.
bool isLiteralText(const Player& p, const char* text) {
    const auto* b = reinterpret_cast<const char*>(p.tok.block);
    return b && text >= b && text <= b + p.tok.blockSize;
}

char* duplicateBytes(Player& p, const char* text, uint32_t length) {
    auto* copy = static_cast<char*>(trackedAlloc(p, length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

char* duplicateString(Player& p, const char* text) {
    return duplicateBytes(p, text, static_cast<uint32_t>(std::strlen(text)));
}

void releaseString(Player& p, char* text) {
    if (text && !isLiteralText(p, text)) trackedFree(p, text);
}

// Resetting to kind None makes a second release of the same value harmless.
void releaseValue(Player& p, Value& value) {
    if (value.isString()) releaseString(p, value.text);
    value = Value();
}

// A long name keeps four characters, but a final $ replaces the fourth: "TOTAL$" becomes "TOT$",
// while "COUNT" and "COUNTER" both become "COUN" and share a row.
NormalisedName normaliseName(const char* name) {
    NormalisedName n{};
    const size_t length = std::strlen(name);
    if (length > 4) {
        std::memcpy(n.name, name, 4);
        if (name[length - 1] == '$') n.name[3] = '$';
    } else {
        std::memcpy(n.name, name, length);
    }
    const size_t kept = std::strlen(n.name);
    n.isString = kept > 0 && n.name[kept - 1] == '$';
    return n;
}

int findRow(const Player& p, const NormalisedName& n) {
    const uint32_t key = nameKey(n.name);
    for (int row = 0; row < p.variables.count; ++row) {
        if (p.variables.rows[row].key == key) return row;
    }
    return -1;
}

FoundVariable findVariable(const Player& p, const char* name) {
    const int row = findRow(p, normaliseName(name));
    if (row < 0) return {Value(), -1};
    return {p.variables.rows[row].value, row};
}

CreatedVariable createRow(Player& p, const NormalisedName& n) {
    int row = findRow(p, n);
    VariableTable& vars = p.variables;
    if (row < 0) {
        // Checked before count grows, because index kVariableRows lies outside the table.
        if (vars.count == kVariableRows) scriptError(p, kVariableOverflow);
        row = vars.count++;
        VariableEntry& entry = vars.rows[row];
        // Four characters fill the field and leave no terminator, so entry.name is not a C string.
        std::memcpy(entry.name, n.name, 4);
        entry.key = nameKey(n.name);
    } else {
        releaseValue(p, vars.rows[row].value);
    }
    return {row, n.isString};
}

CreatedVariable findOrCreateVariable(Player& p, const char* name) {
    return createRow(p, normaliseName(name));
}

CreatedVariable findOrCreateTokenVariable(Player& p) {
    CachedToken* token = p.tok.current;
    if (token && token->variableRow >= 0) {
        releaseValue(p, p.variables.rows[token->variableRow].value);
        return {token->variableRow, token->nameIsString};
    }
    const CreatedVariable created = findOrCreateVariable(p, p.tok.tokenText);
    if (token) {
        token->variableRow = static_cast<int16_t>(created.row);
        token->nameIsString = created.isString;
    }
    return created;
}

void storeVariable(Player& p, int row, Value value) {
    if (value.isString() && isLiteralText(p, value.text))
        value.text = duplicateString(p, value.text);
    p.variables.rows[row].value = value;
}

namespace {

// Kept out of the statement loop, whose numeric assignments it would crowd.
[[gnu::noinline]] bool storeValueAt(Player& p, int32_t compiled, uint32_t tokensBefore, bool isText,
                                    Value& stored) {
    // The -1 of an expression without a compiled form lies above this range and gives false.
    return compiled <= kFirstValueExpression &&
           storeValueExpression(p, compiled, tokensBefore, isText, stored);
}

// The equals sign and the compiled expression behind it at position, read after tokensBefore
// tokens and stored in the row as an assignment to a name that ends in $ (isText) or not would
// store it; false, with nothing read, when there is none or the evaluator must read it.
[[gnu::always_inline]] inline bool storeCompiled(Player& p, int row, bool isText, uint32_t position,
                                                 uint32_t tokensBefore) {
    const CachedToken* equals = equalsAt(p, position);
    if (!equals) return false;
    Value& stored = p.variables.rows[row].value;
    const int32_t compiled = p.tok.cacheTable[equals->end].expression;
    // The added 1 counts the equals sign. The old value must still be in place here, as
    // storeValueExpression checks its kind and may reuse its text.
    if (compiled < 0) return storeValueAt(p, compiled, tokensBefore + 1, isText, stored);
    int32_t number;
    if (isText || !evaluateCompiled(p, compiled, tokensBefore + 1, number)) return false;
    // Released only after the evaluation, since the expression may read this same variable.
    releaseValue(p, stored);
    stored = Value::ofNumber(number);
    return true;
}

}  // namespace

bool assignCompiled(Player& p, const CachedToken& name) {
    if (!isKnownName(name)) return false;
    return storeCompiled(p, name.variableRow, name.nameIsString, name.end, 1);
}

int assignToName(Player& p) {
    // Taken now, because reading on moves the current token away from the name.
    CachedToken* nameToken = p.tok.current;
    const bool known = nameToken && nameToken->variableRow >= 0;
    NormalisedName name{};
    if (!known) name = normaliseName(p.tok.tokenText);
    const bool isString = known ? nameToken->nameIsString : name.isString;
    if (known && storeCompiled(p, nameToken->variableRow, isString, p.tok.readPosition, 0))
        return nameToken->variableRow;
    nextToken(p);
    if (p.tok.tokenText[0] != '=') scriptError(p, kEqualsExpected);
    // Evaluated before the row is released or created, so that A = A + 1 still finds the old A.
    Value value = evaluateExpression(p);
    int row;
    if (known) {
        row = nameToken->variableRow;
        releaseValue(p, p.variables.rows[row].value);
    } else {
        row = createRow(p, name).row;
        if (nameToken) {
            nameToken->variableRow = static_cast<int16_t>(row);
            nameToken->nameIsString = isString;
        }
    }
    if (isString && !value.isString()) scriptError(p, kTypeMismatch);
    storeVariable(p, row, value);
    return row;
}

int execAssignment(Player& p) {
    if (p.tok.tokenKind != TokenKind::Name) scriptError(p, kSyntaxError);
    nextToken(p);
    return assignToName(p);
}

int formatNumber(int32_t n, char* out) {
    char reversed[10];
    // Negating as unsigned also handles -2147483648, whose magnitude has the ten digits that
    // reversed can hold.
    uint32_t v = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    int count = 0;
    // Runs at least once so that 0 gives "0". For -120 it collects 0, 2, 1, which are then written
    // backwards after the sign, giving length 4.
    do {
        reversed[count++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    int length = 0;
    if (n < 0) out[length++] = '-';
    while (count) out[length++] = reversed[--count];
    out[length] = 0;
    return length;
}

}  // namespace zev
