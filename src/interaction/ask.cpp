/*
 * Collects an answer from the characters of waitInput, either as one line or as one character for
 * each field of a laid-out template. Both loops run until an Enter key or the deadline ends them,
 * the line also at its full length, and wait for the next tick when nothing came. The text stays
 * in p.answer.answerBuffer, which the next answer overwrites, and p.answer.exitKey tells what
 * ended it. A template must be laid out before editFields, which takes the field count, cells and
 * fonts from p.answer.
 */
#include "interaction/ask.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/fatal.h"
#include "core/player.h"
#include "graphics/colours.h"
#include "graphics/fonts.h"
#include "graphics/pointer.h"
#include "input/keyboard.h"
#include "interaction/answer_keys.h"
#include "interaction/text_layout.h"

namespace zev {
namespace {

constexpr uint16_t kMaxAnswerLength = kAnswerBufferSize - 1;
constexpr uint8_t kBackspace = 8;
// These are waitInput's codes: it gives 9 for the Delete key and turns a typed Tab, 9 in ASCII,
// into 12.
constexpr uint8_t kDelete = 9;
constexpr uint8_t kTab = 12;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = ' ';
constexpr uint8_t kTimedOut = 9;
constexpr uint8_t kLengthReached = 10;
constexpr int kEnterKeyCodes = kEnterKeysSize - 2;  // behind the fixed 13, before the 0

bool isEnterKey(const AnswerState& answer, uint8_t k) {
    for (uint8_t key : answer.enterKeys) {
        // The 0 is tested before the match, so k = 0 is never an Enter key and codes left behind
        // it by a longer earlier list do not count.
        if (key == 0) return false;
        if (key == k) return true;
    }
    return false;
}

int32_t answerDeadline(const Player& p) {
    return static_cast<int32_t>(static_cast<uint32_t>(clockTicks(p)) +
                                static_cast<uint32_t>(p.answer.answerTimeLimit));
}

// ---------------------------------------------------------------- the field form

struct FieldEdit {
    int count;
    int current = 0;
    int maxHeight = 0;
    std::array<int, kAnswerFields> group{};
};

int fieldCell(const AnswerState& answer, int i) {
    return answer.fieldCells[i];
}

int bottomRightCell(const AnswerState& answer, int i) {
    const AnswerField& f = answer.fields[i];
    return fieldCell(answer, i) + f.cellWidth - 1 + 80 * (f.cellHeight - 1);
}

// Fields that touch on one line form a group: the words of a template.
void assignGroups(const AnswerState& answer, FieldEdit& edit) {
    for (int i = 0; i < edit.count; ++i) {
        if (i == 0) {
            edit.group[i] = 1;
            continue;
        }
        // Fields one cell wide at 100, 101 and 110 get the groups 1, 1 and 2: 100 + 1 meets 101,
        // but 101 + 1 falls short of 110.
        const bool touches =
            fieldCell(answer, i - 1) + answer.fields[i - 1].cellWidth == fieldCell(answer, i);
        edit.group[i] = edit.group[i - 1] + (touches ? 0 : 1);
    }
}

// The first field of which the pointer's cell is a corner becomes current; the corners
// below are taken at the tallest field's height.
void followPointer(Player& p, FieldEdit& edit) {
    const int at = mouseCell(p);
    const int down = 80 * (edit.maxHeight - 1);
    for (int i = 0; i < edit.count; ++i) {
        const int s = fieldCell(p.answer, i);
        const int right = s + p.answer.fields[i].cellWidth - 1;
        if (at == s || at == right || at == s + down || at == right + down) {
            edit.current = i;
            return;
        }
    }
}

void clearField(Player& p, int i) {
    p.answer.answerBuffer[i] = kSpace;
    p.answer.fields[i].makeCurrent(p);
    echoChar(p, '_', fieldCell(p.answer, i));
}

// On the last field a character is cleared in place; otherwise the field before goes.
void backspace(Player& p, FieldEdit& edit) {
    if (edit.current == 0) return;
    beep(p, 1400, 50);
    // With ABC in three fields the edit stays on the third: the first Backspace blanks C there,
    // the second finds a space, steps back and blanks B.
    const bool lastHoldsOne =
        edit.current == edit.count - 1 && p.answer.answerBuffer[edit.current] != kSpace;
    if (!lastHoldsOne) --edit.current;
    clearField(p, edit.current);
}

// To the nearest field of another group: before the current one with Shift, else after it.
void tab(Player& p, FieldEdit& edit) {
    // waitInput gives 12 for Tab with or without Shift, so the direction comes from the Shift
    // bits. With the groups 1, 1, 2, 2, Tab from the first field lands on the third, and Shift+Tab
    // from the fourth lands on the second. With no other group that way the field stays.
    const int step = shiftState(p, 3) != 0 ? -1 : 1;
    for (int i = edit.current + step; i >= 0 && i < edit.count; i += step) {
        if (edit.group[i] != edit.group[edit.current]) {
            edit.current = i;
            return;
        }
    }
}

void typeIntoField(Player& p, FieldEdit& edit, uint8_t k) {
    p.answer.answerBuffer[edit.current] = static_cast<char>(k);
    p.answer.fields[edit.current].makeCurrent(p);
    echoChar(p, k, fieldCell(p.answer, edit.current));
    // The last field stays current, so further typing overwrites it instead of ending the answer.
    if (edit.current < edit.count - 1) ++edit.current;
}

// Handles one input character; false when it finished the answer.
bool editStep(Player& p, FieldEdit& edit, uint8_t k) {
    // The pointer may have been moved since the last key, so the current field is settled before
    // the key acts on it.
    followPointer(p, edit);
    if (k == kBackspace) {
        backspace(p, edit);
    } else if (k == kTab) {
        tab(p, edit);
    } else if (k == kEsc) {
        terminateByUser(p);
    } else if (isEnterKey(p.answer, k)) {
        p.answer.exitKey = k;
        return false;
    } else if (edit.count > 0) {
        typeIntoField(p, edit, k);
    }
    // The pointer goes along with the edit; left behind, it would make the next followPointer
    // return to the old field.
    if (edit.count > 0) mouseSetCell(p, bottomRightCell(p.answer, edit.current));
    return true;
}

void trimTrailingSpaces(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == kSpace) text[--n] = 0;
}

}  // namespace

const char* askInFields(Player& p, const char* text, uint8_t objectLetter) {
    layoutText(p, text, objectLetter);
    editFields(p);
    trimTrailingSpaces(p.answer.answerBuffer);
    return p.answer.answerBuffer;
}

void setEnterKeys(AnswerState& answer, const char* keys) {
    std::array<uint8_t, kEnterKeysSize>& enter = answer.enterKeys;
    enter[0] = 13;
    int n = 0;
    while (n < kEnterKeyCodes && keys[n] != 0) {
        enter[1 + n] = static_cast<uint8_t>(keys[n]);
        ++n;
    }
    enter[1 + n] = 0;
}

const char* readTypedAnswer(Player& p, uint16_t length) {
    // The buffer bounds every answer, also where a script asks for more.
    const int wanted = std::min(length, kMaxAnswerLength);
    char* buffer = p.answer.answerBuffer;
    mouseShow(p);
    const int32_t deadline = answerDeadline(p);
    int n = 0;
    bool finished = false;
    while (!finished && n < wanted && clockTicks(p) < deadline) {
        const uint8_t k = waitInput(p);
        if (k == 0) {
            p.pc.wait(WaitKind::NextTick);
            continue;
        }
        if (k == kSpace) continue;  // a typed answer holds no spaces
        if (k == kBackspace) {
            if (n > 0) {
                beep(p, 1400, 50);
                --n;
            }
        } else if (k == kDelete) {
            beep(p, 1000, 100);
            n = 0;
        } else if (isEnterKey(p.answer, k)) {
            // Enter keys are tested before Esc here, so 27 in the list ends the answer; editStep
            // tests Esc first.
            p.answer.exitKey = k;
            finished = true;
        } else if (k == kEsc) {
            terminateByUser(p);
        } else {
            buffer[n++] = static_cast<char>(k);
        }
    }
    buffer[n] = 0;
    if (!finished) p.answer.exitKey = n < wanted ? kTimedOut : kLengthReached;
    if (p.debugMode) p.pc.console.print("\r\n===Answ '%s'", buffer);
    mouseHide(p);
    return buffer;
}

const char* editFields(Player& p) {
    // makeCurrent changes the current font from field to field, so the one found here is put back
    // at the end.
    const uint16_t savedFont = p.font.currentFont;
    FieldEdit edit{p.answer.fieldCount};
    for (int i = 0; i < edit.count; ++i)
        edit.maxHeight = std::max<int>(edit.maxHeight, p.answer.fields[i].cellHeight);
    // A field left empty reads as a space, which keeps later characters at the index of their
    // field.
    std::memset(p.answer.answerBuffer, kSpace,
                static_cast<size_t>(std::clamp(edit.count, 0, kMaxFields)));
    p.answer.answerBuffer[edit.count] = 0;
    assignGroups(p.answer, edit);
    const int32_t deadline = answerDeadline(p);
    // Without fields the pointer stays where it is, shown for a right click.
    if (edit.count > 0)
        mouseSetCell(p, bottomRightCell(p.answer, 0));
    else
        mouseShow(p);
    bool editing = true;
    while (editing && clockTicks(p) < deadline) {
        const uint8_t k = waitInput(p);
        if (k == 0)
            p.pc.wait(WaitKind::NextTick);
        else
            editing = editStep(p, edit, k);
    }
    if (editing) p.answer.exitKey = kTimedOut;
    selectFont(p, savedFont);
    return p.answer.answerBuffer;
}

// In debug mode the cell and character are printed and nothing is drawn. Otherwise the glyph takes
// the current font, so callers make the field's font current first.
void echoChar(Player& p, uint8_t ch, int cell) {
    if (p.debugMode) {
        p.pc.console.print(" @%d'%c'", static_cast<int16_t>(cell), ch);
        return;
    }
    const uint16_t saved = p.colour.textColour;
    setTextColour(p, static_cast<uint16_t>(p.answer.answerColour));
    drawGlyph(p, ch, cell);
    setTextColour(p, saved);
}

}  // namespace zev
