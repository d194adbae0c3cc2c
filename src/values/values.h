// Values and variables: string ownership, the variable table and the assignment statement.
#pragma once

#include <cstdint>

#include "core/player.h"

namespace zev {

bool isLiteralText(const Player& p, const char* text);
char* duplicateString(Player& p, const char* text);
// An OwnedText of length bytes from text (need not be terminated).
char* duplicateBytes(Player& p, const char* text, uint32_t length);
void releaseString(Player& p, char* text);
void releaseValue(Player& p, Value& value);

struct NormalisedName {
    char name[5];  // at most 4 characters and a 0
    bool isString;
};
NormalisedName normaliseName(const char* name);

struct FoundVariable {
    Value value;  // kind None when there is no such variable
    int row;      // -1 then
};
FoundVariable findVariable(const Player& p, const char* name);
int findRow(const Player& p, const NormalisedName& n);
struct CreatedVariable {
    int row;
    bool isString;
};
// The row for the name, created when new (message 20 when the table is full); an existing
// row's value has been released and must be overwritten.
CreatedVariable findOrCreateVariable(Player& p, const char* name);
// The same for the name that is the current token, whose row the token keeps.
CreatedVariable findOrCreateTokenVariable(Player& p);
// Stores value in a row, which owns it from now on; a literal is copied so that it
// outlives the script that holds it.
void storeVariable(Player& p, int row, Value value);

int execAssignment(Player& p);
// The equals sign at position, when the token there is a decoded one.
[[gnu::always_inline]] inline const CachedToken* equalsAt(const Player& p, uint32_t position) {
    const CachedToken& equals = p.tok.cacheTable[position];
    if (!equals.decoded || !equals.token.tokenText || equals.token.tokenText[0] != '=')
        return nullptr;
    return &equals;
}
// A decoded name whose row is known.
inline bool isKnownName(const CachedToken& name) {
    return name.token.tokenKind == TokenKind::Name && name.variableRow >= 0;
}
// The assignment whose name is the decoded token at the read position, when the name's row
// is known and the expression has been compiled: read and stored as the statement loop and
// assignToName would. False, with nothing read, otherwise.
bool assignCompiled(Player& p, const CachedToken& name);
// The assignment once its name has been read (the statement loop's path).
int assignToName(Player& p);

// Decimal text of a number ("%ld").
int formatNumber(int32_t n, char* out);  // returns the length; out has room for 12

}  // namespace zev
