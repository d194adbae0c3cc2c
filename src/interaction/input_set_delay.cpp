// The input, set and delay statements: a line read into variables, the settings of answers
// (blink step, Enter keys or time limit, delimiters), and waits that a key may end.
#include "interaction/input_set_delay.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/player.h"
#include "core/tracked_memory.h"
#include "interaction/keyboard_mouse.h"
#include "script/tokenizer.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {
namespace {

constexpr size_t kInputWordLength = 79;
constexpr int kEnterKeyCodes = kEnterKeysSize - 2;  // behind the fixed 13, before the 0

// The prompt, when the statement has one; leaves the variable's name as the current token.
void writePrompt(Player& p) {
    nextToken(p);
    if (p.tok.tokenKind != TokenKind::String) return;
    putBackToken(p);
    Value prompt = evaluateExpression(p);
    if (!prompt.isString()) scriptError(p, kSyntaxError);
    p.pc.console.print("%s", prompt.text);
    releaseValue(p, prompt);
    if (tokenIsDelimiter(p, ',')) scriptError(p, kSyntaxError);
    nextToken(p);
}

// One word from the console into an 80-byte buffer of the statement.
char* readInputWord(Player& p) {
    char* word = static_cast<char*>(trackedAlloc(p, kInputWordLength + 1));
    std::string typed;
    if (!p.pc.consoleInput.readWord(typed, kInputWordLength)) typed.clear();
    std::memcpy(word, typed.data(), typed.size());
    word[typed.size()] = 0;
    return word;
}

void storeInputWord(Player& p, const FoundVariable& before, int row, bool numberVariable,
                    const char* word) {
    if (!numberVariable) {
        storeVariable(p, row, Value::ofText(duplicateString(p, word)));
        return;
    }
    // A word that does not begin with a number keeps the old value; a new variable holds 0.
    long typed = 0;
    int32_t n = before.row >= 0 ? before.value.number : 0;
    if (std::sscanf(word, "%ld", &typed) == 1)
        n = static_cast<int32_t>(static_cast<uint32_t>(typed));
    storeVariable(p, row, Value::ofNumber(n));
}

void setEnterKeys(Player& p, const char* keys) {
    std::array<uint8_t, kEnterKeysSize>& enter = p.answer.enterKeys;
    enter[0] = 13;
    int n = 0;
    while (n < kEnterKeyCodes && keys[n] != 0) {
        enter[1 + n] = static_cast<uint8_t>(keys[n]);
        ++n;
    }
    enter[1 + n] = 0;
}

}  // namespace

void execInput(Player& p) {
    writePrompt(p);
    p.pc.console.write("? ");
    const char* name = p.tok.tokenText;
    const FoundVariable before = findVariable(p, name);
    const CreatedVariable variable = findOrCreateVariable(p, name);
    // An existing variable keeps its kind; a new one takes the kind of its name.
    const bool numberVariable = before.row >= 0 ? before.value.isNumber() : !variable.isString;
    char* word = readInputWord(p);
    storeInputWord(p, before, variable.row, numberVariable, word);
    trackedFree(p, word);
}

void execSet(Player& p) {
    nextToken(p);
    const bool keyword = p.tok.tokenKind == TokenKind::Keyword;
    const uint8_t code = p.tok.tokenCode;
    Value v = evaluateExpression(p);
    if (keyword && code == kBlink) {
        if (!v.isNumber()) scriptError(p, kTypeMismatch);
        p.answer.blinkStepTicks = static_cast<uint8_t>(v.number);
    } else if (keyword && code == kEnter) {
        if (v.isString())
            setEnterKeys(p, v.text);
        else
            p.answer.answerTimeLimit = v.number;
    } else if (keyword && code == kDelimiter) {
        if (!v.isString()) scriptError(p, kTypeMismatch);
        releaseString(p, p.answer.delimiterSet);
        p.answer.delimiterSet = duplicateString(p, v.text);
    } else {
        scriptError(p, kSyntaxError);
    }
    releaseValue(p, v);
}

void execDelay(Player& p) {
    waitDelay(p, static_cast<int16_t>(evaluateNumber(p)));
}

int waitDelay(Player& p, int16_t tenths) {
    const int32_t deadline = clockTicks(p) + int32_t{tenths} * 182 / 100;
    while (clockTicks(p) <= deadline) {
        if (!keyPending(p)) {
            p.pc.wait(WaitKind::NextTick);
            continue;
        }
        const uint16_t k = readKey(p);
        if (k == ' ' || k == 27 || k == 13) return 2;
    }
    return 1;
}

}  // namespace zev
