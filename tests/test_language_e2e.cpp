// The script language end to end: scripts compiled with the authoring library, run by the
// real player, stdout and exit status compared byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "e2e_case.h"

namespace zev::test {
namespace {

// One script and the output it must give. The members point at string literals, which live as long
// as the program, so gtest may copy the cases freely.
struct Case {
    // Letters, digits and underscores, with no repeats within a suite, as gtest demands of the
    // names of parameterised tests.
    const char* name;
    const char* source;
    // A comma in print gives a tab, a semicolon or a blank gives no gap, and the line closes with
    // CR LF unless the list ends in a semicolon: "print 1,2" gives 1, tab, 2, CR LF, while a
    // script whose last print ends in a semicolon runs straight into the end line.
    const char* out;  // what the script prints before the end line
};

// Holds no state, so two lists of cases, the language as a whole and the repeated reads, can share
// the one test body.
class Runs : public ::testing::TestWithParam<Case> {};

TEST_P(Runs, PrintWhatTheScriptComputes) {
    const Case& c = GetParam();
    const PlayerRun run = runContainer(oneScript(c.source));
    EXPECT_EQ(run.out, std::string(c.out) + kDone) << c.source;
    EXPECT_EQ(run.status, 0);
}

// Operators of one level group to the right: 10 - 3 - 2 is 10 - (3 - 2) = 9, and 2 * 7 / 2 is 2 *
// (7 / 2) = 2 * 3 = 6 in whole numbers. A sign binds before a power, so -2 ^ 2 is 4. A true
// comparison is 1 for numbers but -1 for strings, and not flips the bits: not 1 is -2. FOR tests
// its limit at NEXT, so 5 to 1 prints 5 once and leaves 6. Variable names count four characters,
// so counter and count are one variable, while labels keep nine.
INSTANTIATE_TEST_SUITE_P(
    Language, Runs,
    ::testing::Values(
        Case{"print_separators", "print 1,2\nprint 1;\nprint 2\nprint 1 2\nprint\n",
             "1\t2\r\n12\r\n12\r\n\r\n"},
        Case{"binary_levels_group_to_the_right",
             "print 10 - 3 - 2\nprint 10 - 2 + 3\nprint 2 * 7 / 2\nprint 100 / 10 / 5\n"
             "print 2 ^ 3 ^ 2\n",
             "9\r\n5\r\n6\r\n50\r\n512\r\n"},
        Case{"prefix_operators", "print -2 ^ 2; 2 - -2; not (1 = 1); not (1 = 2); not 1 = 2\n",
             "44-2-1-1\r\n"},
        Case{"comparisons_and_truth",
             "print 1 + 2 * 3 = 7; 1 < 2 and 2 < 3; 0 or 5; 1 < = 2; 2 >< 2; 3 => 4\n",
             "111100\r\n"},
        Case{"string_comparisons_give_minus_one",
             "print \"abc\" < \"abd\"; \"ab\" < \"abc\"; \"B\" < \"a\"; \"b\" < \"a\"\n",
             "-1-1-10\r\n"},
        Case{"arithmetic_wraps",
             "print 2147483647 + 1\nprint 2 ^ 31; 2 ^ 32; 0 ^ 0\nprint -2147483648 / -1\n",
             "-2147483648\r\n-214748364801\r\n-2147483648\r\n"},
        Case{"xor_is_a_logical_or_of_one_side", "print 1 xor 1; 1 xor 0; 0 xor 0; 5 xor 0\n",
             "0101\r\n"},
        Case{"concatenation_leaves_the_variable", "a$ = \"x\": b$ = \"<\" + a$: print b$; a$\n",
             "<xx\r\n"},
        Case{"val_str_instr",
             "print val(\"  -42abc\"); val(\"abc\"); val(\"4294967297\")\n"
             "print str(-5); \"|\"; str(0)\n"
             "print instr(\"hello\", \"l\"); instr(\"hello\", \"z\"); instr(\"hello\", \"\")\n",
             "-4201\r\n-5|0\r\n301\r\n"},
        Case{"instrn",
             "print instrn(\"abcabc\", \"bc\", 3); instrn(\"abcabc\", \"bc\", 2); "
             "instrn(\"abcabc\", \"bc\", 7); instrn(\"abcabc\", \"c\", 6); instrn(\"ab\", \"a\", "
             "0)\n",
             "52061\r\n"},
        Case{"floating_point_functions",
             "print sqr(17); ln(1); ln(3); log(99); exp(-3); exp(0); exp(1)\nprint exp(21)\n"
             "print ln(0); log(0)\n",
             "4011012\r\n1318815734\r\n-2147483648-2147483648\r\n"},
        Case{"chr_len_asc",
             "print chr(65); chr(321); len(chr(0)); len(chr(256)); asc(\"A\"); asc(chr(200))\n",
             "AA0065200\r\n"},
        Case{"mid",
             "print mid(\"abcdef\", 2, 3); \"|\"; mid(\"abcdef\", 0, 2); \"|\"; mid(\"abcdef\", 5, "
             "10);"
             " \"|\"; mid(\"abcdef\", 7, 2); \"|\"; mid(\"abcdef\", 3, -1); \"|\"; mid(\"ab\", 9, "
             "1); \"|\"\n",
             "bcd|ab|ef||||\r\n"},
        Case{"abs_sgn", "print abs(-7); abs(7); sgn(-3); sgn(0); sgn(9); abs(-2147483648)\n",
             "77-101-2147483648\r\n"},
        Case{"cut_words",
             "s$ = \" one  two three \"\nprint cut(s$, 2); \"|\"; cut(s$, 4); \"|\"; cut(s$, 3)\n"
             "set delimiter \",\"\nprint cut(\"a b,c\", 1)\n",
             "two||three\r\na b\r\n"},
        Case{"ent_and_lan_start_at_zero", "print ent; lan\n", "00\r\n"},
        Case{"rnd_stays_in_range",
             "for i = 1 to 200: r = rnd(6): if r < 0 or r > 5 then print \"bad\"\n"
             "n = rnd(-6): if n > 0 or n < -5 then print \"bad\"\nnext: print rnd(1); rnd(0)\n",
             "00\r\n"},
        Case{"reserved_functions",
             "print bin(5); hex(255); left(\"abc\", 2); oct(8); right(\"abc\", 2); \"[\";"
             " space(2); \"]\"; string(\"xy\", 3); len(left(\"ab\", -1))\n",
             "101FFab10bc[  ]xxx0\r\n"},
        Case{"names_keep_four_characters",
             "a = 5: A = a + 1: print a\ncounter = 1: count = 2: print counter\n"
             "answer$ = \"x\": ans$ = \"y\": print answer$\n",
             "6\r\n2\r\ny\r\n"},
        Case{"cyrillic_names_keep_their_case", "ж = 1: Ж = 2: print ж; Ж\n", "12\r\n"},
        Case{"name_tokens",
             "print1 = 5: print print1\n@5 = 3: print @5\n_a = 1: a$b = 2: x@y = 3: print _a; a$b; "
             "x@y\n",
             "5\r\n3\r\n123\r\n"},
        Case{"number_tokens_run_to_a_stop", "print 3.14; 12ab; 7\n", "3127\r\n"},
        Case{"untyped_names_change_kind", "x = 1: x = \"s\": print x\n", "s\r\n"},
        Case{"for_runs_its_body_once", "for i = 5 to 1: print i: next: print i\n", "5\r\n6\r\n"},
        Case{"for_with_step_zero_and_negative",
             "for i = 1 to 3 step 0: print i;: next: print\n"
             "for i = 3 to 1 step -1: print i;: next: print\n",
             "1\r\n321\r\n"},
        Case{"next_closes_the_innermost_loop",
             "for i = 1 to 2: for j = 1 to 2: print i; j; \" \";: next: next i\n", "11 12 21 22 "},
        Case{"gosub_returns_behind_its_label",
             "gosub s: print \"back\": end\ns: print \"in\": return\n", "in\r\nback\r\n"},
        Case{"goto_by_name_and_number",
             "goto skip\nprint 1\nskip: goto 20\n10 print 2\n20 print 3\ngoto FIN\n"
             "print 4\nfin: print 5\n",
             "3\r\n5\r\n"},
        Case{"labels_differing_in_case_first_wins",
             "goto loop\nLoop: print 1: end\nloop: print 2\n", "1\r\n"},
        Case{"long_labels_compare_nine_characters",
             "goto abcdefghijkl\nprint 0\nabcdefghijk: print 1\n", "1\r\n"},
        Case{"false_if_skips_the_line", "if 0 then x = 1: print 9\nprint 3\n", "3\r\n"},
        Case{"if_else_picks_one",
             "if 0 then x = 1 else x = 2\nprint x\nif 1 then x = 1 else x = 2\nprint x\n",
             "2\r\n1\r\n"},
        Case{"if_then_label_jumps",
             "if 1 then 100\nprint 1\n100 print 2\nif 1 then y = 4\nprint y\n", "2\r\n4\r\n"},
        Case{"false_branches_pass_alike_every_time",
             "for i = 1 to 3\nif i = 2 then x = 1 else x = 2\nprint x;\nnext\n"
             "for i = 1 to 3\nif i > 1 then x = 5: print 9\nnext\nprint 1\n",
             "2129\r\n9\r\n1\r\n"},
        Case{"else_on_a_later_line_skips_itself", "if 1 then print 1\nelse print 2\nprint 3\n",
             "1\r\n3\r\n"},
        Case{"end_stops_at_once", "print 1: end: print 2\n", "1\r\n"},
        Case{"data_across_statements", "data 1, 2\nread a, b, c\nprint a; b; c\ndata 3\n",
             "123\r\n"},
        Case{"data_numbers_are_one_token", "data 12abc, 1.5\nread a, b\nprint a; b\n", "121\r\n"},
        Case{"data_raw_strings_keep_blanks",
             "data abc , def\nread a$, b$\nprint \"[\"; a$; \"][\"; b$; \"]\"\n",
             "[abc ][def]\r\n"},
        Case{"data_raw_string_runs_over_colons", "data a:b\nread a$\nprint a$\n", "a:b\r\n"},
        Case{"data_colon_ends_numeric_items", "data 1: print 9\ndata 2\nread a, b\nprint a; b\n",
             "12\r\n"},
        Case{"data_empty_item_is_empty_text", "data ,x\nread a$, b$\nprint \"[\"; a$; \"]\"; b$\n",
             "[]x\r\n"},
        Case{"data_quoted_item_into_number_name", "data \"q\"\nread a\nprint a\n", "q\r\n"},
        Case{"reset_rereads", "10 data 1, 2\nread a\nreset 10\nread b, c\nprint a; b; c\n",
             "112\r\n"},
        Case{"comment_is_skipped", "print 1 ' a comment\n' a line of comment\nprint 2\n",
             "1\r\n2\r\n"},
        Case{"set_enter_with_a_number_is_accepted", "set enter 5: set blink 3: print 1\n", "1\r\n"},
        Case{"test_statements",
             "test \"dog\" to r, d$ on \"cat dog\": print r; lan; d$\n"
             "test \"cot\" to r, d$ on \"cat dog\": print r; lan; d$\n"
             "nctest \"Cat\" to r on \"cat\": print r\ntgroup \"tac\" to r on \"cat\": print r\n",
             "02dog\r\n21cat\r\n0\r\n0\r\n"},
        Case{"literal_outlives_its_block_in_a_variable", "a$ = \"hi\": b$ = a$: print b$\n",
             "hi\r\n"}),
    CaseName());

struct ErrorCase {
    const char* name;
    const char* source;
    const char* message;
    // Counted in bytes from the start of the script's block: in "print y" six characters stand
    // before the y, so the undefined name is reported at 2 + 6 = 8. Where something is missing,
    // the place is behind what was read: "x" alone gives 3.
    long offset;  // of the token reported, -1 where it does not matter
};

// Kept apart from Runs because the expected text is a message inside an error report, not the
// whole output, and the status is 1 instead of 0.
class ScriptErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrors, EndThePlayerWithTheirMessage) {
    const ErrorCase& c = GetParam();
    // oneScript has to accept even a faulty script, for the message under test comes from the
    // player that runs it.
    const PlayerRun run = runContainer(oneScript(c.source));
    EXPECT_TRUE(isScriptError(run.out, c.message, c.offset)) << run.out;
    EXPECT_EQ(run.status, 1);
}

// Without literals the pool is empty and the program text starts at offset 2.
INSTANTIATE_TEST_SUITE_P(
    Language, ScriptErrors,
    ::testing::Values(
        ErrorCase{"statement_of_a_number", "x = 1\n5 + 1\n", "Синтаксическая ошибка", 11},
        ErrorCase{"keyword_that_is_no_statement", "then\n", "Синтаксическая ошибка", 2},
        ErrorCase{"assignment_without_equals", "x\n", "Предполагается символ равенства", 3},
        ErrorCase{"empty_right_hand_side", "x =\n", "Синтаксическая ошибка", 5},
        ErrorCase{"unclosed_parenthesis", "x = (1 + 2\n", "Непарные круглые скобки", -1},
        ErrorCase{"undefined_variable", "print y\n", "Undefined variable", 8},
        ErrorCase{"first_assignment_reads_itself", "z = z + 1\n", "Undefined variable", -1},
        ErrorCase{"string_name_takes_no_number", "name$ = 5\n", "Type mismatch", -1},
        ErrorCase{"number_plus_string", "print 1 + \"a\"\n", "Type mismatch", -1},
        ErrorCase{"string_minus_string", "print \"a\" - \"b\"\n", "Синтаксическая ошибка", -1},
        ErrorCase{"string_xor_string", "print \"a\" xor \"b\"\n", "Синтаксическая ошибка", -1},
        ErrorCase{"double_minus", "print - -2\n", "Синтаксическая ошибка", -1},
        ErrorCase{"doubled_relation", "print 1 == 1\n", "Синтаксическая ошибка", -1},
        ErrorCase{"negative_exponent", "print 2 ^ -1\n", "Value out of range", -1},
        ErrorCase{"division_by_zero", "print 1 / 0\n", "Value out of range", -1},
        ErrorCase{"not_of_a_string", "print not \"a\"\n", "Type mismatch", -1},
        ErrorCase{"too_few_arguments", "print instr(\"a\")\n", "\",\" expected", -1},
        ErrorCase{"too_many_arguments", "print len(\"a\", \"b\")\n", "\")\" expected", -1},
        ErrorCase{"call_without_parentheses", "print len \"a\"\n", "\"(\" expected", -1},
        ErrorCase{"argument_of_the_wrong_kind", "print len(5)\n", "Type mismatch", -1},
        ErrorCase{"function_names_carry_no_dollar", "print str$(5)\n", "Undefined variable", -1},
        ErrorCase{"sqr_of_a_negative", "print sqr(-1)\n", "Illegal function call", -1},
        ErrorCase{"exp_above_21", "print exp(22)\n", "Illegal function call", -1},
        ErrorCase{"asc_of_empty", "print asc(\"\")\n", "Illegal function call", -1},
        ErrorCase{"cut_of_word_zero", "print cut(\"a\", 0)\n", "Type mismatch", -1},
        ErrorCase{"number_starting_with_a_point", "print .5\n", "Синтаксическая ошибка", 8},
        ErrorCase{"for_without_to", "for i = 1 3\n", "Необходим оператор TO", -1},
        ErrorCase{"for_over_a_string", "for x = \"a\" to 3\n", "Type mismatch", -1},
        ErrorCase{"next_without_for", "next\n", "NEXT не соответствует FOR", -1},
        ErrorCase{"next_names_another_variable", "for i = 1 to 2: next j\n",
                  "NEXT and FOR variables are not the same", -1},
        ErrorCase{"return_without_gosub", "return\n", "RETURN не соответствует GOSUB", -1},
        ErrorCase{"return_meets_a_for", "gosub s: end\ns: for i = 1 to 2: return\n",
                  "Nested structure error", -1},
        ErrorCase{"next_meets_a_gosub", "for i = 1 to 2: gosub s\ns: next\n",
                  "Nested structure error", -1},
        ErrorCase{"goto_unknown_label", "goto nowhere\n", "Неопределенная метка", -1},
        ErrorCase{"then_unknown_line_number", "if 1 then 999\n", "Неопределенная метка", -1},
        ErrorCase{"label_twice", "a: print 1\na: print 2\n", "Дублирование меток", -1},
        ErrorCase{"else_without_if", "else print 1\n", "ELSE without IF", -1},
        ErrorCase{"if_of_a_string", "if \"a\" then print 1\n", "Синтаксическая ошибка", -1},
        ErrorCase{"if_without_then", "if 1 print 1\n", "Синтаксическая ошибка", -1},
        ErrorCase{"print_before_else", "if 1 then print 1 else print 2\n", "Синтаксическая ошибка",
                  -1},
        ErrorCase{"chain_of_a_number", "chain 5\n", "Type mismatch", -1},
        ErrorCase{"read_past_the_data", "data 1\nread a, b\n", "Out of DATA", -1},
        ErrorCase{"read_without_any_data", "read a\n", "Out of DATA", -1},
        ErrorCase{"negative_data_into_a_number", "data -5\nread a\n", "Синтаксическая ошибка", -1},
        ErrorCase{"empty_data_into_a_number", "data 1,,2\nread a, b\n", "Синтаксическая ошибка",
                  -1},
        ErrorCase{"read_without_a_name", "data 1\nread 5\n", "Синтаксическая ошибка", -1},
        ErrorCase{"reset_without_a_label", "reset\n", "Неопределенная метка", -1},
        ErrorCase{"set_of_an_unknown_word", "set colour 1\n", "Синтаксическая ошибка", -1},
        ErrorCase{"set_delimiter_of_a_number", "set delimiter 5\n", "Type mismatch", -1},
        ErrorCase{"delay_of_a_string", "delay \"a\"\n", "Type mismatch", -1},
        ErrorCase{"test_without_to", "test \"a\" r on \"a\"\n", "Синтаксическая ошибка", -1},
        ErrorCase{"test_into_a_string_name", "test \"a\" to r$ on \"a\"\n", "Type mismatch", -1},
        ErrorCase{"ask_with_at_needs_using", "ask a$ @ \"x\" \"y\"\n", "Синтаксическая ошибка",
                  -1}),
    CaseName());

// A read statement that runs again reads its items in one step.
INSTANTIATE_TEST_SUITE_P(
    RepeatedReads, Runs,
    ::testing::Values(
        Case{"numbers_after_each_reset",
             "10 data 4, 5\nfor i = 1 to 3: reset 10: read a, b: print a; b;: next: print\n",
             "454545\r\n"},
        Case{"texts_replace_the_text_before",
             "10 data ab, \"q r\", cd\n"
             "for i = 1 to 3: reset 10: read a$, b$, c$: print a$; b$; c$;: next: print\n",
             "abq rcdabq rcdabq rcd\r\n"},
        Case{"a_literal_into_a_number_name",
             "10 data \"x\"\nfor i = 1 to 2: reset 10: read a: print a;: next: print\n", "xx\r\n"},
        Case{"the_cursor_moves_on_without_a_reset",
             "data 1, 2\ndata 3\nfor i = 1 to 3: read a: print a;: next: print\n", "123\r\n"},
        Case{"a_reset_to_a_line_before_the_data",
             "10 x = 0\nprint 9\ndata 6, 7\n"
             "for i = 1 to 3: reset 10: read a, b: print a; b;: next: print\n",
             "9\r\n676767\r\n"},
        Case{"the_same_item_by_two_statements",
             "10 data 8\nfor i = 1 to 2: reset 10: read a: reset 10: read b$: print a; b$;: next"
             ": print\n",
             "8888\r\n"},
        Case{"items_across_lines_into_both_kinds",
             "10 data 1,\ndata 2\nfor i = 1 to 2: reset 10: read a, b: reset 10: read c$, d$"
             ": print a; b; c$; d$;: next: print\n",
             "12121212\r\n"}),
    CaseName());

TEST(Language, SeventyFiveLoopsNestAndTheSeventySixthDoesNot) {
    std::string nest;
    // v0 to v74 are 75 different names of at most three characters, so the four-character rule
    // does not merge two of them. Every loop goes from 1 to 1 and so runs once.
    for (int i = 0; i < 75; ++i) nest += "for v" + std::to_string(i) + " = 1 to 1\n";
    // A bare next closes the innermost open loop, so 75 of them unwind the nest and the print
    // behind it runs.
    for (int i = 0; i < 75; ++i) nest += "next\n";
    const Bytes ok = oneScript(nest + "print 1\n");
    EXPECT_EQ(runContainer(ok).out, "1\r\n" + kDone);

    // The loop over w goes in front, so v74 becomes the 76th level. The missing next for w does
    // not matter, as the run ends at that FOR. 76 names stay well below the 128 the variable table
    // holds, so the nesting limit is what stops the script.
    const Bytes deep = oneScript("for w = 1 to 1\n" + nest);
    EXPECT_TRUE(
        isScriptError(runContainer(deep).out, "Уровень вложенности цикла FOR слишком велик"));
}

// A read repeats what an earlier read from the same data and into the same kind of
// variable did. Each script reads once more after a first read that either ran or was
// passed over (the same bytes either way): what follows the second read, a value printed
// or an error and its offset, must not tell the two apart.
TEST(Language, ARepeatedReadLeavesWhatTheFirstLeft) {
    struct Read {
        // Placed right behind the label, so that reset 10 moves the read cursor to the first item.
        // The second line of a two-line entry carries no label.
        const char* data;  // the lines from label 10 on
        const char* read;  // the variables
    };
    // Covers raw text, raw text with a blank before the comma, quoted text, numbers, lists that go
    // on in a second data statement, and items read into the other kind of name, such as 5 into
    // a$. Some rows leave an item over, so that the place of the cursor after the read shows too.
    const Read reads[] = {
        {"data ab", "a$"},
        {"data ab , cd", "a$"},
        {"data \"q\", 2", "a$"},
        {"data \"q\"", "a"},
        {"data 7", "a"},
        {"data 7, 8", "a"},
        {"data 1\ndata xy", "a, b$"},
        {"data 1,\ndata 2", "a, b"},
        {"data 5", "a$"},
    };
    // Put straight behind the variable list of the second read. The first prints a value; " x" and
    // ", 5" do not properly end or continue the list, so the error and its offset show where the
    // statement had got to; the last two read on and show where the data cursor was left, by the
    // next item or by running out of data.
    const char* tails[] = {": print a", " x", ", 5", ": read a$", ": read z"};
    for (const Read& r : reads) {
        for (const char* tail : tails) {
            std::string outs[2];
            // Run 0 passes over the first read, so its second read is the first to happen; run 1
            // has read the same items before.
            for (int first = 0; first < 2; ++first) {
                // The two scripts differ in a single digit, so their offsets agree. For "data 7",
                // "a" and " x" the lines are: 10 data 7, then if 0 (or 1) then read a, then reset
                // 10: read a x. The if and the reset stand on separate lines because a false if
                // skips the rest of its own line.
                const std::string source = std::string("10 ") + r.data + "\nif " +
                                           std::to_string(first) + " then read " + r.read +
                                           "\nreset 10: read " + r.read + tail + "\n";
                const PlayerRun run = runContainer(oneScript(source));
                // Status and output go into one string, so that one comparison covers both, error
                // offset included.
                outs[first] = std::to_string(run.status) + " " + run.out;
            }
            // No fixed answer is expected: a row may print or fail, provided both runs do the
            // same. Nine reads with five tails give 45 comparisons.
            EXPECT_EQ(outs[1], outs[0]) << r.data << " / " << r.read << tail;
        }
    }
}

TEST(Language, AHundredLabelsFitAndTheNextDoesNot) {
    std::string labels;
    // l0 to l99, a hundred names that differ within the nine characters a label keeps. The bodies
    // share one variable, so the variable table stays out of play.
    for (int i = 0; i < 100; ++i) labels += "l" + std::to_string(i) + ": x = 1\n";
    // The jump goes to the last label of the text, so status 0 shows that the hundredth is found
    // as well as stored.
    const Bytes ok = oneScript("goto l99\n" + labels);
    EXPECT_EQ(runContainer(ok).status, 0);
    // One label more, and no goto: the overflow must come from collecting the labels, not from a
    // jump.
    const Bytes full = oneScript(labels + "extra: x = 2\n");
    EXPECT_TRUE(isScriptError(runContainer(full).out, "Таблица меток переполнена"));
}

TEST(Language, TheVariableTableHolds128NamesForTheWholeRun) {
    std::string first, second;
    // a0 to a99 in the first script and b0 to b27 in the second make 100 + 28 = 128 names, none
    // longer than three characters, so the four-character rule keeps them distinct.
    for (int i = 0; i < 100; ++i) first += "a" + std::to_string(i) + " = 1\n";
    for (int i = 0; i < 28; ++i) second += "b" + std::to_string(i) + " = 1\n";
    // a5 was made by the first script; setting it in the second takes no new entry, so the table
    // stays at 128 and the run goes through.
    const Bytes ok =
        scripts({{"one", first + "chain \"two\"\n"}, {"two", second + "a5 = 7: print a5\n"}});
    EXPECT_EQ(runContainer(ok).out, "7\r\n" + kDone);
    // Here c is the 129th name. The second script has just 29 of its own, so the overflow shows
    // that chain keeps the first script's hundred.
    const Bytes over = scripts({{"one", first + "chain \"two\"\n"}, {"two", second + "c = 1\n"}});
    EXPECT_TRUE(isScriptError(runContainer(over).out, "Variable table overflow"));
}

TEST(Language, AConcatenationPast65534BytesIsRefused) {
    // Sixteen characters doubled eleven times give 16 * 2048 = 32768 bytes, which is allowed and
    // printed. Adding that string to itself asks for 65536, two past the limit, and is refused.
    const PlayerRun run = runContainer(
        oneScript("a$ = \"0123456789abcdef\"\nfor i = 1 to 11: a$ = a$ + a$: next\nprint len(a$)\n"
                  "b$ = a$ + a$\n"));
    // The five digits and CR LF make seven characters; checking them first shows that the
    // doublings went through before the error, and what follows them is then matched as the error
    // report.
    EXPECT_EQ(run.out.substr(0, 7), "32768\r\n") << run.out;
    EXPECT_TRUE(isScriptError(run.out.substr(7), "Illegal function call")) << run.out;
}

}  // namespace
}  // namespace zev::test
