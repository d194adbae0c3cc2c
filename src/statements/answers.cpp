// The statements of answers: ask reads an answer into a variable, the test statements
// judge one and store the score, set changes how answers are taken.
#include "statements/answers.h"

#include "core/player.h"
#include "interaction/answer_test.h"
#include "interaction/ask.h"
#include "interaction/results.h"
#include "script/tokenizer.h"
#include "statements/operands.h"
#include "values/expression.h"
#include "values/values.h"

namespace zev {
namespace {

// Runs the statements that take an answer, judge it and change how answers are taken. An ask
// stores the typed text in a variable, and a test takes any string expression, so the two meet
// only through script variables. Judging passes its options and results through p.answer: the
// flags go in before the check, and the score and nearest definition are read out after it.
constexpr uint16_t kDefaultTypedLength = 127;

// "ask name at object using template": the answer of the template's fields.
const char* askWithFields(Player& p) {
    char* position = evaluateString(p);
    expectKeyword(p, kUsing);
    char* templ = evaluateString(p);
    // Only the first character of the position string names the object.
    const char* answer = askInFields(p, templ, static_cast<uint8_t>(position[0]));
    releaseString(p, templ);
    releaseString(p, position);
    return answer;
}

// 0 for a match, else the 1-based position of the first wrong character.
void storeScore(Player& p, const char* name) {
    const CreatedVariable number = findOrCreateVariable(p, name);
    if (number.isString) scriptError(p, kTypeMismatch);
    // The stored position is one above wrongPos, so 4 gives 5 and a match, at -1, gives 0.
    storeVariable(p, number.row, Value::ofNumber(p.answer.wrongPos + 1));
}

void storeNearest(Player& p, const char* name) {
    const CreatedVariable text = findOrCreateVariable(p, name);
    storeVariable(p, text.row, Value::ofText(duplicateString(p, nearestDefinition(p))));
}

}  // namespace

void execAsk(Player& p) {
    // Taken before any further token is read, because nextToken moves tokenStart on; recordAnswer
    // needs both values at the end.
    const uint32_t askOffset = p.tok.tokenStart;
    const uint64_t startPit = p.pc.clock.now();
    nextToken(p);
    if (p.tok.tokenKind != TokenKind::Name) scriptError(p, kSyntaxError);
    // The name is copied because the tokens read after it replace tokenText.
    char* name = duplicateString(p, p.tok.tokenText);
    nextToken(p);
    const char* answer = nullptr;
    if (p.tok.tokenKind == TokenKind::Delimiter && p.tok.tokenCode == kEndOfLine) {
        answer = readTypedAnswer(p, kDefaultTypedLength);
    } else if (tokenIsDelimiter(p, ',')) {
        // Only the low 16 bits of the length count: 65537 asks for 1 character.
        answer = readTypedAnswer(p, static_cast<uint16_t>(evaluateNumber(p)));
    } else if (isKeyword(p, kAt)) {
        answer = askWithFields(p);
    } else {
        scriptError(p, kSyntaxError);
    }
    const CreatedVariable variable = findOrCreateVariable(p, name);
    storeVariable(p, variable.row, Value::ofText(duplicateString(p, answer)));
    releaseString(p, name);
    recordAnswer(p, askOffset, startPit, answer);
}

void execTest(Player& p, bool group, bool noCase) {
    char* answer = evaluateString(p);
    expectKeyword(p, kTo);
    nextToken(p);
    char* numberName = duplicateString(p, p.tok.tokenText);
    char* stringName = nullptr;
    nextToken(p);
    if (tokenIsDelimiter(p, ',')) {
        nextToken(p);
        stringName = duplicateString(p, p.tok.tokenText);
    } else {
        // Without a second name this token is already the "on", which expectKeyword must read
        // itself.
        putBackToken(p);
    }
    expectKeyword(p, kOn);
    char* definitions = evaluateString(p);
    splitDefinitions(p, definitions);
    releaseString(p, definitions);
    p.answer.foldCase = noCase;
    p.answer.inOrder = !group;
    checkAnswer(p, answer);
    storeScore(p, numberName);
    recordJudgement(p, answer, group, noCase);
    releaseString(p, answer);
    // nearIndex counts from 0 and definitionNumber from 1, so index 2 becomes 3.
    p.answer.definitionNumber = static_cast<int16_t>(p.answer.nearIndex + 1);
    if (stringName != nullptr) storeNearest(p, stringName);
    releaseString(p, numberName);
    releaseString(p, stringName);
}

void execSet(Player& p) {
    nextToken(p);
    // Kind and code are saved first, since evaluating the value reads more tokens over them.
    const bool keyword = p.tok.tokenKind == TokenKind::Keyword;
    const uint8_t code = p.tok.tokenCode;
    Value v = evaluateExpression(p);
    if (keyword && code == kBlink) {
        if (!v.isNumber()) scriptError(p, kTypeMismatch);
        p.answer.blinkStepTicks = static_cast<uint8_t>(v.number);
    } else if (keyword && code == kEnter) {
        // The value's type picks the setting: a string gives the enter keys, a number the time
        // limit.
        if (v.isString())
            setEnterKeys(p.answer, v.text);
        else
            p.answer.answerTimeLimit = v.number;
    } else if (keyword && code == kDelimiter) {
        if (!v.isString()) scriptError(p, kTypeMismatch);
        releaseString(p, p.answer.delimiterSet);
        // A copy of its own, because v is released below and runScript releases delimiterSet when
        // the script ends.
        p.answer.delimiterSet = duplicateString(p, v.text);
    } else {
        scriptError(p, kSyntaxError);
    }
    releaseValue(p, v);
}

}  // namespace zev
