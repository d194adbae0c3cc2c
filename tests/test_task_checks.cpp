// The checks of a task set: the script scan against the player's label scan and tokenizer,
// and the limits of the blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/chunk_encoder.h"
#include "authoring/script_compiler.h"
#include "authoring/synthetic.h"
#include "authoring/task_checks.h"
#include "player_rig.h"

namespace zev::authoring {
namespace {

using Lines = std::vector<std::string>;

// Where the block is named in the task set. Findings that cannot be placed in a script's source
// appear here, as "tasks.txt:3:1".
const Place kEntry{"tasks.txt", 3, 1};

// Builds a block as the checks receive it, with both its packed and its unpacked bytes. The type
// letter selects the checks: 'C' is a script, 'A' a picture, 'B' a map. Packing must come before
// the move in the line after it, which empties the vector.
CheckedBlock block(char type, std::string name, std::vector<uint8_t> unpacked,
                   const PackOptions& pack = {}) {
    CheckedBlock b;
    b.type = type;
    b.name = std::move(name);
    b.entry = kEntry;
    b.stored = packStream(unpacked, pack);
    b.unpacked = std::move(unpacked);
    return b;
}

// The path and the source text let findings appear as "main.bas:line:column" instead of at the
// block's entry. The source goes through the compiler first, so a case that the compiler refuses,
// such as an unterminated literal, throws here and never reaches the checks.
CheckedBlock script(std::string_view source) {
    CheckedBlock b = block('C', "main", compileScript(source).bytes);
    b.sourcePath = "main.bas";
    b.sourceUtf8 = source;
    return b;
}

// The blocks a script's chain, show and map statements may name.
std::vector<CheckedBlock> withNeighbours(CheckedBlock main) {
    // The script under test stays at index 0 and "next" at index 1, which the test of names across
    // tasks relies on when it replaces blocks[1].
    std::vector<CheckedBlock> blocks{std::move(main)};
    blocks.push_back(block('C', "next", compileScript("end\n").bytes));
    blocks.push_back(block('A', "pic", syntheticPlanarPicture(1, 8, 1)));
    // 4801 bytes is the largest map the checks accept, so this neighbour adds no finding of its
    // own to a case.
    blocks.push_back(block('B', "grid", std::vector<uint8_t>(4801, ' ')));
    return blocks;
}

// Findings become text in the order in which the checks return them. The tests compare the whole
// list, so an extra finding, a missing one or a changed order fails as much as a wrong message.
Lines report(const std::vector<CheckedBlock>& blocks) {
    Lines out;
    for (const Diagnostic& d : checkTaskSet(blocks)) out.push_back(formatDiagnostic(d));
    return out;
}

// One script with its complete list of findings. An empty list is an expectation too: the source
// must pass without even a warning. The description is printed on a mismatch to tell which row
// failed.
struct ScriptCase {
    const char* what;
    std::string source;
    Lines expected;
};

const ScriptCase kScriptCases[] = {
    {"labels taken by every statement form",
     "10 print 1\n"
     "loop: x = x + 1\n"
     "if x < 3 then loop\n"
     "if x then 10 else loop\n"
     "if x = 0 then x = 1 else 10\n"
     "if x then goto loop else gosub sub\n"
     "goto LOOP: gosub sub: reset 10\n"
     "::20 end\n"
     "sub: return\n"
     "if x then y = 1 else z = 2\n",
     {"main.bas:5:1: warning: code that is never run: nothing leads to it"}},
    {"labels that differ in letter case are two labels", "Loop: x = 1\nloop: goto LOOP\n", {}},
    {"literals and comments hold anything",
     "print \"a.b! ((\"; 3.14 ' comment: ! . ( ) goto nowhere\n"
     "' (((\n"
     "x = (1 + (2)) * 3\n",
     {}},
    {"data items are raw text", "data Mr. Smith, (a!, goto\nread a$\n", {}},
    {"names of blocks that exist, and exit",
     "chain \"next\"\nchain \"exit\"\nshow \"pic\" on \"A\" @ \"AB\"\nmap \"grid\"\n"
     "if x then chain \"exit\" else chain \"next\"\n"
     "chain \"ne\" + \"xt\"\nshow a$\n",
     {}},
    {"undefined labels",
     "goto nowhere\ngosub 99\nreset start\nif x then 200\nif x then y = 1 else 300\n",
     {"main.bas:1:6: error: undefined label 'nowhere'", "main.bas:2:7: error: undefined label '99'",
      "main.bas:3:7: error: undefined label 'start'", "main.bas:4:11: error: undefined label '200'",
      "main.bas:5:22: error: undefined label '300'"}},
    {"a label statement without its label",
     "goto\nx = 1: reset: gosub \"a\"\n",
     {"main.bas:1:1: error: goto without a label", "main.bas:2:8: error: reset without a label",
      "main.bas:2:15: error: gosub without a label"}},
    {"a label only as the first token of a line, its ':' right behind",
     "print 1: 20 x = 1\nloop : x = 2\ngoto 20\ngoto loop\n",
     {"main.bas:1:10: error: '20' cannot begin a statement: a number is a label only as the "
      "first word of its line",
      "main.bas:2:1: error: 'loop' is no label: a label's ':' follows its name directly",
      "main.bas:3:6: error: undefined label '20'", "main.bas:4:6: error: undefined label 'loop'"}},
    {"a label defined twice",
     "a: x = 1\n  a: x = 2\n",
     {"main.bas:2:3: error: label 'a' is defined twice"}},
    {"labels the same in their first nine characters are defined twice",
     "abcdefghiX: x = 1\nabcdefghiY: x = 2\n",
     {"main.bas:1:1: error: label 'abcdefghiX' is longer than 9 characters",
      "main.bas:2:1: error: label 'abcdefghiY' is longer than 9 characters",
      "main.bas:2:1: error: label 'abcdefghiY' is defined twice"}},
    {"labels longer than nine characters",
     "abcdefghij: goto abcdefghij\nabcdefghi: goto abcdefghiXY\n",
     {"main.bas:1:1: error: label 'abcdefghij' is longer than 9 characters",
      "main.bas:2:1: error: label 'abcdefghi' is defined twice",
      "main.bas:2:12: warning: code that is never run: it follows 'goto' and no jump leads to it",
      "main.bas:2:17: error: label 'abcdefghiXY' is longer than 9 characters"}},
    {"unbalanced parentheses",
     "x = (1 + 2\ny = 1 + 2)\nz = (1: w = 2)\n",
     {"main.bas:1:5: error: unbalanced parentheses: '(' without ')'",
      "main.bas:2:10: error: unbalanced parentheses: ')' without '('",
      "main.bas:3:5: error: unbalanced parentheses: '(' without ')'",
      "main.bas:3:14: error: unbalanced parentheses: ')' without '('"}},
    {"bytes that begin no token, one error a statement",
     "x = .5\nprint \"жж\"; !\ny = a.b ░\n",
     {"main.bas:1:5: error: character '.' begins no token",
      "main.bas:2:13: error: character '!' begins no token",
      "main.bas:3:6: error: character '.' begins no token"}},
    {"names no block of that type has",
     "chain \"nope\"\nshow \"Pic\"\nmap \"pic\"\nchain \"Exit\"\nif x then map \"x\" else end\n",
     {"main.bas:1:7: error: no script block named 'nope'",
      "main.bas:2:6: error: no picture block named 'Pic'",
      "main.bas:3:5: error: no map block named 'pic'",
      "main.bas:4:7: error: no script block named 'Exit'",
      "main.bas:5:15: error: no map block named 'x'"}},
};

TEST(TaskChecks, ScriptCases) {
    for (const ScriptCase& c : kScriptCases) {
        // The neighbours go along with every case, so a script can name "next", "pic" and "grid".
        // A name that exists under another type still counts as missing: map "pic" is refused
        // because "pic" is a picture.
        EXPECT_EQ(report(withNeighbours(script(c.source))), c.expected) << c.what;
    }
}

// Each statement read as its handler reads it: one error a statement, at its place.
const ScriptCase kStatementCases[] = {
    {"unknown statements and misspelled words, with a suggestion",
     "pritn \"hello\"\nretrun\nif x thn 10\nset delimeter \",\"\nfor i = 1 too 3: next\n"
     "ask a$ @ \"a\" usin \"__\"\ntest a$ to r onn \"x\"\n",
     {"main.bas:1:1: error: unknown statement 'pritn'; did you mean 'print'?",
      "main.bas:2:1: error: unknown statement 'retrun'; did you mean 'return'?",
      "main.bas:3:6: error: expected 'then' after the condition of if, found 'thn'; did you mean "
      "'then'?",
      "main.bas:4:5: error: set takes 'blink', 'enter' or 'delimiter', not 'delimeter'; did you "
      "mean 'delimiter'?",
      "main.bas:5:11: error: expected 'to' before the limit of for, found 'too'; did you mean "
      "'to'?",
      "main.bas:6:14: error: expected 'using' before the template of ask @, found 'usin'; did "
      "you mean 'using'?",
      "main.bas:7:14: error: expected 'on' before the answers of test, found 'onn'; did you mean "
      "'on'?"}},
    {"required words missing",
     "w 5\nfor i = 1 10: next\nask a$ @ \"a\" \"__\"\ntest a$ r on \"x\"\nprint @ \"a\" 1\n"
     "blink 1 \"a\" using \"_\"\ncolor 1 2\ngoto\n",
     {"main.bas:1:3: error: expected '=' after 'w' (an assignment), found '5'",
      "main.bas:2:11: error: expected 'to' before the limit of for, found '10'",
      "main.bas:3:14: error: expected 'using' before the template of ask @, found a string",
      "main.bas:4:9: error: expected 'to' after the answer of test, found 'r'",
      "main.bas:5:13: error: expected ',' after the position of print @, found '1'",
      "main.bas:6:9: error: expected '@' after the field number of blink, found a string",
      "main.bas:7:9: error: expected ',' between the colours of color, found '2'",
      "main.bas:8:1: error: goto without a label"}},
    {"functions: unknown names, argument counts and kinds",
     "x = lenn(\"abc\")\nx = len(\"a\", \"b\")\nx = instr(\"a\")\nx = mid(\"abc\", \"1\", 2)\n"
     "x = sqr 4\nx = ent()\nx = str$(5)\n",
     {"main.bas:1:5: error: unknown function 'lenn'; did you mean 'len'?",
      "main.bas:2:5: error: 'len' takes 1 argument, not 2",
      "main.bas:3:5: error: 'instr' takes 2 arguments, not 1",
      "main.bas:4:16: error: argument 2 of 'mid' must be a number, not a string",
      "main.bas:5:9: error: 'sqr' needs its argument in parentheses: sqr(...)",
      "main.bas:6:8: error: 'ent' takes no arguments and is written without parentheses",
      "main.bas:7:5: error: unknown function 'str$'; did you mean 'str'?"}},
    {"operands of the wrong kind",
     "x = \"a\" + 1\nx = 2 * len(5 + 1)\nprint \"a\" - \"b\"\nif \"a\" then 10\nn$ = 5\n"
     "test \"a\" to r$ on \"a\"\nmap 7\nfont \"a\"\nx = -\"a\"\n10 delay \"a\"\n",
     {"main.bas:1:9: error: type mismatch: '+' between a string and a number",
      "main.bas:2:13: error: argument 1 of 'len' must be a string, not a number",
      "main.bas:3:11: error: '-' does not apply to strings",
      "main.bas:4:4: error: the condition of if must be a number, not a string",
      "main.bas:5:6: error: 'n$' ends in '$' and takes only strings, not a number",
      "main.bas:6:13: error: the result variable 'r$' ends in '$', but it takes a number",
      "main.bas:7:5: error: the map's name must be a string, not a number",
      "main.bas:8:6: error: the font number must be a number, not a string",
      "main.bas:9:5: error: '-' does not apply to a string",
      "main.bas:10:10: error: the delay must be a number, not a string"}},
    {"what begins no statement, and an else that an item list takes",
     "len = 3\nthen x = 1\nx = 1 == 2\nx = - -1\nif x then print 1 else print 2\n"
     "input \"Name\", n$\nask a$ b\n",
     {"main.bas:1:1: error: 'len' is a built-in function: it cannot begin a statement or take a "
      "value",
      "main.bas:2:1: error: 'then' does not begin a statement",
      "main.bas:3:7: error: '==' is no comparison; one '=' compares",
      "main.bas:4:7: error: a second '-' needs parentheses: -(-x)",
      "main.bas:5:19: error: print takes the rest of its line as its items, this 'else' too: "
      "the player stops here",
      "main.bas:6:13: error: input takes no ',' between its prompt and the variable",
      "main.bas:7:8: error: expected the end of the line, ', length' or '@ position using "
      "template', found 'b'"}},
    {"a value missing at the line end, also where a comment follows",
     "x =\ny = 1 + ' more\n",
     {"main.bas:1:4: error: expected a value, found the end of the line",
      "main.bas:2:9: error: expected a value, found the end of the line"}},
    {"every statement form the player reads",
     "cls: x = 1: n$ = \"a\" + str(x)\n"
     "print: print 1; 2, \"a\" x: print @ \"A\", n$;\n"
     "input n$: input \"Name\" + \"?\" n$\n"
     "if x = 1 and not x < 0 then x = 1 else x = 2\n"
     "for i = 10 to 1 step -1: next i\n"
     "data 1, two, \"3\": read a, b$, c$: reset 20\n"
     "20 test n$ to r on \"a b\": nctest n$ to r, w$ on \"a\": tgroup \"a\" to r on n$\n"
     "nctgroup n$ to r on n$\n"
     "color 1: color ,2: color 1, 2, 3: color ,,4: font 0: delay 1\n"
     "map \"grid\": show \"pic\": show \"pic\" on \"A\" @ \"AB\": show n$ @ n$\n"
     "set enter \"?\": set enter 182: set blink 2: set delimiter \",\"\n"
     "ask a$: ask a$, 1: ask a$ @ \"A\" using \"__\"\n"
     "blink \"A\": blink \"AB\", 2: blink 1 @ \"A\" using \"_\", 3: blink i @ \"A\" using \"_\"\n"
     "x = (1 + 2) * 3 ^ 2 - (4 - 1): x = 1 <> 2: x = 1 < = 2: x = ent + lan\n"
     "gosub 30: chain \"next\": end\n"
     "30 return\n",
     {}},
};

// Warnings: the build goes on, at the place a teacher would look.
const ScriptCase kWarningCases[] = {
    {"grouping to the right where it differs from school arithmetic",
     "x = 10 - 3 - 2\nx = a - b + c\nx = 8 / 2 * 2\nx = 2 * 7 / 2\nx = -2 ^ 2\nx = 1 < 2 < 3\n"
     "x = a + b - c: x = 2 ^ 3 ^ 2: x = a * b * c: x = (a - b) + c\n",
     {"main.bas:1:8: warning: '10 - 3 - 2' is read as '10 - (3 - 2)' here: operators of one "
      "level group to the right; write '(10 - 3) - 2' if that is meant",
      "main.bas:2:7: warning: 'a - b + c' is read as 'a - (b + c)' here: operators of one level "
      "group to the right; write '(a - b) + c' if that is meant",
      "main.bas:3:7: warning: '8 / 2 * 2' is read as '8 / (2 * 2)' here: operators of one level "
      "group to the right; write '(8 / 2) * 2' if that is meant",
      "main.bas:4:7: warning: '2 * 7 / 2' is read as '2 * (7 / 2)' here: operators of one level "
      "group to the right; write '(2 * 7) / 2' if that is meant",
      "main.bas:5:5: warning: '-2 ^ 2' is read as '(-2) ^ 2' here; write '-(2 ^ 2)' if the "
      "power is to be negated",
      "main.bas:6:7: warning: '1 < 2 < 3' is read as '1 < (2 < 3)' here: operators of one level "
      "group to the right; write '(1 < 2) < 3' if that is meant"}},
    {"loops paired in text order",
     "next\nfor i = 1 to 2\nfor j = 1 to 2\nnext i\nfor k = 1 to 2\n",
     {"main.bas:1:1: warning: next without a for before it",
      "main.bas:2:1: warning: for without a next after it",
      "main.bas:4:6: warning: next 'i' closes the loop over 'j' (line 3)",
      "main.bas:5:1: warning: for without a next after it"}},
    {"a subroutine that never returns, one that returns on a branch",
     "gosub sub: gosub ok: gosub sub\nend\nsub: print 1\ngoto sub\n"
     "ok: if x then return\ngoto ok\n",
     {"main.bas:1:7: warning: no return can be reached from 'sub', which this gosub calls",
      "main.bas:1:28: warning: no return can be reached from 'sub', which this gosub calls"}},
    {"code nothing leads to; data behind the end is read, not run",
     "goto 10\nprint 1\nprint 2\n10 if x then end else goto 20\nprint 3\n20 end\nprint 4\n"
     "data 5\nreturn\n",
     {"main.bas:2:1: warning: code that is never run: it follows 'goto' and no jump leads to it",
      "main.bas:5:1: warning: code that is never run: it follows 'goto' and no jump leads to it",
      "main.bas:7:1: warning: code that is never run: it follows 'end' and no jump leads to it"}},
    {"an else with no if on its line",
     "if x then y = 1\nelse y = 2\n",
     {"main.bas:2:1: warning: else without an if before it on its line: the player skips the "
      "rest of the line after a true if, and stops (ELSE without IF) after a false one"}},
    {"names the player reads as one",
     "total = 1: totals = 2: TOTAL = 3: Totals = 4\nanswer$ = \"a\": ans$ = answer$\n",
     {"main.bas:1:12: warning: 'totals' and 'total' are one variable: the player keeps only the "
      "first 4 characters of a name ('tota')",
      "main.bas:2:16: warning: 'ans$' and 'answer$' are one variable: the player keeps only the "
      "first 3 characters and the '$' of a name ('ans$')"}},
};

// Errors and warnings pass through the same exact comparison. Where a statement holds several
// faults a row expects only one error for it, so a change in the order of the checks can change
// which message appears.
TEST(TaskChecks, StatementsAndWarnings) {
    for (const ScriptCase& c : kStatementCases)
        EXPECT_EQ(report(withNeighbours(script(c.source))), c.expected) << c.what;
    for (const ScriptCase& c : kWarningCases)
        EXPECT_EQ(report(withNeighbours(script(c.source))), c.expected) << c.what;
    // Nesting deeper than the player follows is refused where the player stops; the checker's
    // own reader stops too, deep enough to exhaust a recursive reader, not followed.
    const std::string deep = "x = " + std::string(201, '(') + "1" + std::string(201, ')') + "\n";
    // The finding is at column 104, the 100th '(' behind the four characters of "x = ". The 200
    // levels therefore do not count parentheses one by one, which would place it at the 201st,
    // column 205. A single finding is expected, so the unread remainder must cause no further
    // errors.
    EXPECT_EQ(report({script(deep)}),
              Lines{"main.bas:1:104: error: expression nested more than 200 levels deep; the "
                    "player stops there with a syntax error"});
}

// The player keeps one variable table for the whole run: names of different tasks meet.
TEST(TaskChecks, NamesOfDifferentTasksAreOneVariable) {
    // The first script chains to "next", which the neighbours supply, so the only thing left to
    // report is the clash of names.
    std::vector<CheckedBlock> blocks = withNeighbours(script("count = 1\nchain \"next\"\n"));
    blocks[1] = script("counter = count + 1\n");
    // script() names its block "main" and its file main.bas. Both are set anew, or the chain would
    // find no "next" and the warning would carry the wrong file name.
    blocks[1].name = "next";
    blocks[1].sourcePath = "next.bas";
    // The warning goes to the script that comes second in the set, at the first use of the
    // clashing name. 'count' and 'counter' both shorten to 'coun'. The further use of 'count' on
    // the same line adds nothing.
    EXPECT_EQ(report(blocks),
              Lines{"next.bas:1:1: warning: 'counter' and 'count' are one variable: the player "
                    "keeps only the first 4 characters of a name ('coun')"});
}

// Runs the source in the player itself as the single script of a task file, so the verdict of the
// checks can be held against what really happens. The caller gets the whole run and looks at its
// output.
test::PlayerRun play(const std::string& source) {
    test::RunSetup setup;
    setup.files["t.zev"] = test::oneScript(source);
    return test::runPlayer(setup);
}

// What the checks refuse, the player stops at; what they pass, the player runs.
TEST(TaskChecks, ThePlayerAgrees) {
    // Each row pairs a faulty script with the message the player stops with. Conditions are the
    // constant 1, so the branch that holds the fault is taken; behind a false condition the player
    // could pass over it.
    const struct {
        const char* source;
        const char* playerMessage;
    } refused[] = {
        {"goto nowhere\n", "Неопределенная метка"},
        {"if 1 then 300\n", "Неопределенная метка"},
        {"goto 20\nprint 1: 20 x = 1\n", "Неопределенная метка"},
        {"a: x = 1\na: x = 2\n", "Дублирование меток"},
        {"abcdefghiX: x = 1\nabcdefghiY: x = 2\n", "Дублирование меток"},
        {"x = (1 + 2\n", "Непарные круглые скобки"},
        {"x = 1 ! 2\n", "Синтаксическая ошибка"},
        {"pritn \"hello\"\n", "Предполагается символ равенства"},
        {"if 1 thn 10\n10 end\n", "Синтаксическая ошибка"},
        {"x = lenn(\"abc\")\n", "Undefined variable"},
        {"x = len(\"a\", \"b\")\n", "\")\" expected"},
        {"x = \"a\" + 1\n", "Type mismatch"},
        {"for i = 1 10\nnext\n", "Необходим оператор TO"},
        {"test \"a\" to r onn \"a\"\n", "Синтаксическая ошибка"},
        {"if 1 then print 1 else print 2\n", "Синтаксическая ошибка"},
        {"print 1: 20 x = 1\n", "Синтаксическая ошибка"},
        {"x =\n", "Синтаксическая ошибка"},
    };
    for (const auto& c : refused) {
        // Any finding is enough on this side, and its wording is not compared. The exact messages
        // of the checks are fixed by the tables above, and the two sides word the same fault
        // differently: "pritn" is an unknown statement to the checks, a missing equals sign to the
        // player.
        EXPECT_FALSE(report({script(c.source)}).empty()) << c.source;
        EXPECT_TRUE(test::isScriptError(play(c.source).out, c.playerMessage)) << c.source;
    }
    const std::string passed =
        "x = 0\n"
        "loop: x = x + 1\n"
        "if x < 3 then loop\n"
        "if x = 3 then 10 else loop\n"
        "10 gosub sub: reset 10\n"
        "print \"a.b! ((\"; (x) ' ! . (\n"
        "data Mr. Smith, (a!\n"
        "read a$, b$\n"
        "chain \"exit\"\n"
        "end\n"
        "sub: return\n";
    EXPECT_EQ(report({script(passed)}), Lines{});
    const std::string out = play(passed).out;
    // Only the tail is compared, since the script's own printed line comes before the text of a
    // completed run.
    EXPECT_TRUE(out.ends_with(test::kDone)) << out;
}

TEST(TaskChecks, LabelTableHoldsAHundred) {
    std::string source;
    for (int i = 1; i <= 100; ++i) source += "L" + std::to_string(i) + ": x = 1\n";
    // The limit is inclusive: a hundred labels pass, and the last of them can still be the target
    // of a jump.
    EXPECT_EQ(report({script(source + "goto L100\n")}), Lines{});
    EXPECT_EQ(report({script(source + "L101: goto L101\n")}),
              Lines{"main.bas:101:1: error: more than 100 labels; the player's label table holds "
                    "100"});
}

TEST(TaskChecks, ScriptGivenAsBytesIsPlacedAtItsEntry) {
    const CheckedBlock raw = block('C', "main", compileScript("x = 1\ngoto x\n").bytes);
    EXPECT_EQ(report({raw}), Lines{"tasks.txt:3:1: error: undefined label 'x'"});

    // The offset bytes 10 00 mean 16, while the block has only five bytes. This is the only
    // finding: there is no program text to look for others in.
    const CheckedBlock offsetPastEnd = block('C', "main", {0x10, 0x00, 'e', 'n', 'd'});
    EXPECT_EQ(report({offsetPastEnd}),
              Lines{"tasks.txt:3:1: error: script 'main': its text offset lies outside the block"});
}

// A script of `size` bytes: text offset 2, then lines of "x = 1".
std::vector<uint8_t> rawScript(size_t size) {
    // Assembled by hand because the compiler refuses a block above its limit, and the tests need
    // one. The bytes repeat the line in a cycle, with 2 subtracted for the header. A size of 61000
    // holds 8714 whole lines; 65535 cuts the last one after its CR, which must cause no finding of
    // its own.
    std::vector<uint8_t> bytes{0x02, 0x00};
    const std::string line = "x = 1\r\n";
    while (bytes.size() < size)
        bytes.push_back(static_cast<uint8_t>(line[(bytes.size() - 2) % line.size()]));
    return bytes;
}

TEST(TaskChecks, BlockLimits) {
    PackOptions stored;
    // Lines that repeat pack very well. Storing them unpacked keeps the block large enough to
    // reach the memory limit.
    stored.storedOnly = true;
    EXPECT_EQ(report({block('C', "main", rawScript(kMaxScriptBlockSize))}), Lines{});
    // The limit for loading concerns the unpacked size. There is no memory warning beside it,
    // although 65535 is above 60000, because that warning goes by the packed size.
    EXPECT_EQ(report({block('C', "main", rawScript(65535))}),
              Lines{"tasks.txt:3:1: error: script 'main' unpacks to 65535 bytes; the player loads "
                    "scripts below 65535 bytes"});
    // Here the same bytes are stored unpacked. The 61000 bytes grow by 38 to 61038, above the
    // 60000 that a machine with little memory loads. That is a warning and not an error, as other
    // machines can load the block.
    EXPECT_EQ(report({block('C', "main", rawScript(61000), stored)}),
              Lines{"tasks.txt:3:1: warning: block 'main' is 61038 bytes with its header; a "
                    "machine with little memory loads at most 60000 (ERR 065)"});

    // The largest grid passes and one byte more is refused, so the pair fixes the limit on both
    // sides.
    EXPECT_EQ(report({block('B', "grid", std::vector<uint8_t>(4801, ' '))}), Lines{});
    EXPECT_EQ(report({block('B', "grid", std::vector<uint8_t>(4802, ' '))}),
              Lines{"tasks.txt:3:1: error: map 'grid' is 4802 bytes; the player's character grid "
                    "takes at most 4801"});
    CheckedBlock unpackedMap = block('B', "grid", std::vector<uint8_t>(10, ' '));
    // The mode is changed after the block is built, and nothing else about the map is at fault, so
    // the warning can come only from this field.
    unpackedMap.mode = '2';
    EXPECT_EQ(report({unpackedMap}),
              Lines{"tasks.txt:3:1: warning: map 'grid' has compress mode '2'; the player "
                    "unpacks only mode '1' (ERR 022)"});

    // Name length counts bytes, one for each character. 0xA0 is a Cyrillic letter in CP866 but no
    // valid UTF-8 by itself, so a check that decoded the name as UTF-8 would fail here.
    EXPECT_EQ(report({block('B', std::string(21, '\xA0'), {' '})}), Lines{});
    EXPECT_EQ(report({block('B', std::string(22, 'n'), {' '})}),
              Lines{"tasks.txt:3:1: error: block name 'nnnnnnnnnnnnnnnnnnnnnn' is 22 characters; "
                    "at most 21 fit"});
}

TEST(TaskChecks, MoreThan64BlocksIsAWarningAtThe65th) {
    std::vector<CheckedBlock> blocks;
    // Number names keep the blocks distinct, and one blank is enough content for a map. Exactly 64
    // blocks give no warning.
    for (int i = 0; i < 64; ++i) blocks.push_back(block('B', std::to_string(i), {' '}));
    EXPECT_EQ(report(blocks), Lines{});
    blocks.push_back(block('B', "last", {' '}));
    blocks.back().entry = {"tasks.txt", 67, 1};
    EXPECT_EQ(report(blocks),
              Lines{"tasks.txt:67:1: warning: more than 64 blocks; a machine with little memory "
                    "cannot load the task set (ERR 064)"});
}

// A 640 x 80 picture of entry 1: 777 bytes of header and palette, rows of 320 bytes.
TEST(TaskChecks, PictureChunksMustFitThePictureBuffer) {
    // Eighty rows of 320 bytes and the 777 bytes in front make 26377 bytes, several times the 9216
    // of the picture buffer, so the chunks have to pass through it one after another.
    const std::vector<uint8_t> picture = syntheticPlanarPicture(1, 80, 7);
    const auto packed = [](uint32_t maxChunk) {
        PackOptions o;
        o.maxChunkSize = maxChunk;
        // Equal minimum and maximum leave the packer no choice of size, so the arithmetic of the
        // expected messages holds. The last chunk may be shorter, as it takes what remains.
        o.minChunkSize = maxChunk;  // chunks of exactly maxChunk bytes
        return o;
    };
    // A chunk needs room beside the part of a row left by the one before it. With chunks of 9216
    // the first leaves 9216 - 777 = 8439 bytes of rows, which is 26 whole rows and 119 bytes, and
    // 9216 - 119 = 9097. A chunk that fills the empty buffer is thus too large as the second,
    // while pictureChunkLimit allows for the remainder of a row.
    EXPECT_EQ(report({block('A', "pic", picture, packed(pictureChunkLimit(320)))}), Lines{});
    // The first chunk leaves 119 bytes of a row behind, so the second has 9097 bytes of room.
    EXPECT_EQ(report({block('A', "pic", picture, packed(kPictureBufferSize))}),
              Lines{"tasks.txt:3:1: error: picture 'pic': chunk 2 unpacks to 9216 bytes; the "
                    "player's 9216-byte picture buffer has room for 9097 there"});
    // The first chunk meets an empty buffer, so its room is the full 9216 bytes. Only the first
    // chunk that does not fit is reported, though later ones have the same size.
    EXPECT_EQ(report({block('A', "pic", picture, packed(10000))}),
              Lines{"tasks.txt:3:1: error: picture 'pic': chunk 1 unpacks to 10000 bytes; the "
                    "player's 9216-byte picture buffer has room for 9216 there"});
    // Small chunks have a limit as well: the header and palette must arrive together in the first
    // one, and 500 bytes fall short of 777.
    EXPECT_EQ(report({block('A', "pic", picture, packed(500))}),
              Lines{"tasks.txt:3:1: error: picture 'pic': its first chunk (500 bytes) does not "
                    "hold the header and palette (777 bytes)"});
}

}  // namespace
}  // namespace zev::authoring
