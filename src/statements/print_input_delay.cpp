// The statements of the console: print (to the console, or laid out at an object of the
// grid), input (a word into a variable) and delay.
#include "statements/print_input_delay.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/player.h"
#include "core/tracked_memory.h"
#include "input/keyboard.h"
#include "interaction/text_layout.h"
#include "script/tokenizer.h"
#include "statements/operands.h"
#include "statements/print_input_delay.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {
namespace {

// Items may fill 256 characters; a tab or the closing line break can follow the last one.
constexpr uint32_t kTextLimit = 256;
constexpr uint32_t kTextBufferSize = kTextLimit + 3;
constexpr uint32_t kNumberAppendLimit = 246;

// Where the '@' form builds its text; the plain form writes straight to the console.
struct PrintTarget {
    char* text = nullptr;
    uint32_t length = 0;
};

void appendText(Player& p, PrintTarget& out, std::string_view piece) {
    if (out.text == nullptr) {
        p.pc.console.write(piece);
        return;
    }
    std::memcpy(out.text + out.length, piece.data(), piece.size());
    out.length += piece.size();
    out.text[out.length] = 0;
}

void appendValue(Player& p, PrintTarget& out, const Value& v) {
    if (v.isNumber()) {
        if (out.text != nullptr && out.length >= kNumberAppendLimit) scriptError(p, kIllegalCall);
        char digits[12];
        appendText(p, out, std::string_view(digits, formatNumber(v.number, digits)));
        return;
    }
    const std::string_view piece(v.text);
    if (out.text != nullptr && out.length + piece.size() >= kTextLimit)
        scriptError(p, kIllegalCall);
    appendText(p, out, piece);
}

// The items up to the end of the statement; the separator behind the last one.
char printItems(Player& p, PrintTarget& out) {
    char separator = 0;
    for (;;) {
        nextToken(p);
        if (atStatementEnd(p)) return separator;
        putBackToken(p);
        Value v = evaluateExpression(p);
        nextToken(p);
        appendValue(p, out, v);
        releaseValue(p, v);
        separator = p.tok.tokenText[0];
        if (separator == ',')
            appendText(p, out, "\t");
        else if (separator != ';')
            putBackToken(p);
    }
}

constexpr size_t kInputWordLength = 79;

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

}  // namespace

void execPrint(Player& p) {
    PrintTarget out;
    char* position = nullptr;
    nextToken(p);
    if (isKeyword(p, kAt)) {
        out.text = static_cast<char*>(trackedAlloc(p, kTextBufferSize));
        out.text[0] = 0;
        position = evaluateString(p);
        nextToken(p);
        if (!tokenIsDelimiter(p, ',')) scriptError(p, kSyntaxError);
    } else {
        putBackToken(p);
    }
    const char separator = printItems(p, out);
    if (separator != ',' && separator != ';') appendText(p, out, "\r\n");
    if (out.text == nullptr) return;
    p.pc.console.print("## AT %s PRINT: %s\n\r", position, out.text);
    layoutText(p, out.text, static_cast<uint8_t>(position[0]));
    trackedFree(p, out.text);
    releaseString(p, position);
}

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

void execDelay(Player& p) {
    waitDelay(p, static_cast<int16_t>(evaluateNumber(p)));
}

}  // namespace zev
