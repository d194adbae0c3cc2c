// The limit on how deep an expression nests: the player stops at it with a syntax error
// whatever its stack, and the compiler refuses exactly what the player refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "authoring/script_checks.h"
#include "authoring/script_compiler.h"
#include "e2e_case.h"
#include "values/expression.h"

namespace zev::test {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct NestingCase {
    const char* name;
    std::function<std::string(int)> source;  // a script nesting n times
    int deepestAccepted;                     // its n at the limit
    friend void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.name; }
};

constexpr int L = kMaxExpressionNesting;

const NestingCase kNestingCases[] = {
    {"calls", [](int n) { return "x = " + repeat("abs(", n) + "1" + repeat(")", n); }, L - 1},
    {"parentheses", [](int n) { return "x = " + repeat("(", n) + "1" + repeat(")", n); },
     (L - 1) / 2},
    {"string_calls", [](int n) { return "x = " + repeat("len(str(", n) + "1" + repeat("))", n); },
     (L - 1) / 2},
    {"last_argument",
     [](int n) { return "x = " + repeat("instrn(\"a\", \"a\", ", n) + "1" + repeat(")", n); },
     L - 1},
    {"sum_chain", [](int n) { return "x = " + repeat("1 + ", n) + "1"; }, L - 1},
    {"two_character_comparisons", [](int n) { return "x = " + repeat("1 <= ", n) + "1"; }, L - 1},
    {"not_after_and", [](int n) { return "x = " + repeat("not 1 = 2 and ", n) + "not 1 = 2"; },
     L - 3},
    {"for_limit",
     [](int n) { return "for i = 1 to " + repeat("abs(", n) + "1" + repeat(")", n) + ": next"; },
     L - 1},
    {"if_then_assignment",
     [](int n) { return "if 1 then x = " + repeat("-(", n) + "1" + repeat(")", n); }, (L - 1) / 2},
};

class ExpressionNesting : public ::testing::TestWithParam<NestingCase> {};

bool compilerRefuses(const std::string& source) {
    const authoring::ScriptScan scan =
        authoring::scanScript(authoring::compileScript(source + "\n").bytes);
    for (const authoring::ScriptFinding& f : scan.findings) {
        if (f.error && f.text.find("nested more than") != std::string::npos) return true;
    }
    return false;
}

bool playerRefuses(const std::string& source) {
    const PlayerRun run = runContainer(oneScript(source + "\nprint 7\n"));
    EXPECT_TRUE(run.out == "7\r\n" + kDone || isScriptError(run.out, "Синтаксическая ошибка"))
        << run.out;
    return run.out != "7\r\n" + kDone;
}

TEST_P(ExpressionNesting, TheCompilerRefusesWhatThePlayerRefuses) {
    const NestingCase& c = GetParam();
    for (int n : {c.deepestAccepted, c.deepestAccepted + 1}) {
        const std::string source = c.source(n);
        const bool refused = n > c.deepestAccepted;
        EXPECT_EQ(playerRefuses(source), refused) << n;
        EXPECT_EQ(compilerRefuses(source), refused) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExpressionNesting, ::testing::ValuesIn(kNestingCases), CaseName());

TEST(ExpressionNestingLimit, EachExpressionOfAStatementStartsAtTheTop) {
    const std::string deep = repeat("abs(", L - 1) + "1" + repeat(")", L - 1);
    const std::string source = "print " + deep + "; " + deep + ", " + deep;
    EXPECT_FALSE(compilerRefuses(source));
}

// A level takes a few hundred bytes of stack in a release build and a few kilobytes with the
// sanitizers: the limit holds in a 1 MiB stack in both, where the old limit of 5000 overflowed.
TEST(ExpressionNestingLimit, TooDeepEndsInTheSyntaxErrorInASmallStack) {
    RunSetup setup;
    setup.files["t.zev"] = oneScript("x = " + repeat("abs(", 5000) + "1" + repeat(")", 5000));
    setup.prepare = "ulimit -s 1024";
    const PlayerRun run = runPlayer(setup);
    EXPECT_TRUE(isScriptError(run.out, "Синтаксическая ошибка")) << run.out;
    EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace zev::test
