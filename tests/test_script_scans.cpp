// The scans that pass over tokens looking for a keyword (the next data statement, the else
// of a false if) move on over a byte that begins no token instead of standing on it.
#include <gtest/gtest.h>

#include "e2e_case.h"

namespace zev::test {
namespace {

struct ScanCase {
    const char* name;
    const char* source;
    std::string out;
    friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
};

class TokenScans : public ::testing::TestWithParam<ScanCase> {};

TEST_P(TokenScans, StepOverBytesThatBeginNoToken) {
    const PlayerRun run = runContainer(oneScript(GetParam().source));
    EXPECT_EQ(run.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, TokenScans,
    ::testing::Values(
        ScanCase{"data_behind_a_stray_byte", "read a\nprint a\nend\nx = .5 ? #\ndata 7\n",
                 "7\r\n" + kDone},
        ScanCase{"no_data_behind_a_stray_byte", "read a\nend\n.\n",
                 "\r\nZEV Player: ERR 091: BASIC interpreter error at 12 - \r\nOut of DATA\r\n"},
        ScanCase{"false_if_over_a_stray_byte", "if 0 then x = .5\nprint 1\n", "1\r\n" + kDone},
        ScanCase{"false_if_to_its_else", "if 0 then ? else print 2\n", "2\r\n" + kDone}),
    CaseName());

}  // namespace
}  // namespace zev::test
